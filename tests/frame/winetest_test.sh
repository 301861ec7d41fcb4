#!/usr/bin/env bash
# tools/wine-test.sh, as CTest runs every test program: the program's exit code and output come
# through, and a failure that printed nothing still says its status; a process the program leaves
# holding its output does not keep the run waiting; a program that outlives its own watchdog is killed
# at the bound it was given.
# Usage: winetest_test.sh <tools/wine-test.sh> <test_frame.exe>
set -u
runner=$1
program=$2
failed=0
check() {
  if [ "$1" != 0 ]; then
    echo "FAILED: $2"
    echo "--- its output:"
    echo "$output"
    echo "---"
    failed=1
  fi
}
now() { date +%s; }

# Exit code and output.
output=$(VEXRA_FRAME_PROBE=fail "$runner" 120 "$program" '--gtest_filter=FrameProbe.*'; echo "exit $?")
[[ "$output" == *"as the probe should"* && "$output" == *"exit 1" ]]
check $? "a failing program's output and exit code come through"

# A program that ends at once with a status and no result of its own: the runner says how it ended.
output=$(VEXRA_FRAME_PROBE=vanish "$runner" 120 "$program" '--gtest_filter=FrameProbe.*'; echo "exit $?")
[[ "$output" == *"test_frame.exe ended with status 7 after printing "*" bytes"* && "$output" == *"exit 7" ]]
check $? "a program that ended without a word is named with its status"

# The probe starts a process that holds its output for 90 s and ends at once: the runner must not
# wait for that process (the command substitution waits for every holder of its pipe).
t0=$(now)
output=$(VEXRA_FRAME_PROBE=leaveholder "$runner" 120 "$program" '--gtest_filter=FrameProbe.*'; echo "exit $?")
waited=$(($(now) - t0))
[[ "$output" == *"exit 0" && $waited -lt 45 ]]
check $? "a process left holding the output kept the runner waiting ${waited} s"

# The watchdog off, the probe hangs: the runner's own bound (5 s) kills it.
t0=$(now)
output=$(VEXRA_FRAME_PROBE=hang VEXRA_TEST_BOUND=0 VEXRA_TEST_CASE_BOUND=0 \
  "$runner" 5 "$program" '--gtest_filter=FrameProbe.*'; echo "exit $?")
waited=$(($(now) - t0))
[[ "$output" == *"test_frame.exe was still running after 5 s and was killed"* && "$output" == *"exit 124" &&
   $waited -ge 5 && $waited -lt 45 ]]
check $? "a hang past the runner's bound ended after ${waited} s"

[ "$failed" = 0 ] && echo "winetest_test.sh: passed"
exit "$failed"
