#!/usr/bin/env bash
# 16 and 64 live channels under Xvfb through sessions, cells, framecodec and reelforge, into plain
# windows (the reference) and through a live-view pane at split 4 and 8, each run in turn in the same
# session: frames received and drawn per channel, CPU, peak memory and the main thread's delay on a
# posted probe. The summary gives min/median/max over the runs and the pane's figures over the plain
# windows' of the same round, and beside the pane's split click the floor of that round: a bare
# program of ours (bench_layoutfloor) laying out as many windows under the same Wine. Plain windows
# count only the pictures drawn at the window's size. The fake sends each channel at its stream's own
# 25 pictures a second, by the clock; a run in which a channel drew fewer than 95% of the pictures it
# received (at most 25 a second), or a channel opened its stream twice, is short, and its rows miss.
# Usage: bash bench/livecells.sh [build folder] [seconds] [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-10}
runs=${3:-3}
cmake --build "$build" --target bench_livecells bench_layoutfloor >/dev/null
source "$root/tools/wine-env.sh"
wine_env_start "$build" "$(build_source "$build")"
# The fake servers run in a Wine prefix of their own, with a wineserver of their own: the one measured
# then serves the client alone, as the platform's servers would be on other machines. (Run without
# the script, the bench starts the fake in its own prefix, and that wineserver serves both.) The fake
# reads its clip from the checkout's drive, as the tests do; its server stays for the whole script.
fake_prefix="$build/wineprefix-fake"
fake_out=$(mktemp)
trap 'WINEPREFIX="$fake_prefix" "$VEXRA_WINESERVER" -k >/dev/null 2>&1; rm -f "$fake_out"; wine_env_stop' EXIT
WINEPREFIX="$fake_prefix" wine_env_drives "$build" "$(build_source "$build")"
WINEPREFIX="$fake_prefix" "$VEXRA_WINESERVER" -k >/dev/null 2>&1 && WINEPREFIX="$fake_prefix" "$VEXRA_WINESERVER" -w
WINEPREFIX="$fake_prefix" "$VEXRA_WINESERVER" -p </dev/null >/dev/null 2>&1 ||
  { echo "the fake servers' Wine server did not start in $fake_prefix" >&2; exit 1; }
if [ ! -f "$fake_prefix/system.reg" ]; then
  WINEPREFIX="$fake_prefix" wine_env_quiet wineboot -i || true
fi
# Starts the fake for one run and prints its two ports; the fake ends when the bench closes its
# control connection.
start_fake() {
  : >"$fake_out"
  (cd "$build/bin" && WINEPREFIX="$fake_prefix" exec /usr/lib/wine/wine64 bench_livecells.exe serve) \
    </dev/null >"$fake_out" 2>&1 &
  local fake=$! line= waited=0
  until line=$(tr -d '\r' <"$fake_out" | awk '$1 == "ports" { print $2, $3; exit }') && [ -n "$line" ]; do
    if ! kill -0 "$fake" 2>/dev/null || [ "$waited" -ge $((VEXRA_START_BOUND * 10)) ]; then
      echo "the fake servers did not start in their prefix; they said:" >&2
      tr -d '\r' <"$fake_out" >&2
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  echo "$line"
}
results=$(mktemp)
# The prefix's wineserver: its CPU counts with the client's (its idle rate, taken here first, is
# subtracted); the benchmark reads its process entry as \\?\unix\proc\..., outside every drive.
server_pid=
for p in $(pgrep -x wineserver64; pgrep -x wineserver); do
  if tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then server_pid=$p; fi
done
server_idle=0
if [ -n "$server_pid" ]; then
  export VX_WINESERVER_STAT="\\\\?\\unix\\proc\\$server_pid\\stat"
  ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$server_pid/stat"; }
  idle0=$(ticks)
  sleep 2
  server_idle=$(awk -v a="$idle0" -v b="$(ticks)" 'BEGIN { print (b - a) / 100 / 2 }')
  echo "the prefix's wineserver idles at $server_idle cores"
fi
for cells in 16 64; do
  for run in $(seq "$runs"); do
    for mode in plain pane; do
      echo "== $cells channels, $mode, run $run (load $(cut -d' ' -f1-3 /proc/loadavg))"
      ports=$(start_fake) || exit 1
      # shellcheck disable=SC2086
      (cd "$build/bin" && /usr/lib/wine/wine64 bench_livecells.exe "$cells" "$seconds" "$mode" $ports) | tr -d '\r' |
        tee -a "$results" | grep -v '^result '
    done
    echo "== $cells cells, the split click's floor, run $run (load $(cut -d' ' -f1-3 /proc/loadavg))"
    (cd "$build/bin" && /usr/lib/wine/wine64 bench_layoutfloor.exe "$cells") | tr -d '\r' | tee -a "$results" |
      grep -v '^floor '
  done
done
echo
echo "Summary over $runs runs (min / median / max)"
grep '^result ' "$results" | awk '
  function stats(key,    n, i, j, t, a) {
    n = split(vals[key], a, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
    return sprintf("%.2f / %.2f / %.2f", a[1], a[int((n + 1) / 2)], a[n])
  }
  {
    mode = $2; cells = $3; key = cells " " mode
    round[key]++
    vals[key " drawn"] = vals[key " drawn"] " " $4
    vals[key " cpu"] = vals[key " cpu"] " " $5
    vals[key " mem"] = vals[key " mem"] " " $6
    vals[key " pmin"] = vals[key " pmin"] " " $7
    vals[key " pmed"] = vals[key " pmed"] " " $8
    vals[key " pmax"] = vals[key " pmax"] " " $9
    if (mode == "plain") { plainDrawn[cells, round[key]] = $4; plainCpu[cells, round[key]] = $5 }
    else if (plainDrawn[cells, round[key]] > 0 && plainCpu[cells, round[key]] > 0) {
      vals[cells " ratio drawn"] = vals[cells " ratio drawn"] " " $4 / plainDrawn[cells, round[key]]
      vals[cells " ratio cpu"] = vals[cells " ratio cpu"] " " $5 / plainCpu[cells, round[key]]
    }
    seen[cells] = 1
  }
  END {
    for (cells = 16; cells <= 64; cells *= 4) {
      if (!seen[cells]) continue
      for (m = 1; m <= 2; m++) {
        mode = m == 1 ? "plain" : "pane"; key = cells " " mode
        printf "%2d channels %-5s drawn/s per channel %s | CPU %% of a core %s | peak MB %s\n", cells, mode,
          stats(key " drawn"), stats(key " cpu"), stats(key " mem")
        printf "%2d channels %-5s probe delay ms: min %s | median %s | max %s\n", cells, mode,
          stats(key " pmin"), stats(key " pmed"), stats(key " pmax")
      }
      if (vals[cells " ratio drawn"] != "")
        printf "%2d channels pane / plain: drawn %s, CPU %s\n", cells, stats(cells " ratio drawn"),
          stats(cells " ratio cpu")
    }
  }'
# The fleet-scale goals hold for the pane at 64 channels; its CPU is the client's own (the wineserver's
# share is counted by bench/streamhub_live.sh).
source "$root/bench/figure.sh"
field() { awk -v m="$1" -v c="$2" -v f="$3" '$1 == "result" && $2 == m && $3 == c { print $f }' "$results"; }
# A field of every run, and "short" for each run that drew fewer pictures than it owed (the bench's
# last field): such a row misses whatever its figures.
field_or_short() {
  awk -v m="$1" -v c="$2" -v f="$3" '$1 == "result" && $2 == m && $3 == c { print $f; if ($14 == 1) print "short" }' "$results"
}
for cells in 16 64; do
  goal() { if [ "$cells" = 64 ]; then echo "$1"; else echo -; fi; }
  # The stream's 25 a second less the 5% margin of the bench's own count (pictures still queued at its end).
  bench_figure livecells "$cells channels, pane: pictures drawn per channel" "/s" "$(goal ">= 23.75")" \
    $(field_or_short pane "$cells" 4)
  bench_figure livecells "$cells channels, plain windows: drawn at the window's size per channel (reference)" "/s" - \
    $(field_or_short plain "$cells" 4)
  bench_figure livecells "$cells channels, frames received per channel" "/s" - $(field pane "$cells" 13)
  bench_figure livecells "$cells channels, pane: probe delay median" ms "$(goal "< 10")" $(field pane "$cells" 8)
  bench_figure livecells "$cells channels, pane: probe delay 99th percentile" ms "$(goal "< 50")" $(field pane "$cells" 10)
  # A click of a run that drew short is short too: fewer pictures make a cheaper layout.
  bench_figure livecells "$cells channels, pane: split click to the grid repainted" ms "$(goal "< 150")" \
    $(awk -v c="$cells" '$1 == "result" && $2 == "pane" && $3 == c {
      if ($11 >= 0) print $11; if ($11 < 0 || $14 == 1) print "short" }' "$results")
  bench_figure livecells "$cells channels, floor: a bare program's split click over as many windows (reference)" ms - \
    $(awk -v c="$cells" '$1 == "floor" && $2 == c { print $3 }' "$results")
  # Each run's click over the floor of the same round.
  bench_figure livecells "$cells channels, pane: split click over the floor" x "$(goal "< 2")" \
    $(awk -v c="$cells" '$1 == "result" && $2 == "pane" && $3 == c { click[++n] = $11; short[n] = $14 == 1 }
      $1 == "floor" && $2 == c { floor[++f] = $3 }
      END { for (i = 1; i <= n; i++) if (floor[i] > 0) {
        if (click[i] >= 0) print click[i] / floor[i]; if (click[i] < 0 || short[i]) print "short" } }' "$results")
  bench_figure livecells "$cells channels, pane: client cores (no wineserver)" cores - \
    $(field pane "$cells" 5 | awk '{ print $1 / 100 }')
  # The wineserver's share without its idle rate; the fake's process shares the wineserver, so its sockets are in it too.
  for mode in pane plain; do
    bench_figure livecells "$cells channels, $mode: client plus wineserver cores" cores "$(goal "< 3")" \
      $(awk -v c="$cells" -v m="$mode" -v idle="$server_idle" '$1 == "result" && $2 == m && $3 == c && $12 >= 0 {
        print $5 / 100 + ($12 > idle ? $12 - idle : 0); if ($14 == 1) print "short" }' "$results")
    bench_figure livecells "$cells channels, $mode: peak working set" MB "$(goal "< 450")" $(field_or_short "$mode" "$cells" 6)
  done
  bench_figure livecells "$cells channels, plain: probe delay 99th percentile" ms "$(goal "< 50")" \
    $(field_or_short plain "$cells" 10)
done
rm -f "$results"
