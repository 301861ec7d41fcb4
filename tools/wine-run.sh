#!/usr/bin/env bash
# Runs one Windows program under Wine with the build tree's private prefix.
# The prefix lives beside the build (VEXRA_WINEPREFIX, else ./wineprefix of the current folder).
set -u
export WINEPREFIX="${VEXRA_WINEPREFIX:-$PWD/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
exec /usr/lib/wine/wine64 "$@"
