# Sourced by the scripts that run Windows programs: one private Wine prefix per build folder,
# one wineserver kept alive for the run (programs then start in well under a second), and one
# Xvfb for the programs that open windows.

wine_env_start() {
  local build=$1
  export VEXRA_WINEPREFIX="$build/wineprefix"
  export WINEPREFIX="$VEXRA_WINEPREFIX"
  export WINEDEBUG=-all
  # No menu entries or file associations on the host.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  # A home of the build's own: the prefix links the user's Documents, Desktop and the like to folders
  # of the home, and what Wine, the display's libraries or a started program keep there stays inside
  # the build folder.
  export HOME="$build/home"
  unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
  mkdir -p "$HOME"
  # The display first: Wine's desktop process, started by wineboot below, picks the graphics
  # driver for every later program of the prefix; without a display it picks none.
  if [ -z "${DISPLAY:-}" ] || [ -n "${VEXRA_OWN_XVFB:-}" ]; then
    local n=90
    while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
    # shellcheck disable=SC2086
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp ${VEXRA_XVFB_OPTIONS:-} >/dev/null 2>&1 &
    VEXRA_XVFB_PID=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  fi
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
  fi
  /usr/lib/wine/wineserver -p >/dev/null 2>&1 || true
  # Start Wine's own services now, with no output attached: a service started by the first test
  # program inherits that program's output pipe, and CTest would wait for the pipe to close forever.
  /usr/lib/wine/wine64 wineboot >/dev/null 2>&1 </dev/null || true
  # A crashing program must end, not wait in Wine's debugger: point the debugger at nothing.
  /usr/lib/wine/wine64 reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d vexra-no-debugger /f >/dev/null 2>&1 </dev/null || true
  # No window manager runs on Xvfb: Wine would wait 2 s for one whenever a captioned window hides.
  /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 </dev/null || true
  vaultkeep_seed
}

# The recording-disk manager's settings of the prefix's user (tapedeck initialises it with the folder
# "\vexra\"): recordings go to C: only. Without a DISK_ key the manager would enable every drive, Wine's
# Z: (the host's root) and any letter a test links for a while among them.
vaultkeep_seed() {
  local folder letter
  folder="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/vexra/vaultkeep"
  mkdir -p "$folder" || return 0
  {
    printf '[DISKCONFIG]\r\nDISK_C=1\r\nDISKTYPE_C=0\r\n'
    for letter in D E F G H I J K L M N O P Q R S T U V W X Y Z; do
      printf 'DISK_%s=0\r\n' "$letter"
    done
  } >"$folder/vaultkeep.ini"
}

wine_env_stop() {
  /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  if [ -n "${VEXRA_XVFB_PID:-}" ]; then
    kill "$VEXRA_XVFB_PID" 2>/dev/null || true
    wait "$VEXRA_XVFB_PID" 2>/dev/null || true
  fi
}
