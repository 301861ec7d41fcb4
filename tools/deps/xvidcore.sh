#!/usr/bin/env bash
# Cross-builds xvidcore (static, C code only: pixelcast uses its YV12 to RGB24 conversion) for
# mingw-w64 from Debian's source package into a cache outside the checkout. The install prefix is
# keyed by the package version, so a second run with the same version does nothing.
# First it takes xvidcore's public header alone from Debian's development package (header/xvid.h):
# the tests build pixelcast's xvidcore branch against it even where the library cannot be built.
# Run as root (setup.sh does); needs deb-src entries and the mingw toolchain.
# When the source cannot be fetched or built it says so and exits 0: pixelcast then builds its own
# conversion (same coefficients; CMake says which one it took) and the rest of the setup goes on.
set -euo pipefail

cache_root=${VEXRA_DEPS_CACHE:-/var/cache/vexra-deps}
version=$(apt-cache showsrc xvidcore 2>/dev/null | sed -n 's/^Version: //p' | head -n1)
if [ -z "$version" ]; then
  echo "xvidcore.sh: no xvidcore source package known to apt (deb-src missing?); skipped" >&2
  exit 0
fi
# Strip the epoch so the version can be a folder name.
upstream=${version#*:}
work=$cache_root/xvidcore-$upstream
prefix=$work/prefix
stamp=$prefix/.built

header=$work/header

if [ -f "$stamp" ] && [ -f "$header/xvid.h" ]; then
  echo "xvidcore.sh: xvidcore $upstream already built in $prefix"
  exit 0
fi

mkdir -p "$work"
# Two setup runs at once (two checkouts) must not build into one folder together.
exec 9>"$work/.lock"
flock 9
if [ ! -f "$header/xvid.h" ]; then
  rm -rf "$work/deb" && mkdir "$work/deb"
  if (cd "$work/deb" && apt-get download -qq "libxvidcore-dev=$version" >/dev/null 2>&1 && \
        dpkg -x libxvidcore-dev_*.deb x) && [ -f "$work/deb/x/usr/include/xvid.h" ]; then
    mkdir -p "$header"
    cp "$work/deb/x/usr/include/xvid.h" "$header/xvid.h"
    echo "xvidcore.sh: xvidcore $upstream header in $header"
  else
    echo "xvidcore.sh: the libxvidcore-dev $upstream package could not be fetched; no header" >&2
  fi
  rm -rf "$work/deb"
fi
if [ -f "$stamp" ]; then
  echo "xvidcore.sh: xvidcore $upstream already built in $prefix"
  exit 0
fi
cd "$work"
if [ ! -d src ]; then
  rm -rf fetch && mkdir fetch
  if ! (cd fetch && apt-get source -qq --download-only "xvidcore=$version" >/dev/null 2>&1 && \
          dpkg-source -x --no-check xvidcore_*.dsc src >/dev/null); then
    rm -rf fetch
    echo "xvidcore.sh: the xvidcore $upstream source package could not be fetched; skipped" >&2
    exit 0
  fi
  mv fetch/src src
  rm -rf fetch
fi

failed() {
  tail -n 30 "$1" >&2
  echo "xvidcore.sh: the xvidcore $upstream build failed (see $1); skipped" >&2
  exit 0
}
rm -rf build && cp -a src build
cd build/build/generic
# Only the C routines are wanted (the "_c" conversion), so no assembler is needed.
./configure --host=x86_64-w64-mingw32 --prefix="$prefix" --disable-assembly \
  CC=x86_64-w64-mingw32-gcc-posix AR=x86_64-w64-mingw32-ar RANLIB=x86_64-w64-mingw32-ranlib \
  > "$work/configure.log" 2>&1 || failed "$work/configure.log"
make -j"$(nproc)" > "$work/make.log" 2>&1 || failed "$work/make.log"
make install > "$work/install.log" 2>&1 || failed "$work/install.log"
cd "$work"
rm -rf build
touch "$stamp"
echo "xvidcore.sh: xvidcore $upstream built into $prefix"
