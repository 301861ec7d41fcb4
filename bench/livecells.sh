#!/usr/bin/env bash
# 16 and 64 live cells under Xvfb through sessions, cells, framecodec and reelforge: frames received and
# drawn per cell, CPU, peak memory. Usage: bash bench/livecells.sh [build folder] [seconds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-10}
cmake --build "$build" --target bench_livecells >/dev/null
source "$root/tools/wine-env.sh"
wine_env_start "$build"
trap 'wine_env_stop' EXIT
for cells in 16 64; do
  (cd "$build/bin" && /usr/lib/wine/wine64 bench_livecells.exe "$cells" "$seconds")
done
