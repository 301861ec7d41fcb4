#!/usr/bin/env bash
# Makes the loading animation of both themes with imagemagick (apt-get install imagemagick): eight
# 40 x 40 frames of a dot running round a ring on white (white is the window's transparent colour),
# 0.1 s each, looping. The files are committed; this only runs again to change them.
set -euo pipefail
cd "$(dirname "$0")/Theme"
make_gif() {  # folder, ring colour, dot colour
  local dir=$1 ring=$2 dot=$3 frames=()
  local tmp; tmp=$(mktemp -d)
  for i in 0 1 2 3 4 5 6 7; do
    local x y
    x=$(awk -v i="$i" 'BEGIN { printf "%.1f", 19.5 + 13 * sin(i * 3.14159265 / 4) }')
    y=$(awk -v i="$i" 'BEGIN { printf "%.1f", 19.5 - 13 * cos(i * 3.14159265 / 4) }')
    convert -size 40x40 xc:white -fill none -stroke "$ring" -strokewidth 3 -draw "circle 19.5,19.5 19.5,6.5" \
      -stroke none -fill "$dot" -draw "circle $x,$y $x,$((${y%.*} + 4))" "$tmp/f$i.png"
    frames+=("$tmp/f$i.png")
  done
  convert -delay 10 -dispose none -loop 0 "${frames[@]}" +dither -colors 16 "$dir/loading.gif"
  rm -rf "$tmp"
}
make_gif Default '#c8c8c8' '#3c78c8'
make_gif Blue '#b8cce4' '#2a64a8'
