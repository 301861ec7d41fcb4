#!/usr/bin/env bash
# Remote playback of a recording served at line speed: the recording's time shown over the wall time
# and the main thread's longest posted wait (bench/playpace/playpace_bench.cpp).
# Usage: bash bench/playpace.sh [build folder] [rounds] [seconds a round]   (default 5 rounds of 10 s)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-5}
seconds=${3:-10}
cmake --build "$build" --target bench_playpace reelforge >/dev/null
source "$root/tools/wine-env.sh"
wine_env_start "$build" "$(build_source "$build")"
trap 'wine_env_stop' EXIT
(cd "$build/bin" && /usr/lib/wine/wine64 bench_playpace.exe "$rounds" "$seconds") | tr -d '\r'
