#!/usr/bin/env bash
# Installs what is missing, builds everything for Windows x64 and runs every test under Wine.
# Usage: bash tools/test.sh [build folder]   (default: build/ in the checkout)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
jobs=${VEXRA_JOBS:-$(nproc)}

if [ "$(id -u)" = 0 ]; then
  bash "$root/tools/setup.sh"
fi

t0=$(date +%s)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs"
t1=$(date +%s)

source "$root/tools/wine-env.sh"
wine_env_start "$build"
trap wine_env_stop EXIT

cd "$build"
t2=$(date +%s)
status=0
ctest --output-on-failure -j "$jobs" --timeout 600 || status=$?
t3=$(date +%s)
# Both times as the run's last line, whatever the tests gave (ctest's summary stands above it).
echo "test.sh: build took $((t1 - t0)) s, tests took $((t3 - t2)) s"
exit $status
