#!/usr/bin/env bash
# Decode throughput of the committed clips (CIF and D1) through framecodec + reelforge under Wine,
# beside Debian's native ffmpeg decoding the same clips on this machine (one thread, as a play handle
# has), so the ratio shows what Wine and our plumbing cost.
# Usage: bash bench/decode-throughput.sh [build folder]   (native ffmpeg: apt-get install ffmpeg)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
repeats=20
cmake --build "$build" --target bench_decode >/dev/null
source "$root/tools/wine-env.sh"
wine_env_start "$build"
work=$(mktemp -d)
trap 'wine_env_stop; rm -rf "$work"' EXIT
for clip in pattern-cif pattern-d1; do
  # The clip repeated: raw Annex B joins cleanly, and every copy starts with a key frame.
  file=$work/$clip.h264
  for _ in $(seq $repeats); do cat "$root/tests/data/$clip.h264"; done >"$file"
  ours=$(cd "$build/bin" && /usr/lib/wine/wine64 bench_decode.exe "Z:${file//\//\\}" 1)
  native="(ffmpeg not installed)"
  if command -v ffmpeg >/dev/null; then
    out=$(ffmpeg -hide_banner -benchmark -threads 1 -i "$file" -f null - 2>&1 | tr '\r' '\n')
    count=$(grep -o 'frame= *[0-9]*' <<<"$out" | tail -n1 | tr -dc '0-9')
    rtime=$(sed -n 's/.*rtime=\([0-9.]*\)s.*/\1/p' <<<"$out")
    native=$(awk -v n="$count" -v t="$rtime" 'BEGIN { printf "%d pictures in %.3f s: %.1f pictures/s", n, t, n/t }')
  fi
  printf '%-12s reelforge under Wine:    %s\n%-12s native ffmpeg, 1 thread: %s\n' "$clip" "$ours" "" "$native"
done
