#!/usr/bin/env bash
# Live channels at exactly the asked rate from a native paced sender (tools/livesender, built here with
# the host's g++, run outside Wine), received by bench_streamhub_live.exe under Wine. For each channel
# count and run: pictures expected and delivered in the window, stamp gaps (missing pictures), picture
# delay, and CPU in cores from /proc/<pid>/stat over the same window: the client (the wine64 process),
# the prefix's wineserver (the work the client causes, less its idle rate measured first) and the sender.
# Ends with the wineserver's CPU in the seconds after the last client has gone (a spin would show here).
# With VEXRA_LIVE_REF=<folder holding a reference sockyard.dll and taskcrew.dll> every run of the build's
# pools is paired with a run of the reference pools (same sender, same moment of the machine's load),
# and both tables are printed.
# Usage: bash bench/streamhub_live.sh [build folder] [seconds] [runs] [counts] [rate bits/s]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-10}
runs=${3:-3}
counts=${4:-"8 16 32 64"}
rate=${5:-2000000}
clip="$root/tests/data/pattern-d1.h264"
cmake --build "$build" --target bench_streamhub_live >/dev/null
mkdir -p "$build/native"
g++ -O2 -std=c++17 -o "$build/native/livesender" "$root/tools/livesender/livesender.cpp"
source "$root/tools/wine-env.sh"
wine_env_start "$build" "$(build_source "$build")"
work=$(mktemp -d)
sender_pid=
cleanup() {
  if [ -n "$sender_pid" ]; then kill "$sender_pid" 2>/dev/null || true; fi
  wine_env_stop
  rm -rf "$work"
}
trap cleanup EXIT
hz=$(getconf CLK_TCK)

ticks() {  # utime + stime of one process, all its threads
  local f
  read -r -a f <"/proc/$1/stat" || { echo 0; return; }
  # Fields after the command name, which has no spaces here: utime is field 14, stime 15.
  echo $((f[13] + f[14]))
}
now() { date +%s.%N; }

server=
for p in $(pgrep -x wineserver64 || true) $(pgrep -x wineserver || true); do
  if tr "\0" "\n" 2>/dev/null <"/proc/$p/environ" | grep -qx "WINEPREFIX=$WINEPREFIX"; then server=$p; fi
done
[ -n "$server" ] || { echo "no wineserver of $WINEPREFIX found" >&2; exit 1; }

sample_idle() {  # wineserver cores over $1 seconds with no client
  local t0 w0 t1 w1
  t0=$(ticks "$server"); w0=$(now); sleep "$1"; t1=$(ticks "$server"); w1=$(now)
  awk -v d=$((t1 - t0)) -v hz="$hz" -v a="$w0" -v b="$w1" 'BEGIN { printf "%.4f", d / hz / (b - a) }'
}
idle=$(sample_idle 3)
echo "wineserver idle before the runs: $idle cores (subtracted below)"

results="$work/results"
: >"$results"
# Entries "tag:folder"; an array, as the folders may hold blanks.
bins=("new:$build/bin")
if [ -n "${VEXRA_LIVE_REF:-}" ]; then
  mkdir -p "$work/ref"
  cp "$build/bin/bench_streamhub_live.exe" "$build/bin/framecodec.dll" "$work/ref/"
  cp "$VEXRA_LIVE_REF/sockyard.dll" "$VEXRA_LIVE_REF/taskcrew.dll" "$work/ref/"
  bins=("ref:$work/ref" "${bins[@]}")
fi

run_one() {  # tag, bin folder, channel count, run number
  local tag=$1 bin=$2 n=$3 r=$4 udp client line c0= c1= s0= s1= x0= x1= w0= w1= result= sent
  "$build/native/livesender" "$clip" "$rate" 25 >"$work/sender.out" </dev/null &
  sender_pid=$!
  for _ in $(seq 50); do [ -s "$work/sender.out" ] && break; sleep 0.1; done
  udp=$(awk 'NR == 1 { print $2 }' "$work/sender.out")
  exec 3< <(cd "$bin" && exec /usr/lib/wine/wine64 bench_streamhub_live.exe "$n" "$seconds" "$udp")
  client=$!
  while IFS= read -r line <&3; do
    line=${line%$'\r'}
    case "$line" in
      "window start") c0=$(ticks "$client"); s0=$(ticks "$server"); x0=$(ticks "$sender_pid"); w0=$(now) ;;
      "window end") c1=$(ticks "$client"); s1=$(ticks "$server"); x1=$(ticks "$sender_pid"); w1=$(now) ;;
      result*) result=$line ;;
      *) echo "  client: $line" ;;
    esac
  done
  exec 3<&-
  wait "$client" 2>/dev/null || true
  kill "$sender_pid" 2>/dev/null || true
  wait "$sender_pid" 2>/dev/null || true
  sender_pid=
  sent=$(awk 'NR == 2' "$work/sender.out")
  if [ -z "$result" ] || [ -z "$w1" ]; then
    echo "$tag channels $n run $r: no result" >&2
    return
  fi
  line=$(awk -v n="$n" -v hz="$hz" -v a="$w0" -v b="$w1" -v idle="$idle" \
    -v c=$((c1 - c0)) -v s=$((s1 - s0)) -v x=$((x1 - x0)) -v res="$result" -v snt="$sent" 'BEGIN {
      t = b - a; split(res, f, " "); split(snt, g, " ")
      for (i = 2; i < length(f); i += 2) v[f[i]] = f[i + 1]
      for (i = 1; i < length(g); i += 2) w[g[i]] = g[i + 1]
      cl = c / hz / t; ws = s / hz / t - idle; if (ws < 0) ws = 0
      printf "%d %.3f %.3f %.3f %.3f %d %d %d %s %s %s %s %s\n", n, cl, ws, cl + ws, x / hz / t,
        v["expected"], v["delivered"], v["missing"], v["delay_ms_p50"], v["p99"], v["max"], w["dropped"],
        w["mbit_per_s_per_conn"] }')
  echo "$tag channels $n run $r: $line"
  echo "$tag $line" >>"$results"
}

for n in $counts; do
  for r in $(seq "$runs"); do
    for entry in "${bins[@]}"; do run_one "${entry%%:*}" "${entry#*:}" "$n" "$r"; done
  done
done

table() {  # tag
echo
echo "$1: live channels at $(awk -v r="$rate" 'BEGIN { printf "%.3f", r / 1e6 }') Mbit/s, 25 pictures/s, $seconds s window, $runs runs: min/median/max"
printf "%-8s | %-17s | %-17s | %-17s | %-17s | %-9s | %-9s | %-7s | %-15s | %-7s | %s\n" channels "client cores" \
  "wineserver cores" "client+wineserver" "sender cores" expected delivered missing "delay p50/p99 ms" \
  "dropped" "Mbit/s/ch"
for n in $counts; do
  awk -v t="$1" -v n="$n" '$1 == t && $2 == n { $1 = ""; print }' "$results" | awk '
    function sorted(col,   i, j, t) {  # a[1..NR] = column col, ascending (mawk has no asort)
      for (i = 1; i <= NR; i++) a[i] = x[i, col] + 0
      for (i = 2; i <= NR; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; j--) a[j + 1] = a[j]; a[j + 1] = t }
    }
    function mmm(col) { sorted(col); return sprintf("%.3f/%.3f/%.3f", a[1], a[int((NR + 1) / 2)], a[NR]) }
    function med(col) { sorted(col); return a[int((NR + 1) / 2)] }
    function sum(col,   i, s) { s = 0; for (i = 1; i <= NR; i++) s += x[i, col]; return s }
    { for (i = 1; i <= NF; i++) x[NR, i] = $i }
    END { if (NR == 0) exit
      printf "%-8s | %-17s | %-17s | %-17s | %-17s | %-9d | %-9d | %-7d | %-15s | %-7d | %s\n", x[1, 1], mmm(2), mmm(3),
        mmm(4), mmm(5), sum(6), sum(7), sum(8), sprintf("%.1f/%.1f", med(9), med(10)), sum(12), med(13) }'
done
}
[ -n "${VEXRA_LIVE_REF:-}" ] && table ref
table new
echo "(expected, delivered, missing and dropped are summed over the runs; delays are medians of the runs;"
echo " missing = pictures skipped by stamp steps at the client; dropped = pictures the sender could not queue)"

source "$root/bench/figure.sh"
for n in $counts; do
  col() { awk -v n="$n" -v c="$1" '$1 == "new" && $2 == n { print $c }' "$results"; }
  short=$(awk -v n="$n" '$1 == "new" && $2 == n && $9 > 0 { print "short"; exit }' "$results")
  bench_figure streamhub_live "$n channels: client + wineserver cores" cores - $(col 5) $short
  bench_figure streamhub_live "$n channels: picture delay p50" ms - $(col 10) $short
done
echo
t0=$(ticks "$server"); w0=$(now); sleep 5; t1=$(ticks "$server"); w1=$(now)
awk -v d=$((t1 - t0)) -v hz="$hz" -v a="$w0" -v b="$w1" -v idle="$idle" \
  'BEGIN { printf "wineserver in the 5 s after the last client exited: %.4f cores (idle before: %.4f)\n", d / hz / (b - a), idle }'
