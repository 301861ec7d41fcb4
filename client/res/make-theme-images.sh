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
# The main window's frame in the default theme: top-bar tabs (caption drawn by the program from x 50),
# menu and window buttons, the status bar's show/hide buttons, the empty video cell's background and
# logo, and the top bar's theme logo.
make_frame_images() {  # folder
  local dir=$1 face='#dcdcdc' over='#f4e2c4' win='#8c8c8c' winover='#d04040'
  for tab in map video track_back record other report bus_mgr; do
    convert -size 120x32 "xc:$face" -fill '#a0a0a0' -draw "rectangle 14,9 35,22" -quality 95 "$dir/top_tag_btn_$tab.jpg"
    convert -size 120x32 "xc:$over" -fill '#a76f16' -draw "rectangle 14,9 35,22" -quality 95 \
      "$dir/top_tag_btn_${tab}_over.jpg"
  done
  convert -size 60x22 xc:'#c8c8c8' -quality 95 "$dir/top_tag_btn_menu.jpg"
  convert -size 60x22 xc:'#5a5a5a' -quality 95 "$dir/top_tag_btn_menu_over.jpg"
  for name in reboot:"$win" reboot_over:"$winover"; do
    convert -size 18x18 "xc:${name#*:}" -fill none -stroke white -strokewidth 2 -draw "arc 4,4 13,13 300,240" \
      -quality 95 "$dir/top_tag_btn_${name%%:*}.jpg"
  done
  for name in min:"$win" min_over:"$winover"; do
    convert -size 18x18 "xc:${name#*:}" -stroke white -strokewidth 2 -draw "line 5,12 12,12" -quality 95 \
      "$dir/top_tag_btn_${name%%:*}.jpg"
  done
  for name in reposition_max:"$win" reposition_max_over:"$winover"; do
    convert -size 18x18 "xc:${name#*:}" -fill none -stroke white -strokewidth 2 -draw "rectangle 5,5 12,12" \
      -quality 95 "$dir/top_tag_btn_${name%%:*}.jpg"
  done
  for name in reposition_normal:"$win" reposition_normal_over:"$winover"; do
    convert -size 18x18 "xc:${name#*:}" -fill none -stroke white -strokewidth 1 -draw "rectangle 4,7 10,13" \
      -draw "polyline 7,7 7,4 13,4 13,10 10,10" -quality 95 "$dir/top_tag_btn_${name%%:*}.jpg"
  done
  for kind in hide_down:'polygon 4,6 14,6 9,12' show_down:'polygon 4,12 14,12 9,6' \
    show_right:'polygon 6,4 6,14 12,9' hide_right:'polygon 12,4 12,14 6,9'; do
    convert -size 18x16 xc:'#c8c8c8' -fill '#505050' -draw "${kind#*:}" -quality 95 "$dir/btn_${kind%%:*}_normal.jpg"
    convert -size 18x16 xc:'#5a5a5a' -fill white -draw "${kind#*:}" -quality 95 "$dir/btn_${kind%%:*}_over.jpg"
  done
  convert -size 64x48 xc:'#202020' -quality 95 "$dir/video_bk.jpg"
  convert -size 48x48 xc:none -fill '#606060' -draw "circle 23.5,23.5 23.5,6" -fill '#202020' \
    -draw "polygon 18,14 18,33 33,23" "$dir/video_bk_logo.png"
  mkdir -p "$dir/../Logo"
  convert -size 40x40 xc:none -fill '#3c78c8' -draw "roundrectangle 0,0 39,39 8,8" -fill white \
    -draw "polygon 10,10 20,30 30,10 25,10 20,21 15,10" "$dir/../Logo/logo_ex.png"
}
make_frame_images Default
# The left tab bar's tab buttons of both themes: one face for every tab, the caption drawn by the
# program from x 10.
make_left_tabs() {  # folder, face, face hovered or selected
  local dir=$1 face=$2 over=$3
  convert -size 66x20 "xc:$face" -fill none -stroke '#a0a0a0' -draw "rectangle 0,0 65,19" -quality 95 \
    "$dir/uinbut_terminal_monitor_normal.jpg"
  convert -size 66x20 "xc:$over" -fill none -stroke '#a76f16' -draw "rectangle 0,0 65,19" -quality 95 \
    "$dir/uinbut_terminal_monitor_over.jpg"
}
make_left_tabs Default '#dcdcdc' '#f4e2c4'
make_left_tabs Blue '#d6e2ee' '#f4e2c4'
# The track playback panel's control bar of both themes: play, pause, stop, delete, export and save as
# route as 20 x 18 faces with their hovered pair, and the bar behind them.
make_track_controls() {  # folder, face, face hovered
  local dir=$1 face=$2 over=$3
  for kind in track_control_play:'polygon 7,4 7,13 14,9' \
    track_control_pause:'rectangle 6,4 8,13 rectangle 11,4 13,13' \
    track_control_stop:'rectangle 6,5 13,12' \
    Track_control_del:'line 6,5 13,12 line 13,5 6,12' \
    Track_control_export:'polygon 9,3 14,8 11,8 11,13 7,13 7,8 4,8' \
    Track_control_save:'rectangle 5,4 14,13 rectangle 7,4 12,7'; do
    local name=${kind%%:*} draw=${kind#*:}
    convert -size 20x18 "xc:$face" -fill '#404040' -stroke '#404040' -draw "$draw" -quality 95 "$dir/$name.jpg"
    convert -size 20x18 "xc:$over" -fill white -stroke white -draw "$draw" -quality 95 "$dir/${name}_over.jpg"
  done
  convert -size 160x24 gradient:"$face"-'#a0a0a0' "$dir/track_control_bk.png"
}
make_track_controls Default '#c8c8c8' '#5a5a5a'
make_track_controls Blue '#b8cce0' '#3c6496'
# The text message window's split send button and its drop-down arrow: normal, hovered, disabled.
make_split_buttons() {  # folder, face, face hovered
  local dir=$1 face=$2 over=$3
  for name in btn_split_bk:"$face" btn_split_bk_over:"$over" btn_split_bk_unable:'#e4e4e4'; do
    convert -size 75x22 "xc:${name#*:}" -quality 95 "$dir/${name%%:*}.jpg"
  done
  for name in btn_drop_bk:"$face" btn_drop_bk_over:"$over" btn_drop_bk_unable:'#e4e4e4'; do
    convert -size 18x22 "xc:${name#*:}" -fill '#404040' -draw 'polygon 5,9 13,9 9,14' -quality 95 \
      "$dir/${name%%:*}.jpg"
  done
}
make_split_buttons Default '#c8c8c8' '#dcdcdc'
make_split_buttons Blue '#b8cce0' '#d0dcec'
# The my-map page's three list buttons of both themes: one face for the three, the caption drawn by
# the program.
make_my_map_buttons() {  # folder, face, face hovered or selected
  local dir=$1 face=$2 over=$3
  convert -size 60x22 "xc:$face" -fill none -stroke '#a0a0a0' -draw "rectangle 0,0 59,21" -quality 95 \
    "$dir/my_map_btn.jpg"
  convert -size 60x22 "xc:$over" -fill none -stroke '#a76f16' -draw "rectangle 0,0 59,21" -quality 95 \
    "$dir/my_map_btn_over.jpg"
}
make_my_map_buttons Default '#e4e4e4' '#f4e2c4'
make_my_map_buttons Blue '#dce6f0' '#f4e2c4'
