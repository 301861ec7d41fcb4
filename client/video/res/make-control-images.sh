#!/usr/bin/env bash
# Draws the control panel's skin pictures (tab buttons, PTZ page, colour page labels, panel
# background) with imagemagick into control/; the pictures are committed and copied into every
# theme folder by the build, so this only runs again to change them. No picture carries text: the
# captions come from the language file.
set -euo pipefail
cd "$(dirname "$0")/control"
BG='#e8edf3'
face() {  # kind -> background and glyph colour
  case $1 in
    normal) echo '#dcdcdc #505050' ;;
    over) echo '#f4e2c4 #a76f16' ;;
  esac
}
button() {  # file, width, height, kind, glyph draw commands...
  local file=$1 width=$2 height=$3 kind=$4
  shift 4
  read -r bg fg <<<"$(face "$kind")"
  convert -size "${width}x$height" "xc:$bg" -fill none -stroke '#a0a0a0' \
    -draw "roundrectangle 0,0 $((width - 1)),$((height - 1)) 3,3" -stroke "$fg" -fill "$fg" "$@" -quality 95 "$file"
}
pair() {  # stem, width, height, glyph...
  local stem=$1 width=$2 height=$3
  shift 3
  button "${stem}_normal.jpg" "$width" "$height" normal "$@"
  button "${stem}_over.jpg" "$width" "$height" over "$@"
}
# Tab buttons of the control panel.
convert -size 52x21 xc:'#d6dde6' -fill none -stroke '#9aa7b5' -draw 'rectangle 0,0 51,20' -quality 95 uinbut_system_normal.jpg
convert -size 52x21 xc:'#a76f16' -fill none -stroke '#7d520f' -draw 'rectangle 0,0 51,20' -quality 95 uinbut_system_over.jpg
# Backgrounds: the panel (and colour page) and the PTZ page.
convert -size 240x200 gradient:"$BG"-'#d3dbe5' pan_cam_bg.png
convert -size 240x190 gradient:"$BG"-'#d3dbe5' -fill none -stroke '#b8c3cf' -draw 'circle 72,61 72,18' -quality 95 ptz_bg.jpg
# The voice page's background (its frame is a control of the page).
convert -size 240x200 gradient:"$BG"-'#dfe6ee' -define png:exclude-chunks=date,time pane_voip.png
# The direction pad: four arrows, four corners, cruise in the middle.
pair ptz_btn_left 20 20 -draw 'polygon 5,10 14,4 14,16'
pair ptz_btn_right 20 20 -draw 'polygon 15,10 6,4 6,16'
pair ptz_btn_up 20 20 -draw 'polygon 10,5 4,14 16,14'
pair ptz_btn_down 20 20 -draw 'polygon 10,15 4,6 16,6'
pair ptz_btn_left_up 12 12 -draw 'polygon 3,3 9,3 3,9'
pair ptz_btn_right_up 12 12 -draw 'polygon 8,3 2,3 8,9'
pair ptz_btn_left_down 12 12 -draw 'polygon 3,8 3,2 9,8'
pair ptz_btn_right_down 12 12 -draw 'polygon 8,8 8,2 2,8'
button ptz_btn_cruise_normal.jpg 26 26 normal -fill none -draw 'circle 13,13 13,5' -draw 'polygon 13,3 17,6 13,8'
button ptz_btn_cruise_over.jpg 26 26 over -fill none -draw 'circle 13,13 13,5' -draw 'polygon 13,3 17,6 13,8'
# Focus, iris and zoom: minus and plus.
for stem in focus light zoom; do
  pair "ptz_btn_${stem}_minus" 22 22 -draw 'rectangle 6,10 15,11'
  pair "ptz_btn_${stem}_add" 22 22 -draw 'rectangle 6,10 15,11' -draw 'rectangle 10,6 11,15'
done
# Light and wiper switches.
pair ptz_btn_light 22 22 -fill none -draw 'circle 11,9 11,4' -draw 'line 9,15 13,15' -draw 'line 9,17 13,17'
pair ptz_btn_wiper 22 22 -fill none -draw 'arc 3,6 19,22 200,340' -draw 'line 11,14 5,7'
# Preset buttons: a caption goes on top.
button ptz_btn_preset_point.jpg 40 20 normal
button ptz_btn_preset_point_over.jpg 40 20 over
# The speed slider.
convert -size 200x16 xc:"$BG" -quality 95 ptz_slider_speed_bg.jpg
convert -size 180x4 xc:'#8a97a6' -quality 95 ptz_slider_speed_channel.jpg
convert -size 7x12 xc:'#505050' -quality 95 ptz_slider_speed_thumb_normal.jpg
convert -size 7x12 xc:'#a76f16' -quality 95 ptz_slider_speed_thumb_over.jpg
# The colour page's row labels: sun, half disc, colour wheel, drop, aperture.
label() {  # file, draw commands...
  local file=$1
  shift
  convert -size 18x18 xc:none -stroke '#505050' -fill none "$@" "$file"
}
label color_bri.png -draw 'circle 9,9 9,5' -draw 'line 9,0 9,2' -draw 'line 9,16 9,18' -draw 'line 0,9 2,9' -draw 'line 16,9 18,9'
label color_con.png -draw 'circle 9,9 9,2' -fill '#505050' -draw 'arc 2,2 16,16 90,270' -draw 'rectangle 9,2 9,16'
label color_hue.png -stroke none -fill '#d04040' -draw 'path "M 9,9 L 9,1 A 8,8 0 0,1 16,13 Z"' -fill '#40a040' \
  -draw 'path "M 9,9 L 16,13 A 8,8 0 0,1 2,13 Z"' -fill '#4060d0' -draw 'path "M 9,9 L 2,13 A 8,8 0 0,1 9,1 Z"'
label color_sat.png -fill '#4080c0' -draw 'path "M 9,1 C 13,7 15,10 15,12 A 6,6 0 0,1 3,12 C 3,10 5,7 9,1 Z"'
label color_exp.png -draw 'circle 9,9 9,1' -draw 'line 9,1 12,9' -draw 'line 16,9 9,12' -draw 'line 9,17 6,9' -draw 'line 2,9 9,6'
