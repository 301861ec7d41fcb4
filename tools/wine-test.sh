#!/usr/bin/env bash
# Runs one test program for CTest: tools/wine-test.sh <seconds> <program> [arguments...]
# The program's output goes through a file and is printed when the program has ended. CTest waits
# for its output pipe to close, and Wine hands the error output of whichever program first needs a
# desktop to the desktop process it starts, which stays as long as any other program uses the
# display: a finished test would wait with it. The program's own watchdog
# (tests/support/testwatchdog.h) ends it at its bounds; whatever still runs <seconds> after the start
# (a hang before the watchdog starts, or one it cannot end) is killed here, as failed.
#
# Every program gets a temporary folder of its own, made here and removed when it has ended, so that
# no test sees another program's temporary files: the test main makes it the program's %TEMP% and
# %TMP% (tests/support/testmain.cpp). It lies on the prefix's C: drive, inside the build folder, and
# its Windows name stays short wherever the build folder is.
set -u
bound=$1
shift
prefix=${VEXRA_WINEPREFIX:-$PWD/wineprefix}
temps=$prefix/drive_c/vexra-test-temp
mkdir -p "$temps"
temp=$(mktemp -d "$temps/$(basename "$1" .exe).XXXXXX")
export VEXRA_TEST_TEMP="C:\\vexra-test-temp\\${temp##*/}\\"
out=$temp.out
# Under tools/test.sh where the host cannot be made read-only (its fallback): what appeared at the
# host's root or in the home while this program ran is noted with its name
# (VEXRA_LEFTOVERS/made.txt), so the run's own check can say who made it.
if [ -n "${VEXRA_LEFTOVERS:-}" ]; then
  source "$(dirname "$0")/wine-env.sh"
  outside_listing >"$temp.outside"
fi
timeout -k 10 "$bound" "$(dirname "$0")/wine-run.sh" "$@" >"$out" 2>&1 </dev/null
status=$?
if [ -n "${VEXRA_LEFTOVERS:-}" ]; then
  LC_ALL=C comm -13 "$temp.outside" <(outside_listing) |
    awk -v p="$(basename "$1" .exe)" '{ print $0 "\t" p }' >>"$VEXRA_LEFTOVERS/made.txt"
fi
# Sound programs run with Wine's exception trace (tools/wine-run.sh): it is shown, the last of it,
# only when the program failed.
seh='^[0-9a-f]+:[a-z]+:seh:'
grep -aEv "$seh" "$out"
if [ "$status" != 0 ] && grep -aEq "$seh" "$out"; then
  # From the first fault (an exception code 0xC...), else the end; debug prints raise exceptions too.
  grep -aE "$seh" "$out" >"$temp.seh"
  fault=$(grep -anE -m1 'dispatch_exception code=[cC][0-9a-fA-F]{7} ' "$temp.seh" | cut -d: -f1)
  if [ -n "$fault" ]; then
    echo "wine-test.sh: Wine's exception trace from the first fault (line $fault of $(wc -l <"$temp.seh")):"
    tail -n +"$fault" "$temp.seh" | head -n 60
  else
    echo "wine-test.sh: the last of Wine's exception trace ($(wc -l <"$temp.seh") lines):"
    tail -n 60 "$temp.seh"
  fi
fi
if [ "$status" = 124 ] || [ "$status" = 137 ]; then
  echo "wine-test.sh: $(basename "$1") was still running after ${bound} s and was killed"
  status=124
elif [ "$status" != 0 ]; then
  # Every failure names its status: for a program that failed without a word (no test's result, no
  # exception) it is all there is. Above 128 it is the signal that ended Wine itself.
  how="status $status"
  [ "$status" -gt 128 ] && how="$how, signal $((status - 128)) ($(kill -l $((status - 128)) 2>/dev/null))"
  echo "wine-test.sh: $(basename "$1") ended with $how after printing $(wc -c <"$out") bytes"
fi
rm -rf "$temp" "$out" "$temp.outside" "$temp.seh"
exit "$status"
