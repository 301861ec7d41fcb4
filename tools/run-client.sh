#!/usr/bin/env bash
# Installs what is missing, builds what the client needs (the vexra_client target) and starts the client program vexra.exe under Wine,
# with the local fake platform beside it: its port, the server 127.0.0.1 and its user are preset,
# and its password is printed. On your display you log in yourself. Without a display the client
# runs on a private Xvfb and tools/screentour.sh takes the screenshot tour into <build>/screens: the
# login window, the main window, live video and the grid at 4, 16 and 64 windows, and then the pages
# and dialogs of the table at its end, each in a client run of its own. The fake platform stops with
# vexra.exe.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# --features N: the feature bits of Versions.ini for this run (the runs below that need other bits
# write their own); the built file is back when the script ends.
features=
if [ "${1:-}" = --features ]; then
  features=${2:?--features needs a number}
  shift 2
fi
build=${1:-$root/build}
if [ "$(id -u)" = 0 ]; then
  bash "$root/tools/setup.sh"
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${VEXRA_JOBS:-$(nproc)}" --target vexra_client

if [ ! -f "$build/bin/vexra.exe" ]; then
  echo "The build did not produce $build/bin/vexra.exe." >&2
  exit 1
fi
if [ -n "$features" ]; then
  cp "$build/bin/Versions.ini" "$build/bin/Versions.ini.built"
  printf '[VERSIONS]\r\nClient=%d\r\n' "$features" >"$build/bin/Versions.ini"
fi
restore_versions() { [ ! -f "$build/bin/Versions.ini.built" ] || mv "$build/bin/Versions.ini.built" "$build/bin/Versions.ini"; }
trap restore_versions EXIT
source "$root/tools/wine-env.sh"
source "$root/tools/clientsetup.sh"
# The private Xvfb has no compositor: the skinned dialogs' shadows (windows with an alpha channel over
# their dialogs) would show black over them. Without the Composite extension Wine cuts their
# transparent pixels away instead.
[ -n "${DISPLAY:-}" ] || export VEXRA_XVFB_OPTIONS="-extension Composite"
wine_env_start "$build"
# The fake platform stops when its standard input ends: it reads a pipe that this script holds open
# until the client has ended.
fake_pid=
stop_fake() {
  [ -n "$fake_pid" ] || return 0
  exec 3>&- || true
  for _ in $(seq 50); do kill -0 "$fake_pid" 2>/dev/null || break; sleep 0.1; done
  kill "$fake_pid" 2>/dev/null || true
  wait "$fake_pid" 2>/dev/null || true
  fake_pid=
}
trap 'stop_fake; wine_env_stop; restore_versions' EXIT
if [ -x "$build/bin/fakeplatform.exe" ]; then
  fake_in=$(mktemp -u)
  mkfifo -m 600 "$fake_in"
  fake_out=$build/fakeplatform.out
  (umask 077 && : >"$fake_out")
  # On the private Xvfb the vehicles keep their state, so that the tree's rows stay where the clicks
  # below expect them, and the logs hold the whole of today, so that the report shown has its pages
  # at any hour (a day's alarms begin in its morning).
  ticks=()
  [ -z "${VEXRA_XVFB_PID:-}" ] || ticks=(--tick-ms 0 --log-day "$(date +%F)")
  # Server switch 2 and display flag 3 offer the download server to the record search; display flag
  # 8 the talk entry of a vehicle's menu.
  (cd "$build/bin" && exec "$root/tools/wine-run.sh" fakeplatform.exe --port 6605 "${ticks[@]}" \
     --server-switches 5 --display-flags 3 \
     --log "${VEXRA_BUILD_DRIVE^^}\\fakeplatform.log" <"$fake_in" >"$fake_out" 2>&1) &
  fake_pid=$!
  exec 3>"$fake_in"
  rm -f "$fake_in"
  for _ in $(seq 150); do
    grep -q '^password: ' "$fake_out" && break
    kill -0 "$fake_pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! grep -q '^password: ' "$fake_out"; then
    echo "fakeplatform.exe did not start:" >&2
    cat "$fake_out" >&2
    exit 1
  fi
  echo "Fake platform on 127.0.0.1 port $(field port): log in as user $(field user) with password $(field password)"
  echo "(what it serves: $build/fakeplatform.log)"
fi

# config.ini in the client's data folder, seeded as the client would. The operator's files land in
# the build folder, which is the client's program drive (tools/wine-env.sh): record downloads and
# captures in the client's own folders at the drive's root, <build>/GPS_DOWNLOAD/DOWNLOAD_FILE and
# CAPTURE_IMAGE (named here too, so a config.ini of an older run follows), and recordings in the
# recording-disk manager's folder on it, <build>/vexra.
client_config() {
  local appdata data
  appdata=$(wine_do cmd /c 'echo %APPDATA%')
  data=$(wine_do winepath -u "$appdata\\vexra")
  if [ -z "$appdata" ] || [ -z "$data" ]; then
    echo "the client's data folder was not found" >&2
    return 0
  fi
  mkdir -p "$data"
  [ -f "$data/config.ini" ] || cp "$build/bin/config.ini.bak" "$data/config.ini"
  # set_ini's awk reads escapes in the value: each backslash is doubled.
  set_ini "$data/config.ini" CONFIG DOWNPATH "${VEXRA_BUILD_DRIVE^^}\\\\GPS_DOWNLOAD\\\\DOWNLOAD_FILE\\\\"
  set_ini "$data/config.ini" CONFIG IMGPATH "${VEXRA_BUILD_DRIVE^^}\\\\GPS_DOWNLOAD\\\\CAPTURE_IMAGE\\\\"
  vaultkeep_seed "$VEXRA_BUILD_DRIVE"
  config_ini=$data/config.ini
}

# config.ini gets the fake's port; the recent lists get its server and user first.
preset_login() {
  local port=$1 user=$2
  local data
  if [ -z "$config_ini" ]; then
    echo "log in with the port, server and user above" >&2
    return 0
  fi
  data=$(dirname "$config_ini")
  set_ini "$data/config.ini" CONFIG DirPort "$port"
  set_ini "$data/config.ini" LOGIN AUTO_LOGIN 0
  # Panes of 64 windows, and a full grid that neither asks nor covers the active window.
  set_ini "$data/config.ini" VIEW_WND VIEW64 1
  set_ini "$data/config.ini" CONFIG PREVIDEOCOVERTIP 0
  set_ini "$data/config.ini" CONFIG PREVIDEOCOVER 0
  # The device call goes to the fake's address service.
  if [ -n "$(field 'address service port')" ]; then
    set_ini "$data/config.ini" QOLT IP 127.0.0.1
    set_ini "$data/config.ini" QOLT PORT "$(field 'address service port')"
  fi
  wine_do reg add "$profile\\Ostrel-Pallux-IP" /v '#1' /d 127.0.0.1 /f >/dev/null
  wine_do reg add "$profile\\Ostrel-Pallux-User" /v '#1' /d "$user" /f >/dev/null
}

# The push-to-talk intercom's settings ([BKTALKBACK]) for the fake's PTT server and its account. The
# password is written in plain text; the client protects it when it reads it.
preset_intercom() {
  [ -n "$config_ini" ] && [ -n "$(field 'ptt port')" ] || return 0
  set_ini "$config_ini" BKTALKBACK IP 127.0.0.1
  set_ini "$config_ini" BKTALKBACK Port "$(field 'ptt port')"
  set_ini "$config_ini" BKTALKBACK BaudRate 115200
  set_ini "$config_ini" BKTALKBACK MSID "$(field 'ptt id')"
  set_ini "$config_ini" BKTALKBACK MSName "Cab 7"
  set_ini "$config_ini" BKTALKBACK MSPsw "$(field password)"
  set_ini "$config_ini" BKTALKBACK GroupID 9
}

# The record player stand-in, which the client finds through its uninstall entry.
player_entry='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\{6E1B42D7-3A9C-4F08-B5E2-7C41D0A9F3B6}_is1'
config_ini=
client_config
if [ -n "$fake_pid" ]; then
  preset_login "$(field port)" "$(field user)"
  preset_intercom
fi
wine_do reg add "$player_entry" /v 'Inno Setup: App Path' /d "${VEXRA_BUILD_DRIVE^^}\\bin\\recplayer" /f >/dev/null
cd "$build/bin"
if [ -z "${VEXRA_XVFB_PID:-}" ] || [ -z "$fake_pid" ]; then
  "$root/tools/wine-run.sh" vexra.exe
  exit 0
fi
# The tour reads the fake platform's console from descriptor 3, which this script holds.
"$root/tools/screentour.sh" "$build" "$config_ini" "$fake_out"
