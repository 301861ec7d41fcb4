#!/usr/bin/env bash
# Builds the decode bench's native reference: the same FFmpeg source that tools/deps/ffmpeg.sh
# cross-builds, configured the same way (H.264 decoder and parser, swscale, static, x86 asm on),
# but for this Linux machine, into a prefix in the build folder: the benchmarks run where only the
# build folder can be written, and the deps cache holds the source alone. A second run does nothing.
# Usage: bash bench/reelforge/native-ffmpeg.sh <build folder>. Prints the prefix on its last line.
set -euo pipefail
build=${1:?native-ffmpeg.sh: the build folder}
cache_root=${VEXRA_DEPS_CACHE:-/var/cache/vexra-deps}
src=$(ls -d "$cache_root"/ffmpeg-*/ 2>/dev/null | sort | tail -n1)
src=${src%/}
if [ -z "$src" ] || [ ! -d "$src/src" ]; then
  echo "native-ffmpeg.sh: no FFmpeg source under $cache_root (run tools/deps/ffmpeg.sh first)" >&2
  exit 1
fi
work=$build/native-ffmpeg/$(basename "$src")
mkdir -p "$work"
prefix=$work/prefix
if [ ! -f "$prefix/.built" ]; then
  exec 9>"$work/.native-lock"
  flock 9
  if [ ! -f "$prefix/.built" ]; then
    rm -rf "$work/native-build" && mkdir "$work/native-build"
    cd "$work/native-build"
    "$src/src/configure" --prefix="$prefix" \
      --disable-everything --disable-programs --disable-doc --disable-network --disable-autodetect \
      --enable-decoder=h264 --enable-parser=h264 --enable-swscale \
      --enable-static --disable-shared --enable-x86asm \
      > "$work/native-configure.log" 2>&1 || { tail -n 30 "$work/native-configure.log" >&2; exit 1; }
    make -j"${JOBS:-2}" > "$work/native-make.log" 2>&1 || { tail -n 40 "$work/native-make.log" >&2; exit 1; }
    make install > "$work/native-install.log" 2>&1
    cd "$work" && rm -rf native-build
    touch "$prefix/.built"
  fi
fi
echo "$prefix"
