#!/usr/bin/env bash
# Installs what is missing, builds everything for Windows x64 and runs every test under Wine.
# Usage: bash tools/test.sh [build folder]   (default: build/ in the checkout)
#
# The suite runs from a copy of the checkout at a long path that holds blanks and letters outside
# ASCII, made inside the build folder, so that no test and no program passes only where the checkout
# happens to lie. The copy's own build folder is <build folder>/suite (a link), the compiler cache
# ignores the checkout's path (CMakeLists.txt), so the copy's build costs what a build in place would.
#
# Nothing the run starts may write outside the build folder. After the installing step the run goes on
# where the kernel holds it to that (tools/host-readonly.sh, as root): the host's root, the home and
# every other file system are read-only, only the build folder, the compiler cache and /tmp can be
# written, and a write elsewhere fails in the program that made it, with its path. Where no such
# namespace can be made (not root), the host's root and the home are listed before and after instead,
# and the run fails when it left something there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
jobs=${VEXRA_JOBS:-$(nproc)}

fallback=
if [ -z "${VEXRA_HOST_READONLY:-}" ]; then
  if [ "$(id -u)" = 0 ]; then
    bash "$root/tools/setup.sh"
  fi
  mkdir -p "$build"
  build=$(cd "$build" && pwd)
  # The compiler cache of the build (CMakeLists.txt names the same folder).
  ccache_dir=${CCACHE_DIR:-/var/cache/vexra-ccache}
  if bash "$root/tools/host-readonly.sh" --can; then
    mkdir -p "$ccache_dir"
    exec bash "$root/tools/host-readonly.sh" "$build" "$ccache_dir" -- bash "$0" "$build"
  fi
  echo "test.sh: no private mount namespace can be made here (it needs root): the host's root and the" \
    "home are compared before and after the run instead, which sees what appeared, not who wrote it"
  fallback=1
fi
# Wine reads the host's file names in the locale's character set: the copy's path needs UTF-8.
[ "$(locale charmap 2>/dev/null)" = UTF-8 ] || export LC_ALL=C.UTF-8

# The copy: the checkout's tracked files and those git does not ignore, with their times kept, so a
# second run rebuilds only what changed.
mkdir -p "$build"
build=$(cd "$build" && pwd)
# VEXRA_SUITE_NAME names the copy's top folder instead.
checkout="$build/${VEXRA_SUITE_NAME:-suite checkout ünïcödé}"
while [ "${#checkout}" -lt 150 ]; do checkout="$checkout/a-folder-nested-deeper"; done
mkdir -p "$checkout"
find "$checkout" -mindepth 1 -maxdepth 1 ! -name build -exec rm -rf {} +
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$root" && git ls-files -z --cached --others --exclude-standard |
     tar --null --ignore-failed-read -T - -cf - 2>/dev/null) | tar -C "$checkout" -xf -
else
  (cd "$root" && tar --exclude=./build --exclude='./build-*' -cf - .) | tar -C "$checkout" -xf -
fi
ln -sfn "$checkout/build" "$build/suite"
echo "test.sh: the suite runs from $checkout (${#checkout} characters)"

source "$checkout/tools/wine-env.sh"
# Without the read-only host: what the host's root and the user's home hold before the run, a few
# levels deep; each test program lists them again when it ends (tools/wine-test.sh), so a leftover
# names the program that ran while it was made.
if [ -n "$fallback" ]; then
  export VEXRA_HOST_HOME=$HOME VEXRA_OUTSIDE_SKIP="$root"$'\n'"$build"
  leftovers="$build/leftovers"
  rm -rf "$leftovers" && mkdir -p "$leftovers"
  outside_listing >"$leftovers/before.txt"
  export VEXRA_LEFTOVERS="$leftovers"
fi

t0=$(date +%s)
cmake -S "$checkout" -B "$checkout/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$checkout/build" -j "$jobs"
t1=$(date +%s)

trap wine_env_stop EXIT
wine_env_start "$checkout/build" "$checkout"

cd "$checkout/build"
t2=$(date +%s)
status=0
ctest --output-on-failure -j "$jobs" --timeout 600 || status=$?
t3=$(date +%s)
wine_env_stop
trap - EXIT

# Without the read-only host: anything new at the host's root or in the home is something a program
# wrote outside the build folder.
left=0
while [ -n "$fallback" ] && read -r path; do
  [ -n "$path" ] || continue
  # The program that ran while it was made: its own entry or the nearest folder above it.
  maker= at=$path
  while [ -z "$maker" ] && [ -n "$at" ] && [ "$at" != / ]; do
    maker=$(awk -F '\t' -v p="$at" '$1 == p { print $2; exit }' "$leftovers/made.txt" 2>/dev/null)
    at=${at%/*}
  done
  where="at the host's root"
  case "$path" in "$VEXRA_HOST_HOME"|"$VEXRA_HOST_HOME"/*) where="in the user's home" ;; esac
  echo "test.sh: the run left $path $where${maker:+ (made while $maker ran)}"
  left=1
done < <([ -z "$fallback" ] || LC_ALL=C comm -13 "$leftovers/before.txt" <(outside_listing))
[ "$left" = 0 ] || [ "$status" != 0 ] || status=1
# Both times as the run's last line, whatever the tests gave (ctest's summary stands above it).
echo "test.sh: build took $((t1 - t0)) s, tests took $((t3 - t2)) s"
exit $status
