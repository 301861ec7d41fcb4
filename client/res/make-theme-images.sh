#!/usr/bin/env bash
# Makes the message-box tip icon, the title bar's close button and the notice toast's close image of
# both themes with imagemagick (apt-get install imagemagick); the images are committed, so this only
# runs again to change them.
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
  make_login_buttons "$dir" "$face" "$over"
  make_popup_close "$dir" "$face"
}
make_popup_close() {  # folder, cross colour: the notice toast's close button, 16 x 16 on transparency
  local dir=$1 face=$2
  convert -size 16x16 xc:none -stroke "$face" -strokewidth 2 \
    -draw "line 4,4 11,11" -draw "line 11,4 4,11" "$dir/popup_close.png"
}
make_login_buttons() {  # folder, button face, button face hovered: the login dialog's corner buttons
  local dir=$1 face=$2 over=$3
  for name in login_btn_close:"$face" login_btn_close_over:"$over"; do
    convert -size 24x20 "xc:${name#*:}" -stroke white -strokewidth 2 \
      -draw "line 8,6 15,13" -draw "line 15,6 8,13" -quality 95 "$dir/${name%%:*}.jpg"
  done
  for name in login_btn_min:"$face" login_btn_min_over:"$over"; do
    convert -size 24x20 "xc:${name#*:}" -stroke white -strokewidth 2 \
      -draw "line 8,13 15,13" -quality 95 "$dir/${name%%:*}.jpg"
  done
}
make_theme Default '#8c8c8c' '#d04040' '#3c78c8'
make_theme Blue '#4c7fb4' '#d04040' '#2a64a8'
