#!/usr/bin/env bash
# The configuration panel's record search under Xvfb against the fake platform in-process: a day's
# search as the fake device lists it and one of 600 recordings in 100 batches, medians of the rounds,
# with the peak working set.
# Usage: bash bench/devsearch.sh [build folder] [rounds] [recordings]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-5}
recordings=${3:-600}
cmake --build "$build" --target bench_devsearch >/dev/null
source "$root/tools/wine-env.sh"
wine_env_start "$build" "$(build_source "$build")"
trap 'wine_env_stop' EXIT
(cd "$build/bin" && /usr/lib/wine/wine64 bench_devsearch.exe "$rounds" "$recordings") | tr -d '\r'
