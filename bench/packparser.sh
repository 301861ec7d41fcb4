#!/usr/bin/env bash
# The stream parser on receives hot in cache beside memcpy of the same receives, under Wine.
# Usage: bash bench/packparser.sh [build folder] [runs] [seconds per phase] [receive bytes ...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shift || true
cmake --build "$build" --target bench_packparser >/dev/null
source "$root/tools/wine-env.sh"
wine_env_start "$build" "$(build_source "$build")"
trap 'wine_env_stop' EXIT
cd "$build/bin" && /usr/lib/wine/wine64 bench_packparser.exe "$@"
