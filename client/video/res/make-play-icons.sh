#!/usr/bin/env bash
# Makes the play button's two icons of the video windows with imagemagick (apt-get install
# imagemagick); they are committed, so this only runs again to change them.
#   play.ico     48 x 48, a white triangle in a grey ring (at rest)
#   playhot.ico  48 x 48, the same in green (pointer over it)
set -euo pipefail
cd "$(dirname "$0")"
make() {  # file, ring colour
  convert -size 48x48 xc:none -fill "#00000060" -stroke "$2" -strokewidth 3 -draw "circle 24,24 24,3" \
    -stroke none -fill white -draw "polygon 18,13 37,24 18,35" "$1"
}
make play.ico "#c8c8c8"
make playhot.ico "#61be7e"
