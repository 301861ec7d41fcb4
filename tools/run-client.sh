#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the client program vexra.exe under Wine,
# with the local fake platform beside it once that program exists (until a real platform is given).
# Without a display of your own the client opens on a private Xvfb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
if [ "$(id -u)" = 0 ]; then
  bash "$root/tools/setup.sh"
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"

if [ ! -f "$build/bin/vexra.exe" ]; then
  echo "The build did not produce $build/bin/vexra.exe." >&2
  exit 1
fi
source "$root/tools/wine-env.sh"
wine_env_start "$build"
trap wine_env_stop EXIT
if [ -x "$build/bin/fakeplatform.exe" ]; then
  "$root/tools/wine-run.sh" "$build/bin/fakeplatform.exe" &
fi
cd "$build/bin"
"$root/tools/wine-run.sh" vexra.exe
