#!/usr/bin/env bash
# pixelcast's drawing throughput per draw mode (YV12, UYVY, RGB565 surfaces and GDI) at CIF, D1 and
# 720p under Wine and Xvfb, beside the YV12 to RGB24 conversion alone measured in the same runs:
# frames per second min / median / max, the ratio of the medians, and CPU time per frame. The GDI
# mode also draws into a cell of an 8x8 grid (160x128), where it converts at the cell's size. Every
# row counts the pictures drawn at the size shown; a row short of them is marked SHORT and the script
# fails.
# Usage: bash bench/pixelcast-draw.sh [build folder] [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-5}
cmake --build "$build" --target bench_pixelcast >/dev/null
source "$root/tools/wine-env.sh"
wine_env_start "$build" "$(build_source "$build")"
trap wine_env_stop EXIT
(cd "$build/bin" && /usr/lib/wine/wine64 bench_pixelcast.exe "$runs")
