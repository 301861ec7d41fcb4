#!/usr/bin/env bash
# The remote configuration dialog under Xvfb against the fake platform in-process: the opening to the
# filled information page and one exchange, medians of the rounds, beside a bare message-centre round
# trip measured in the same run.
# Usage: bash bench/devconfig.sh [build folder] [rounds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-5}
cmake --build "$build" --target bench_devconfig >/dev/null
source "$root/tools/wine-env.sh"
wine_env_start "$build" "$(build_source "$build")"
trap 'wine_env_stop' EXIT
(cd "$build/bin" && /usr/lib/wine/wine64 bench_devconfig.exe "$rounds") | tr -d '\r'
