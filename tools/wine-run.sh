#!/usr/bin/env bash
# Runs one Windows program under Wine with the build tree's private prefix.
# The prefix lives beside the build (VEXRA_WINEPREFIX, else ./wineprefix of the current folder).
# With VEXRA_SOUND=1 the program gets a sound device of its own (tools/pulse-env.sh).
set -u
export WINEPREFIX="${VEXRA_WINEPREFIX:-$PWD/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}"
if [ "${VEXRA_SOUND:-0}" != 1 ]; then
  # No sound device: a PulseAudio left in the environment must not be reached by accident.
  unset PULSE_SERVER
  exec /usr/lib/wine/wine64 "$@"
fi
# Sound keeps deadlines of a few milliseconds: on a machine busy with other work, a sound program at
# the usual priority and its server go silent for whole blocks. As a desktop's sound server does, they
# run ahead of ordinary work (only root may raise it; elsewhere they keep the usual priority).
renice -n -10 -p $$ >/dev/null 2>&1 || true
# Wine's exception trace, so that a sound program that crashes in the sound stack says where
# (tools/wine-test.sh keeps it only from a program that failed).
case ",${WINEDEBUG:-}," in
  *seh*) ;;
  *) export WINEDEBUG="${WINEDEBUG:+$WINEDEBUG,}+seh" ;;
esac
source "$(dirname "$0")/pulse-env.sh"
pulse_env_start || { echo "wine-run.sh: no private PulseAudio could be started" >&2; exit 1; }
trap pulse_env_stop EXIT
# A stop of this script (kill, timeout) is passed on to the program, and its sound server goes only
# after the program has ended: a program left running without it goes on in the Wine session of the
# next runs (and its sound library asserts when the server vanishes).
/usr/lib/wine/wine64 "$@" &
program=$!
trap 'kill -TERM "$program" 2>/dev/null' TERM INT HUP
status=0
wait "$program" || status=$?
while kill -0 "$program" 2>/dev/null; do
  wait "$program" || status=$?
done
exit "$status"
