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
# The fake platform stops when its standard input ends: it reads a pipe that this script holds open
# until the client has ended.
fake_pid=
stop_fake() {
  [ -n "$fake_pid" ] || return 0
  exec 3>&- || true
  for _ in $(seq 50); do kill -0 "$fake_pid" 2>/dev/null || break; sleep 0.1; done
  kill "$fake_pid" 2>/dev/null || true
  wait "$fake_pid" 2>/dev/null || true
  fake_pid=
}
trap 'stop_fake; wine_env_stop' EXIT
if [ -x "$build/bin/fakeplatform.exe" ]; then
  fake_in=$(mktemp -u)
  mkfifo -m 600 "$fake_in"
  fake_out=$build/fakeplatform.out
  (umask 077 && : >"$fake_out")
  (cd "$build/bin" && exec "$root/tools/wine-run.sh" fakeplatform.exe --port 6605 \
     --log "Z:$build/fakeplatform.log" <"$fake_in" >"$fake_out" 2>&1) &
  fake_pid=$!
  exec 3>"$fake_in"
  rm -f "$fake_in"
  for _ in $(seq 150); do
    grep -q '^password: ' "$fake_out" && break
    kill -0 "$fake_pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! grep -q '^password: ' "$fake_out"; then
    echo "fakeplatform.exe did not start:" >&2
    cat "$fake_out" >&2
    exit 1
  fi
  field() { sed -n "s/^$1: //p" "$fake_out" | head -n 1 | tr -d '\r'; }
  echo "Fake platform on 127.0.0.1 port $(field port): log in as user $(field user) with password $(field password)"
  echo "(what it serves: $build/fakeplatform.log)"
fi
cd "$build/bin"
"$root/tools/wine-run.sh" vexra.exe
