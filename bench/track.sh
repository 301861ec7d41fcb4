#!/usr/bin/env bash
# The track query and fast mode's drawing of a 100,000-point track, against the fake platform
# in-process over the real linkdesk: medians of the rounds, the point pool's size and the peak
# working set.
# Usage: bash bench/track.sh [build folder] [rounds]   (default 5 rounds)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-5}
cmake --build "$build" --target bench_track >/dev/null
source "$root/tools/wine-env.sh"
wine_env_start "$build" "$(build_source "$build")"
trap 'wine_env_stop' EXIT
(cd "$build/bin" && /usr/lib/wine/wine64 bench_track.exe "$rounds") | tr -d '\r'
