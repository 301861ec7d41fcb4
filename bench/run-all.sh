#!/usr/bin/env bash
# Every benchmark with its default small repetition count, then one table: benchmark, figure, goal,
# min / median / max and pass or miss, headed by the machine's core count and its load at the start.
# Each benchmark's whole output is kept in <build>/bench-logs/<name>.log. Run it after the README's
# test command has built everything.
# Usage: bash bench/run-all.sh [build folder] [name ...]   (names: the table's benchmark column;
# none: all)
# Exit status: 0 when every row wanted was measured and none missed its goal; 1 otherwise (the table
# says which).
# As root it runs where nothing but the build folder, the compiler cache and /tmp can be written
# (tools/host-readonly.sh), as the test command does.
#
# A row: a line "run NAME COMMAND..." below. The command writes its whole output to
# bench-logs/NAME.log and prints its figures there as bench/figure.sh's bench_figure makes them
# ("figure: NAME | what | unit | goal | min | median | max | verdict"); a row whose command printed no
# figure is "not measured" and fails the run.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shift || true
if [ -z "${VEXRA_HOST_READONLY:-}" ] && bash "$root/tools/host-readonly.sh" --can; then
  ccache_dir=${CCACHE_DIR:-/var/cache/vexra-ccache}
  mkdir -p "$ccache_dir"
  exec bash "$root/tools/host-readonly.sh" "$build" "$ccache_dir" -- bash "$0" "$build" "$@"
fi
only=" $* "
logs="$build/bench-logs"
mkdir -p "$logs"
cores=$(nproc)
load=$(cut -d' ' -f1-3 /proc/loadavg)
started=$(date '+%Y-%m-%d %H:%M')

wanted() { [ "$only" = "  " ] || [[ "$only" == *" $1 "* ]]; }

# name, then the command; its figure lines are gathered from the log (only this run's logs are read).
ran=()
run() {
  local name=$1
  shift
  wanted "$name" || return 0
  ran+=("$logs/$name.log")
  echo "== $name: $*" >&2
  local begin=$SECONDS
  "$@" >"$logs/$name.log" 2>&1
  local status=$?
  echo "   $((SECONDS - begin)) s, exit $status" >&2
  if ! grep -q '^figure:' <(tr -d '\r' <"$logs/$name.log"); then
    echo "figure: $name | (no figure: exit $status, see bench-logs/$name.log) | - | - | - | - | - | not measured" \
      >>"$logs/$name.log"
  fi
}

# The programs a script runs by itself.
run packparser bash "$root/bench/packparser.sh" "$build"
run map bash "$root/bench/map.sh" "$build"
run pixelcast bash "$root/bench/pixelcast-draw.sh" "$build"
run dirdown bash "$root/bench/dirdown.sh" "$build" 5
run devconfig bash "$root/bench/devconfig.sh" "$build"
run devsearch bash "$root/bench/devsearch.sh" "$build"
run downloads bash "$root/bench/downloads.sh" "$build"
run recordsearch bash "$root/bench/recordsearch.sh" "$build"
# The working set with a million rows listed (an answer without end, cut there), then 100,000-row searches probed.
run recordlarge bash "$root/bench/recordsearch.sh" "$build" 100000 2 large
# Header clicks on the record list at its bound of 1,000,000 rows, one row and every row picked:
# the worst delay of a posted probe.
run recordsort bash "$root/bench/recordsearch.sh" "$build" 1000000 1 sort
run livecells bash "$root/bench/livecells.sh" "$build"
run streamhub_live bash "$root/bench/streamhub_live.sh" "$build"
run decode bash "$root/bench/decode-throughput.sh" "$build"
run track bash "$root/bench/track.sh" "$build"
run alarms bash "$root/bench/alarms.sh" "$build"
# Remote playback of a recording served at line speed: the recording's time shown over the wall time.
run playpace bash "$root/bench/playpace.sh" "$build"

# The programs run here directly, under this script's own display and prefix.
direct=(bench_devices bench_fence bench_lists bench_login bench_bigfleet bench_richtip_table bench_richtip_paint bench_alarmlinks bench_admin bench_textchat bench_upgrade bench_eventpanel bench_report bench_trackbound)
cmake --build "$build" --target "${direct[@]}" >/dev/null
source "$root/tools/wine-env.sh"
wine_env_start "$build" "$(build_source "$build")"
trap 'wine_env_stop' EXIT
in_bin() { (cd "$build/bin" && /usr/lib/wine/wine64 "$@") }
run devices in_bin bench_devices.exe
run lists in_bin bench_lists.exe
run fence in_bin bench_fence.exe
# One login per run, with and without the monitored vehicles, alternately: five runs of each give the medians.
login_five() { for _ in 1 2 3 4 5; do in_bin bench_login.exe monitored; in_bin bench_login.exe plain; done; }
run login login_five
run bigfleet in_bin bench_bigfleet.exe
# A chain of groups 30,000 deep: the tree and the exit after WM_CLOSE.
run bigfleet-deep in_bin bench_bigfleet.exe 10000 30000 20 deep
richtip_both() { in_bin bench_richtip_table.exe; in_bin bench_richtip_paint.exe; }
run richtip richtip_both
run alarmlinks in_bin bench_alarmlinks.exe
run admin in_bin bench_admin.exe
run textchat in_bin bench_textchat.exe
run upgrade in_bin bench_upgrade.exe
# The event panel without a map, with an idle one and with the real map view shown.
run eventpanel in_bin bench_eventpanel.exe
# The report page's alarm log answered with 100,000 rows: the longest wait of a posted probe.
run report in_bin bench_report.exe
# The track answer of 2,000,000 points and the track-in-fence answer without end, each cut at its bound
# in a client process of its own: that process's peak working set and the time from WM_CLOSE to its end.
run tracklarge in_bin bench_trackbound.exe track
run fencelarge in_bin bench_trackbound.exe fence
wine_env_stop
trap - EXIT

if [ ${#ran[@]} = 0 ]; then
  echo "run-all.sh: no benchmark is named$only" >&2
  exit 1
fi
echo
echo "Benchmarks of $started on $cores cores, load at the start $load (logs: $logs)"
table=$(cat "${ran[@]}" | tr -d '\r' | grep '^figure:' | sed 's/^figure: //' | awk -F' [|] ' '
  # A figure printed by several runs of its benchmark (bench/login) joins their medians.
  {
    key = $1 SUBSEP $2
    if (!(key in unit)) { order[++n] = key; bench[key] = $1; what[key] = $2; unit[key] = $3; goal[key] = $4 }
    if ($8 == "not measured" || $8 ~ /work short/) short[key] = 1
    if ($6 != "-") {
      count[key]++
      value[key, count[key]] = $6
      if (!(key in low) || $5 + 0 < low[key]) low[key] = $5 + 0
      if (!(key in high) || $7 + 0 > high[key]) high[key] = $7 + 0
    }
  }
  END {
    printf "%-15s %-58s %-10s %-9s %30s  %s\n", "benchmark", "figure", "unit", "goal", "min / median / max", "verdict"
    for (i = 1; i <= n; i++) {
      key = order[i]
      c = count[key]
      if (c == 0) {
        printf "%-15s %-58s %-10s %-9s %30s  %s\n", bench[key], what[key], unit[key], goal[key], "-", "not measured"
        continue
      }
      for (a = 1; a <= c; a++) v[a] = value[key, a] + 0
      for (a = 2; a <= c; a++) { t = v[a]; for (b = a - 1; b >= 1 && v[b] > t; b--) v[b + 1] = v[b]; v[b + 1] = t }
      median = c % 2 ? v[(c + 1) / 2] : (v[c / 2] + v[c / 2 + 1]) / 2
      if (c == 1) { lo = low[key]; hi = high[key] } else { lo = v[1]; hi = v[c] }
      split(goal[key], g, " ")
      verdict = "-"
      if (g[1] == "<") verdict = median < g[2] ? "pass" : "MISS"
      if (g[1] == ">=") verdict = median >= g[2] ? "pass" : "MISS"
      if (short[key]) verdict = "MISS (work short)"
      printf "%-15s %-58s %-10s %-9s %30s  %s\n", bench[key], substr(what[key], 1, 58), unit[key], goal[key],
        sprintf("%.2f / %.2f / %.2f", lo, median, hi), verdict
    }
  }')
echo "$table"
# Every row wanted measured and none missing its goal, or the run fails.
if grep -q 'not measured$\|MISS' <<<"$table"; then
  echo "run-all.sh: $(grep -c 'not measured$\|MISS' <<<"$table") of $(($(wc -l <<<"$table") - 1)) figures not measured or missing their goal" >&2
  exit 1
fi
