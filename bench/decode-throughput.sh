#!/usr/bin/env bash
# Decode-and-draw throughput through framecodec + reelforge under Wine beside the native reference,
# at CIF, D1, 720p and 1080p, in one run. Both sides do the same work per picture: decode one access
# unit and convert the picture to the drawn format (32-bit BGRX, at the picture's size as no window
# shows it) with the same scaler;
# ours also hands it to the display callback through the handle's queue and thread. Both decode on
# one thread (libavcodec thread count 1) with asm on, and print what they found.
#
# The native reference (bench/reelforge/native_decode.cpp) is built for this machine against the
# same FFmpeg source and configure options as the cross-built one reelforge links
# (bench/reelforge/native-ffmpeg.sh builds it once into the build folder): same decoder code, same asm
# kernels, same compiler generation, so the ratio is what Wine and our plumbing cost. The same
# reference source is also built for Windows (bench_decode_reference.exe) and run under Wine: its
# column splits the gap into the platform's part (the Windows build under Wine, with no play
# handle) and ours (the play handle's queue, thread, bitmap and callback).
# Clips: the committed CIF and D1 test patterns; 720p and 1080p made here with Debian's ffmpeg and
# x264 by the recipe of tests/data/make-clips.sh (skipped without ffmpeg).
# Usage: bash bench/decode-throughput.sh [build folder] [runs per round] [rounds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-5}
rounds=${3:-3}
command -v g++ >/dev/null || { echo "decode-throughput.sh: the native reference needs g++ (apt-get install g++)" >&2; exit 1; }
cmake --build "$build" --target bench_decode bench_decode_reference >/dev/null
prefix=$(bash "$root/bench/reelforge/native-ffmpeg.sh" "$build" | tail -n1)
work=$(mktemp -d)
source "$root/tools/wine-env.sh"
wine_env_start "$build" "$(build_source "$build")"
trap 'wine_env_stop; rm -rf "$work"' EXIT
g++ -O2 -std=c++17 -o "$work/native_decode" "$root/bench/reelforge/native_decode.cpp" -I"$prefix/include" \
  "$prefix/lib/libavcodec.a" "$prefix/lib/libswscale.a" "$prefix/lib/libavutil.a" -lm -lpthread

cp "$root/tests/data/pattern-cif.h264" "$work/cif.h264"
cp "$root/tests/data/pattern-d1.h264" "$work/d1.h264"
sizes="cif d1"
if command -v ffmpeg >/dev/null; then
  for shape in 720p:1280x720 1080p:1920x1080; do
    ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=${shape#*:}:rate=25" -t 2 \
      -c:v libx264 -pix_fmt yuv420p -profile:v main -bf 0 \
      -x264-params keyint=25:min-keyint=25:scenecut=0:repeat-headers=1 -crf 28 -f h264 "$work/${shape%%:*}.h264"
    sizes="$sizes ${shape%%:*}"
  done
else
  echo "(no ffmpeg: 720p and 1080p skipped; apt-get install ffmpeg)"
fi

# Rounds alternate ours and native, so a burst of load from elsewhere on a shared machine falls on
# both; the figures are over every run of every round. Best runs are the least disturbed ones: on a
# busy machine read the ratio of the maxima beside the ratio of the medians.
declare -A repeats=([cif]=40 [d1]=12 [720p]=6 [1080p]=3)
stats() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { printf "%.1f %.1f %.1f", v[1], v[int((NR + 1) / 2)], v[NR] }'; }
source "$root/bench/figure.sh"
table=()
figures=()
for size in $sizes; do
  clip=$work/$size.h264
  ours_runs="" native_runs="" wine_runs=""
  for round in $(seq "$rounds"); do
    ours=$(cd "$build/bin" && /usr/lib/wine/wine64 bench_decode.exe "\\\\?\\unix${clip//\//\\}" "${repeats[$size]}" "$runs" | tr -d '\r')
    native=$("$work/native_decode" "$clip" "${repeats[$size]}" "$runs")
    reference=$(cd "$build/bin" && /usr/lib/wine/wine64 bench_decode_reference.exe "\\\\?\\unix${clip//\//\\}" "${repeats[$size]}" "$runs" | tr -d '\r')
    [ -n "${setup_printed:-}" ] || { head -n1 <<<"$ours"; head -n1 <<<"$native"; setup_printed=1; }
    ours_runs+=" $(sed -n 's/^ours runs://p' <<<"$ours")"
    native_runs+=" $(sed -n 's/^native runs://p' <<<"$native")"
    wine_runs+=" $(sed -n 's/^native runs://p' <<<"$reference")"
  done
  read -r omin omed omax <<<"$(stats <<<"$ours_runs")"
  read -r nmin nmed nmax <<<"$(stats <<<"$native_runs")"
  read -r wmin wmed wmax <<<"$(stats <<<"$wine_runs")"
  pictures=$(sed -n 's/^ours: \([0-9]*\) pictures.*/\1/p' <<<"$ours")
  figures+=("$(bench_figure decode "$size: ours under Wine" pictures/s - $ours_runs)")
  figures+=("$(bench_figure decode "$size: reference, native FFmpeg" pictures/s - $native_runs)")
  figures+=("$(bench_figure decode "$size: reference, the same build under Wine" pictures/s - $wine_runs)")
  table+=("$(awk -v s="$size" -v p="$pictures" -v omin="$omin" -v omed="$omed" -v omax="$omax" -v nmin="$nmin" \
    -v nmed="$nmed" -v nmax="$nmax" -v wmed="$wmed" -v wmax="$wmax" \
    'BEGIN { printf "| %-5s | %5d | %7.1f / %7.1f / %7.1f | %7.1f / %7.1f / %7.1f | %5.2f | %5.2f | %5.2f / %5.2f |", \
    s, p, omin, omed, omax, nmin, nmed, nmax, omed / nmed, omax / nmax, wmed / nmed, wmax / nmax }')")
done
echo "$rounds rounds x $runs runs of each side, pictures per second:"
echo "| size  | pictures per run | ours min / median / max | native min / median / max | ours / native, medians | ours / native, maxima | reference under Wine / native, medians / maxima |"
echo "|-------|------|-------------------------|---------------------------|-------|-------|---------------|"
printf '%s\n' "${table[@]}"
printf '%s\n' "${figures[@]}"
