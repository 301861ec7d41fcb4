#!/usr/bin/env bash
# Makes the device trees' two bitmaps with imagemagick (apt-get install imagemagick); they are
# committed, so this only runs again to change them. White is the image lists' mask colour.
#   devicons.bmp    19 item icons of 18 x 18 (the lists use the top 16 rows): 0 root, 1 group,
#                   2-4 MDVR online/offline/alarm, 7-11 channel (idle, -, recording, stream lost,
#                   streaming), 12-14 mobile online/offline/alarm, 16-18 DVS offline/online/alarm.
#   checkstates.bmp four check-box states of 13 x 13: none, unchecked, partly, checked.
set -euo pipefail
cd "$(dirname "$0")"
draw=()
at() { echo $(( $1 * 18 )); }
icon() {  # index, imagemagick draw primitives relative to the icon's left edge (x offset added)
  local x; x=$(at "$1"); shift
  draw+=(-draw "translate $x,0 $*")
}
vehicle() { icon "$1" "fill $2 stroke #303030 rectangle 1,5 12,11 rectangle 12,7 16,11 fill #303030 circle 4,12 4,14 circle 13,12 13,14"; }
mobile() { icon "$1" "fill $2 stroke #303030 roundrectangle 5,1 12,14 1,1 fill white rectangle 7,3 10,10"; }
dvs() { icon "$1" "fill $2 stroke #303030 rectangle 1,4 16,12 fill #303030 rectangle 3,7 5,9 rectangle 7,7 9,9"; }
camera() { icon "$1" "fill $2 stroke #303030 rectangle 2,5 11,11 polygon 11,8 16,5 16,11"; }
icon 0 "fill #3c78c8 stroke #204070 circle 8,8 8,1 stroke white line 1,8 15,8 line 8,1 8,15"
icon 1 "fill #e8c050 stroke #806020 rectangle 1,4 16,14 rectangle 1,2 7,4"
vehicle 2 '#40b040'; vehicle 3 '#a0a0a0'; vehicle 4 '#e03030'
icon 5 "fill #c0c0c0 stroke #606060 rectangle 3,3 14,13"
icon 6 "fill #c0c0c0 stroke #606060 circle 8,8 8,3"
camera 7 '#8090a0'
icon 8 "fill #c0c0c0 stroke #606060 rectangle 5,5 12,12"
camera 9 '#40b040'; icon 9 "fill #e03030 stroke none circle 14,3 14,1"
camera 10 '#e8c050'
camera 11 '#40b040'
mobile 12 '#40b040'; mobile 13 '#a0a0a0'; mobile 14 '#e03030'
icon 15 "fill #c0c0c0 stroke #606060 polygon 8,2 15,14 1,14"
dvs 16 '#a0a0a0'; dvs 17 '#40b040'; dvs 18 '#e03030'
convert -size 342x18 xc:white "${draw[@]}" -type TrueColor BMP3:devicons.bmp
box="fill white stroke #404040 rectangle 1,1 11,11"
convert -size 52x13 xc:white \
  -draw "translate 13,0 $box" \
  -draw "translate 26,0 $box" -draw "translate 26,0 fill #60a0e0 stroke none rectangle 4,4 8,8" \
  -draw "translate 39,0 $box" -draw "translate 39,0 stroke #204070 stroke-width 2 fill none polyline 3,6 5,9 10,3" \
  -type TrueColor BMP3:checkstates.bmp
