#!/usr/bin/env bash
# A recording of the fake's bench size downloaded on loopback through the download list's queue: the
# rate and the main thread's delay on a posted probe, beside a plain copy and an idle probe.
# Usage: bash bench/downloads.sh [build folder] [MB] [rounds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cmake --build "$build" --target bench_downloads >/dev/null
source "$root/tools/wine-env.sh"
wine_env_start "$build" "$(build_source "$build")"
trap 'wine_env_stop' EXIT
(cd "$build/bin" && /usr/lib/wine/wine64 bench_downloads.exe "${2:-100}" "${3:-5}") | tr -d '\r'
