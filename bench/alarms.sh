#!/usr/bin/env bash
# The main window logged in to the fake platform with a large fleet takes two alarm bursts from the
# platform's console, under Wine and Xvfb: alarms handled and how soon after each burst's end, the main
# thread's delay on a probe posted every 100 ms, the working set after each burst. The summary gives the
# medians over the runs beside the goals.
# Usage: bash bench/alarms.sh [build folder] [runs] [fleet] [rate] [seconds]   (default 5 1000 1000 10)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-5}
fleet=${3:-1000}
rate=${4:-1000}
seconds=${5:-10}
cmake --build "$build" --target bench_alarms >/dev/null
source "$root/tools/wine-env.sh"
wine_env_start "$build" "$(build_source "$build")"
trap 'wine_env_stop' EXIT
results=$(mktemp)
for run in $(seq "$runs"); do
  echo "== run $run"
  (cd "$build/bin" && /usr/lib/wine/wine64 bench_alarms.exe "$fleet" "$rate" "$seconds") | tr -d '\r' |
    tee -a "$results" | grep -v '^result '
done
echo
echo "Medians over $runs runs (goal beside each)"
grep '^result ' "$results" | awk '
  function median(key,    n, i, j, t, a) {
    n = split(vals[key], a, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  function add(key, v) { vals[key] = vals[key] " " v }
  {
    # A burst not handled in full counts as never caught up.
    add("missing", ($3 - $2) + ($6 - $5))
    add("catchup1", $4 < 0 ? 1e9 : $4); add("catchup2", $7 < 0 ? 1e9 : $7)
    add("pmed", $8); add("pmax", $9); add("ws1", $10); add("ws2", $11); add("wsdiff", $11 - $10)
  }
  END {
    printf "alarms not handled                  %10.0f      (goal 0)\n", median("missing")
    printf "last alarm after burst 1 end        %10.0f ms   (goal under 1000 ms)\n", median("catchup1")
    printf "last alarm after burst 2 end        %10.0f ms   (goal under 1000 ms)\n", median("catchup2")
    printf "probe delay median                  %10.1f ms   (goal under 20 ms)\n", median("pmed")
    printf "probe delay max                     %10.1f ms   (goal under 250 ms)\n", median("pmax")
    printf "working set after burst 1 / 2       %6.1f / %.1f MB\n", median("ws1"), median("ws2")
    printf "working set growth, burst 2 over 1  %10.2f MB   (goal within 2 MB)\n", median("wsdiff")
  }'
source "$root/bench/figure.sh"
col() { awk -v c="$1" '$1 == "result" { print $c }' "$results"; }
short=$(awk '$1 == "result" && ($3 != $2 || $6 != $5 || $4 < 0 || $7 < 0) { print "short"; exit }' "$results")
bench_figure alarms "last alarm after burst 1 end" ms "< 1000" $(col 4) $short
bench_figure alarms "last alarm after burst 2 end" ms "< 1000" $(col 7) $short
bench_figure alarms "probe delay median" ms "< 20" $(col 8)
bench_figure alarms "probe delay max" ms "< 250" $(col 9)
bench_figure alarms "working set growth, burst 2 over 1" MB "< 2" $(awk '$1 == "result" { print $11 - $10 }' "$results")
rm -f "$results"
