#!/usr/bin/env bash
# Runs one test program for CTest: tools/wine-test.sh <seconds> <program> [arguments...]
# The program's output goes through a file and is printed when the program has ended. CTest waits
# for its output pipe to close, and Wine hands the error output of whichever program first needs a
# desktop to the desktop process it starts, which stays as long as any other program uses the
# display: a finished test would wait with it. The program's own watchdog
# (tests/support/testwatchdog.h) ends it at its bounds; whatever still runs <seconds> after the start
# (a hang before the watchdog starts, or one it cannot end) is killed here, as failed.
set -u
bound=$1
shift
out=$(mktemp "${TMPDIR:-/tmp}/vexra-test.XXXXXX")
timeout -k 10 "$bound" "$(dirname "$0")/wine-run.sh" "$@" >"$out" 2>&1 </dev/null
status=$?
cat "$out"
rm -f "$out"
if [ "$status" = 124 ] || [ "$status" = 137 ]; then
  echo "wine-test.sh: $(basename "$1") was still running after ${bound} s and was killed"
  status=124
fi
exit "$status"
