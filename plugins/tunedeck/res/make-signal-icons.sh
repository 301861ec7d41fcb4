#!/usr/bin/env bash
# Makes the mobile page's signal icons with imagemagick: five rising bars on a transparent ground, the
# first N filled green (signal1..5.ico), and the empty bars with a red cross (nosignal.ico). 32 x 32.
# The files are committed; this only runs again to change them.
set -euo pipefail
cd "$(dirname "$0")"
bars() {  # filled count, output, cross (0 or 1)
  local filled=$1 out=$2 cross=$3 args=()
  for i in 1 2 3 4 5; do
    local x0=$((i * 6 - 5)) x1=$((i * 6 - 1)) y0=$((30 - i * 5)) fill="#d0d0d0"
    [ "$i" -le "$filled" ] && fill="#20a030"
    args+=(-fill "$fill" -stroke "#606060" -draw "rectangle $x0,$y0 $x1,30")
  done
  if [ "$cross" = 1 ]; then
    args+=(-stroke "#d02020" -strokewidth 3 -draw "line 4,4 27,27" -draw "line 27,4 4,27")
  fi
  convert -size 32x32 xc:none "${args[@]}" PNG32:"$out.png"
  convert "$out.png" -define icon:auto-resize=32 "$out.ico"
  rm -f "$out.png"
}
for n in 1 2 3 4 5; do bars "$n" "signal$n" 0; done
bars 0 nosignal 1
