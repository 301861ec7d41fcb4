#!/usr/bin/env bash
# pixelcast's drawing throughput per draw mode (YV12, UYVY, RGB565 surfaces and GDI) at D1 and
# 720p under Wine and Xvfb: frames per second and CPU time per frame, printed.
# Usage: bash bench/pixelcast-draw.sh [build folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cmake --build "$build" --target bench_pixelcast >/dev/null
source "$root/tools/wine-env.sh"
wine_env_start "$build"
trap wine_env_stop EXIT
(cd "$build/bin" && /usr/lib/wine/wine64 bench_pixelcast.exe)
