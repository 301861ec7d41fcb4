#!/usr/bin/env bash
# Makes the message-box tip icon and the title bar's close button of both themes with imagemagick
# (apt-get install imagemagick); the images are committed, so this only runs again to change them.
set -euo pipefail
cd "$(dirname "$0")/Theme"
make_theme() {  # folder, button face, button face hovered, tip colour
  local dir=$1 face=$2 over=$3 tip=$4
  convert -size 32x32 xc:none -fill "$tip" -draw "circle 15.5,15.5 15.5,1" \
    -fill white -draw "rectangle 14,13 17,25" -draw "rectangle 14,7 17,10" "$dir/msg_tip.png"
  for name in top_tag_btn_exit:"$face" top_tag_btn_exit_over:"$over"; do
    convert -size 18x18 "xc:${name#*:}" -stroke white -strokewidth 2 \
      -draw "line 5,5 12,12" -draw "line 12,5 5,12" -quality 95 "$dir/${name%%:*}.jpg"
  done
}
make_theme Default '#8c8c8c' '#d04040' '#3c78c8'
make_theme Blue '#4c7fb4' '#d04040' '#2a64a8'
