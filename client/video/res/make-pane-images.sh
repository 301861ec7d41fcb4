#!/usr/bin/env bash
# Draws the live-view pane's button pictures with imagemagick (apt-get install imagemagick) into
# pane/; the pictures are committed and copied into every theme folder by the build, so this only
# runs again to change them. Three faces per button: normal, light (pressed or checked), over.
set -euo pipefail
cd "$(dirname "$0")/pane"
H=22
face() {  # kind -> background and glyph colour
  case $1 in
    normal) echo '#dcdcdc #505050' ;;
    light) echo '#a76f16 #ffffff' ;;
    over) echo '#f4e2c4 #a76f16' ;;
  esac
}
draw() {  # file, width, kind, glyph draw commands...
  local file=$1 width=$2 kind=$3
  shift 3
  read -r bg fg <<<"$(face "$kind")"
  convert -size "${width}x$H" "xc:$bg" -fill none -stroke '#a0a0a0' -draw "rectangle 0,0 $((width - 1)),$((H - 1))" \
    -stroke "$fg" -fill "$fg" "$@" -quality 95 "$file"
}
grid() {  # n: an n x n grid of cells in a 14 x 14 square at (3, 4)
  local n=$1 args=() i
  args+=(-fill none -draw "rectangle 3,4 16,17")
  for ((i = 1; i < n; i++)); do
    local p=$((3 + 13 * i / n))
    args+=(-draw "line $p,4 $p,17" -draw "line 3,$p 16,$((p))")
  done
  printf '%s\n' "${args[@]}"
}
# Split buttons: the cells of the layout.
for n in 1 4 9 16 36 64; do
  case $n in 1) g=1 ;; 4) g=2 ;; 9) g=3 ;; 16) g=4 ;; 36) g=6 ;; 64) g=8 ;; esac
  mapfile -t glyph < <(grid $g)
  draw "dlg_pane_view_$n.jpg" 20 normal "${glyph[@]}"
  draw "dlg_pane_view_light_$n.jpg" 20 light "${glyph[@]}"
  draw "dlg_pane_view_over_$n.jpg" 20 over "${glyph[@]}"
done
# Split 10: one big cell over 2 x 2 and five small ones; split 11: one over 3 x 3 and seven small ones.
for spec in 6:3 8:4; do
  n=${spec%%:*} r=${spec#*:}
  glyph=(-fill none -draw "rectangle 3,4 16,17")
  big=$((3 + 13 * (r - 1) / r))
  glyph+=(-draw "line $big,4 $big,17" -draw "line 3,$((4 + 13 * (r - 1) / r)) 16,$((4 + 13 * (r - 1) / r))")
  for ((i = 1; i < r - 1; i++)); do
    p=$((3 + 13 * i / r)) q=$((4 + 13 * i / r))
    glyph+=(-draw "line $big,$q 16,$q" -draw "line $p,$((4 + 13 * (r - 1) / r)) $p,17")
  done
  draw "dlg_pane_view_$n.jpg" 20 normal "${glyph[@]}"
  draw "dlg_pane_view_light_$n.jpg" 20 light "${glyph[@]}"
  draw "dlg_pane_view_over_$n.jpg" 20 over "${glyph[@]}"
done
three() {  # stem for normal, stem for light, stem for over, width, glyph...
  local normal=$1 light=$2 over=$3 width=$4
  shift 4
  draw "$normal.jpg" "$width" normal "$@"
  draw "$light.jpg" "$width" light "$@"
  draw "$over.jpg" "$width" over "$@"
}
three dlg_pane_view_page_up dlg_pane_view_page_up_light dlg_pane_view_page_up_over 20 -draw "polygon 13,5 13,16 6,10"
three dlg_pane_view_page_down dlg_pane_view_page_down_light dlg_pane_view_page_down_over 20 \
  -draw "polygon 7,5 7,16 14,10"
# Ratio: a wide frame; display mode: two stacked bars; both with the drop mark.
three dlg_pane_view_size dlg_pane_view_size_light dlg_pane_view_size_over 40 \
  -fill none -draw "rectangle 5,6 24,15" -fill "#808080" -draw "polygon 29,9 36,9 32,13"
three dlg_pane_view_mode dlg_pane_view_mode_light dlg_pane_view_mode_over 40 \
  -draw "rectangle 5,6 24,9" -draw "rectangle 5,12 24,15" -fill "#808080" -draw "polygon 29,9 36,9 32,13"
# Capture: a camera body and lens.
three dlg_pane_capture dlg_pane_capture_light dlg_pane_view_capture_over 23 \
  -draw "rectangle 4,7 18,16" -draw "rectangle 8,5 12,7" -fill none -stroke '#dcdcdc' -draw "circle 11,11 11,14"
three dlg_pane_view_drop dlg_pane_view_drop_light dlg_pane_view_drop_over 17 -draw "polygon 5,9 11,9 8,13"
# Sound: a speaker, with a cross when closed and waves when open.
speaker=(-draw "polygon 3,9 6,9 10,5 10,17 6,13 3,13")
draw dlg_pane_view_sound_close.jpg 20 normal "${speaker[@]}" -draw "line 12,8 17,14" -draw "line 17,8 12,14"
draw dlg_pane_view_sound_close_light.jpg 20 light "${speaker[@]}" -draw "line 12,8 17,14" -draw "line 17,8 12,14"
draw dlg_pane_view_sound_close_over.jpg 20 over "${speaker[@]}" -draw "line 12,8 17,14" -draw "line 17,8 12,14"
draw dlg_pane_view_sound_open_over.jpg 20 over "${speaker[@]}" -fill none -draw "arc 8,7 15,15 -60,60" \
  -draw "arc 7,4 18,18 -60,60"
draw dlg_pane_view_sound_open_light.jpg 20 light "${speaker[@]}" -fill none -draw "arc 8,7 15,15 -60,60" \
  -draw "arc 7,4 18,18 -60,60"
three dlg_pane_view_start dlg_pane_view_start_light dlg_pane_view_start_over 23 -draw "polygon 8,5 8,16 16,10"
three dlg_pane_view_stop dlg_pane_view_stop_light dlg_pane_view_stop_over 23 -draw "rectangle 7,6 15,15"
# Full screen: four outward corners; its exit: four inward corners.
corners=(-fill none -draw "polyline 4,8 4,4 8,4" -draw "polyline 12,4 16,4 16,8" -draw "polyline 16,14 16,18 12,18"
  -draw "polyline 8,18 4,18 4,14")
inward=(-fill none -draw "polyline 4,8 8,8 8,4" -draw "polyline 12,4 12,8 16,8" -draw "polyline 16,14 12,14 12,18"
  -draw "polyline 8,18 8,14 4,14")
three dlg_pane_full_screen dlg_pane_full_screen_light dlg_pane_full_screen_over 20 "${corners[@]}"
draw dlg_pane_exit_full_screen.jpg 20 normal "${inward[@]}"
draw dlg_pane_exit_full_screen_over.jpg 20 over "${inward[@]}"
