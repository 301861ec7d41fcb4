#!/usr/bin/env bash
# Cross-builds FFmpeg's H.264 decoder (libavcodec, libswscale, libavutil; static) for mingw-w64 from
# Debian's source package into a cache outside the checkout. The install prefix is keyed by the
# package version, so a second run with the same version does nothing.
# Run as root (setup.sh does); needs deb-src entries, nasm and the mingw toolchain.
set -euo pipefail

cache_root=${VEXRA_DEPS_CACHE:-/var/cache/vexra-deps}
version=$(apt-cache showsrc ffmpeg 2>/dev/null | sed -n 's/^Version: //p' | head -n1)
if [ -z "$version" ]; then
  echo "ffmpeg.sh: no ffmpeg source package known to apt (deb-src missing?)" >&2
  exit 1
fi
# Strip the epoch so the version can be a folder name.
upstream=${version#*:}
work=$cache_root/ffmpeg-$upstream
prefix=$work/prefix
stamp=$prefix/.built

if [ -f "$stamp" ]; then
  echo "ffmpeg.sh: ffmpeg $upstream already built in $prefix"
  exit 0
fi

# FFmpeg's configure tries the build machine's own C compiler as well.
if ! command -v gcc >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends gcc >/dev/null
fi

mkdir -p "$work"
# Two setup runs at once (two checkouts) must not build into one folder together.
exec 9>"$work/.lock"
flock 9
if [ -f "$stamp" ]; then
  echo "ffmpeg.sh: ffmpeg $upstream already built in $prefix"
  exit 0
fi
cd "$work"
if [ ! -d src ]; then
  rm -rf fetch && mkdir fetch
  (cd fetch && apt-get source -qq --download-only "ffmpeg=$version" >/dev/null && \
     dpkg-source -x --no-check ffmpeg_*.dsc src >/dev/null)
  mv fetch/src src
  rm -rf fetch
fi

rm -rf build && mkdir build
cd build
../src/configure \
  --prefix="$prefix" \
  --target-os=mingw32 --arch=x86_64 --cross-prefix=x86_64-w64-mingw32- --enable-cross-compile \
  --cc=x86_64-w64-mingw32-gcc-posix --cxx=x86_64-w64-mingw32-g++-posix \
  --disable-everything --disable-programs --disable-doc --disable-network --disable-autodetect \
  --enable-decoder=h264 --enable-parser=h264 --enable-swscale \
  --enable-static --disable-shared --enable-x86asm \
  > "$work/configure.log" 2>&1 || { tail -n 30 "$work/configure.log" >&2; exit 1; }
make -j"$(nproc)" > "$work/make.log" 2>&1 || { tail -n 40 "$work/make.log" >&2; exit 1; }
make install > "$work/install.log" 2>&1
cd "$work"
rm -rf build
touch "$stamp"
echo "ffmpeg.sh: ffmpeg $upstream built into $prefix"
