#!/usr/bin/env bash
# Draws the record search page's pictures with imagemagick: the playback bar's buttons and the results
# panel's tab buttons into pane/ (copied into every theme folder by the build), and the volume
# slider's two bitmaps beside this script. Committed; run again only to change them.
set -euo pipefail
cd "$(dirname "$0")"
convert -size 80x8 xc:'#b0b0b0' -fill '#ff00ff' -draw "point 0,0" -type TrueColor BMP3:volume.bmp
convert -size 80x8 xc:'#a76f16' -fill '#ff00ff' -draw "point 0,0" -type TrueColor BMP3:volume_active.bmp
cd pane
button() {  # stem, width, height, glyph draw commands...
  local stem=$1 w=$2 h=$3
  shift 3
  convert -size "${w}x$h" xc:'#dcdcdc' -fill none -stroke '#a0a0a0' -draw "rectangle 0,0 $((w - 1)),$((h - 1))" \
    -stroke '#505050' -fill '#505050' "$@" -quality 95 "$stem.jpg"
  convert -size "${w}x$h" xc:'#f4e2c4' -fill none -stroke '#a76f16' -draw "rectangle 0,0 $((w - 1)),$((h - 1))" \
    -stroke '#a76f16' -fill '#a76f16' "$@" -quality 95 "${stem}_over.jpg"
}
button playback_play 24 22 -draw "polygon 9,6 9,16 17,11"
button playback_pause 24 22 -draw "rectangle 8,6 10,16" -draw "rectangle 14,6 16,16"
button playback_stop 24 22 -draw "rectangle 7,6 16,15"
button playback_i_fram 24 22 -draw "rectangle 11,5 12,16" -draw "line 8,5 15,5" -draw "line 8,16 15,16"
button playback_cap 24 22 -fill none -draw "rectangle 5,7 18,16" -draw "circle 11,11 11,14"
button playback_sound_open 16 14 -draw "polygon 3,5 6,5 9,2 9,11 6,8 3,8" -fill none -draw "arc 8,3 14,10 -60,60"
button playback_sound_close 16 14 -draw "polygon 3,5 6,5 9,2 9,11 6,8 3,8" -draw "line 11,4 14,9" -draw "line 14,4 11,9"
button playback_tab 72 24
