#!/usr/bin/env bash
# Makes the Wi-Fi page's list images with imagemagick: five images of 47 x 16 side by side, for signal
# levels 1 to 5, each a small antenna mast and five rising bars of which the first N are filled blue.
# Magenta is the image list's mask colour. The file is committed; this only runs again to change it.
set -euo pipefail
cd "$(dirname "$0")"
draw=()
for level in 1 2 3 4 5; do
  x=$(( (level - 1) * 47 ))
  draw+=(-draw "translate $x,0 fill #606060 stroke none rectangle 5,6 6,14 polygon 2,2 9,2 6,6 5,6")
  for i in 1 2 3 4 5; do
    x0=$(( 10 + i * 6 )) x1=$(( 14 + i * 6 )) y0=$(( 14 - i * 2 - 2 )) fill="#d0d0d0"
    [ "$i" -le "$level" ] && fill="#2a6fd0"
    draw+=(-draw "translate $x,0 fill $fill stroke #505050 rectangle $x0,$y0 $x1,14")
  done
done
convert -size 235x16 xc:'#ff00ff' +antialias "${draw[@]}" -type TrueColor BMP3:wifisignal.bmp
