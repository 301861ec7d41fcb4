#!/usr/bin/env bash
# The record search page with one search of 10,000 records and the playback's seeks, under Xvfb
# against the fake platform in-process: the figures beside an ordinary day's in the same run.
# Usage: bash bench/recordsearch.sh [build folder] [records] [rounds] [search|large|sort]
# ("large": an answer without end cut at the page's million rows, its working set; then the probed
# searches of as many records, e.g. 100000, and a Stop pressed while one lists; "sort": header clicks
# on a list of as many rows, e.g. 1000000, with one and with every row picked)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
records=${2:-10000}
rounds=${3:-10}
cmake --build "$build" --target bench_recordsearch >/dev/null
source "$root/tools/wine-env.sh"
wine_env_start "$build" "$(build_source "$build")"
trap 'wine_env_stop' EXIT
(cd "$build/bin" && /usr/lib/wine/wine64 bench_recordsearch.exe "$records" "$rounds" ${4:-}) | tr -d '\r'
