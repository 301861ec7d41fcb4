# Sourced by the benchmark scripts: one figure of the run on the line bench/run-all.sh gathers, the
# same line the benchmark programs print (bench/support/benchutil.h's PrintFigure).
# bench_figure BENCH WHAT UNIT GOAL VALUE...   GOAL: "< N", ">= N" or "-"; a value "short" says the
# work of that run came out short, and the row misses whatever its figures.
bench_figure() {
  local bench=$1 what=$2 unit=$3 goal=$4
  shift 4
  printf '%s\n' "$@" | awk -v bench="$bench" -v what="$what" -v unit="$unit" -v goal="$goal" '
    $1 == "short" { short = 1; next }
    $1 ~ /^-?[0-9.]+$/ { v[n++] = $1 + 0 }
    END {
      if (n == 0) { printf "figure: %s | %s | %s | %s | - | - | - | not measured\n", bench, what, unit, goal; exit }
      for (i = 0; i < n; i++) for (j = i + 1; j < n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
      median = n % 2 ? v[int(n / 2)] : (v[n / 2 - 1] + v[n / 2]) / 2
      split(goal, g, " ")
      verdict = "-"
      if (g[1] == "<") verdict = median < g[2] ? "pass" : "miss"
      if (g[1] == ">=") verdict = median >= g[2] ? "pass" : "miss"
      if (short) verdict = "miss (work short)"
      printf "figure: %s | %s | %s | %s | %.2f | %.2f | %.2f | %s\n", bench, what, unit, goal, v[0], median, v[n - 1], verdict
    }'
}
