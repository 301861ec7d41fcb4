# Sourced by the scripts that run Windows programs: one private Wine prefix per build folder,
# one wineserver kept alive for the run (programs then start in well under a second), and one
# Xvfb for the programs that open windows.

# The drive letters the prefix has besides C: (its own drive_c). Programs run from the build folder's
# drive, so the client's folders at the root of its program drive ("V:\GPS_DOWNLOAD\...") lie inside
# the build folder; the test run also reads the checkout it was built from through a drive of its own
# (tests name their data as S:/tests/data/...). No drive reaches the host's root: Wine's usual Z: is
# never made. cmake/vexra.cmake names the same letters.
export VEXRA_BUILD_DRIVE=v:
export VEXRA_SOURCE_DRIVE=s:

# wine_env_start BUILD [SOURCE]: SOURCE is the checkout BUILD was made from, for the programs that read
# it (tests and benchmarks); the client's run leaves it out and reaches nothing but the build folder.
wine_env_start() {
  local build=$1 source=${2:-}
  export VEXRA_WINEPREFIX="$build/wineprefix"
  export WINEPREFIX="$VEXRA_WINEPREFIX"
  export WINEDEBUG=-all
  # No menu entries or file associations on the host.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  # A home of the build's own: the prefix links the user's Documents, Desktop and the like to folders
  # of the home, and what Wine, the display's libraries or a started program keep there stays inside
  # the build folder. Mesa (Wine's OpenGL, loaded for DirectDraw) takes its shader cache from the
  # account's password entry, whatever HOME says, unless the cache folder is named.
  export HOME="$build/home"
  export XDG_CACHE_HOME="$HOME/.cache" XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
  export XDG_STATE_HOME="$HOME/.local/state" MESA_SHADER_CACHE_DIR="$HOME/.cache/mesa_shader_cache"
  # Mesa makes its cache's own folder only, not the folders above it.
  mkdir -p "$HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME"
  # Host programs that Windows programs start by a bare name (the tests' browser stand-in): Wine cuts
  # its browser list at commas, so no path to the build folder can stand there.
  export PATH="$build/hostbin:$PATH"
  wine_env_drives "$build" "$source"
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

# The checkout a build folder was configured from.
build_source() { sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$1/CMakeCache.txt" 2>/dev/null; }

# The prefix's dosdevices hold C:, the build folder's drive and, when given, the checkout's; any other
# letter (Wine's Z: to the host's root, a test's drive left by a crash) goes. Made before the prefix
# itself: Wine adds C: and Z: only when it makes the dosdevices folder.
wine_env_drives() {
  local build=$1 source=$2 devices="$WINEPREFIX/dosdevices" link
  mkdir -p "$devices" "$WINEPREFIX/drive_c"
  for link in "$devices"/?:; do
    [ -L "$link" ] || [ -e "$link" ] || continue
    case "${link##*/}" in c:) ;; *) rm -f "$link" ;; esac
  done
  ln -sfn ../drive_c "$devices/c:"
  ln -sfn "$build" "$devices/$VEXRA_BUILD_DRIVE"
  if [ -n "$source" ]; then ln -sfn "$source" "$devices/$VEXRA_SOURCE_DRIVE"; fi
}

# The recording-disk manager's settings of the prefix's user (tapedeck initialises it with the folder
# "\vexra\"): recordings go to one drive, C: unless a letter is given. Without a DISK_ key the manager
# would enable every drive, the build's and checkout's drives and any letter a test links for a while
# among them.
vaultkeep_seed() {
  local only folder letter
  only=$(echo "${1:-c}" | tr 'a-z' 'A-Z' | cut -c1)
  folder="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/vexra/vaultkeep"
  mkdir -p "$folder" || return 0
  {
    printf '[DISKCONFIG]\r\nDISK_%s=1\r\nDISKTYPE_%s=0\r\n' "$only" "$only"
    for letter in C D E F G H I J K L M N O P Q R S T U V W X Y Z; do
      [ "$letter" = "$only" ] || printf 'DISK_%s=0\r\n' "$letter"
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

# What the host's root and the user's home hold, three levels deep, one path a line: a run that made
# a folder inside one that was already there shows too. Left out: the system's own changing places,
# and the folders given or listed in VEXRA_OUTSIDE_SKIP (the checkout and its build). VEXRA_HOST_HOME
# names the home when HOME has been moved into the build folder.
outside_listing() {
  local home=${VEXRA_HOST_HOME:-$HOME} skip=() path
  local -a given=("$@")
  [ -z "${VEXRA_OUTSIDE_SKIP:-}" ] || mapfile -t -O "${#given[@]}" given <<<"$VEXRA_OUTSIDE_SKIP"
  for path in /proc /sys /dev /run /tmp /var "${given[@]}"; do skip+=(-path "$path" -o); done
  {
    find / -xdev -maxdepth 3 \( "${skip[@]}" -path "$home" \) -prune -o -print 2>/dev/null
    find "$home" -xdev -maxdepth 3 \( "${skip[@]}" -false \) -prune -o -print 2>/dev/null
  } | LC_ALL=C sort -u
}
