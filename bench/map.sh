#!/usr/bin/env bash
# The map component's benchmarks under Wine, each printing its medians beside its goal.
# Usage: bash bench/map.sh [build folder] [runs]   (default 5 runs)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shift || true
benches=(bench_mapdata bench_mapdraw bench_mapsearch)
cmake --build "$build" --target "${benches[@]}" >/dev/null
source "$root/tools/wine-env.sh"
wine_env_start "$build" "$(build_source "$build")"
trap 'wine_env_stop' EXIT
cd "$build/bin"
for bench in "${benches[@]}"; do
  /usr/lib/wine/wine64 "$bench.exe" "$@"
done
