#!/usr/bin/env bash
# The 10,000-device list downloaded through linkdesk from the fake directory server on loopback:
# min/median/max of several runs and the plain read of the same answer as the floor.
# Usage: bash bench/dirdown.sh [build folder] [runs] [vehicles]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-7}
vehicles=${3:-10000}
cmake --build "$build" --target bench_dirdown >/dev/null
source "$root/tools/wine-env.sh"
wine_env_start "$build" "$(build_source "$build")"
trap 'wine_env_stop' EXIT
(cd "$build/bin" && /usr/lib/wine/wine64 bench_dirdown.exe "$runs" "$vehicles")
