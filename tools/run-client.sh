#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the client under Wine against the local
# fake platform (until a real platform is given).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
if [ "$(id -u)" = 0 ]; then
  bash "$root/tools/setup.sh"
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"

if [ ! -f "$build/bin/vexra.exe" ]; then
  echo "Everything that exists so far is built in $build/bin; the client program vexra.exe is not there yet."
  exit 0
fi
source "$root/tools/wine-env.sh"
wine_env_start "$build"
trap wine_env_stop EXIT
if [ -x "$build/bin/fakeplatform.exe" ]; then
  "$root/tools/wine-run.sh" "$build/bin/fakeplatform.exe" &
fi
cd "$build/bin"
"$root/tools/wine-run.sh" vexra.exe
