# Sourced by the scripts that run Windows programs: one private Wine prefix per build folder, one
# Wine session for the whole run (a wineserver that stays, and Wine's services started once), and one
# Xvfb for the programs that open windows. Two runs on one machine never share a display, a prefix or
# a sound server (tools/pulse-env.sh).

# The drive letters the prefix has besides C: (its own drive_c). Programs run from the build folder's
# drive, so the client's folders at the root of its program drive ("V:\GPS_DOWNLOAD\...") lie inside
# the build folder; the test run also reads the checkout it was built from through a drive of its own
# (tests name their data as S:/tests/data/...). No drive reaches the host's root: Wine's usual Z: is
# never made. cmake/vexra.cmake names the same letters.
export VEXRA_BUILD_DRIVE=v:
export VEXRA_SOURCE_DRIVE=s:

# The server itself, not Debian's /usr/lib/wine/wineserver: that is a wrapper that adds -p0, a server
# that quits as soon as no program of the prefix runs, and every restart would start Wine's services
# again inside whichever program came next (in its process group, so a test killed at its bound would
# take them along).
VEXRA_WINESERVER=/usr/lib/wine/wineserver64
[ -x "$VEXRA_WINESERVER" ] || VEXRA_WINESERVER=$(command -v wineserver || echo wineserver)
# Seconds the display and the sound server may take to come up: a loaded machine (two suites and
# busy processes beside them) starts them in far more than the usual tenth of a second.
VEXRA_START_BOUND=${VEXRA_START_BOUND:-120}

# wine_env_start BUILD [SOURCE]: SOURCE is the checkout BUILD was made from, for the programs that read
# it (tests and benchmarks); the client's run leaves it out and reaches nothing but the build folder.
# Fails, saying why, when the display or the Wine session cannot be started; what it started by then
# is stopped again.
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
  wine_env_display || { wine_env_stop; return 1; }
  wine_env_session || { wine_env_stop; return 1; }
  # A crashing program must end, not wait in Wine's debugger: point the debugger at nothing.
  wine_env_quiet reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d vexra-no-debugger /f
  # No window manager runs on Xvfb: Wine would wait 2 s for one whenever a captioned window hides.
  wine_env_quiet reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
  vaultkeep_seed
}

# A Wine program of the session's own set-up: in a session of its own, so that what it starts (Wine's
# services) belongs to no test's process group, and with no output attached, so that no service holds
# a caller's output pipe open (CTest would wait for it to close forever).
wine_env_quiet() { setsid -w /usr/lib/wine/wine64 "$@" </dev/null >/dev/null 2>&1; }

# A private Xvfb unless a display is given (VEXRA_OWN_XVFB=1 asks for one anyway). Xvfb picks a free
# display number itself (-displayfd) and writes it once it takes connections, so no number is guessed
# and no two runs share a display.
wine_env_display() {
  [ -z "${DISPLAY:-}" ] || [ -n "${VEXRA_OWN_XVFB:-}" ] || return 0
  local ready="$HOME/.xvfb-display" log="$HOME/.xvfb.log" number= waited=0
  rm -f "$ready"
  # shellcheck disable=SC2086
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp ${VEXRA_XVFB_OPTIONS:-} 3>"$ready" >"$log" 2>&1 </dev/null &
  VEXRA_XVFB_PID=$!
  # A whole line: the number and its newline, written at once when the server is ready.
  until read -r number 2>/dev/null <"$ready" && [ -n "$number" ]; do
    if ! kill -0 "$VEXRA_XVFB_PID" 2>/dev/null; then
      echo "wine-env.sh: Xvfb ended at its start:" >&2
      tail -n 20 "$log" >&2
      return 1
    fi
    if [ "$waited" -ge $((VEXRA_START_BOUND * 10)) ]; then
      echo "wine-env.sh: Xvfb took no connections within $VEXRA_START_BOUND s" >&2
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  export DISPLAY=":$number"
}

# The prefix's wineserver, persistent until wine_env_stop ends it, started before any program of the
# prefix runs; then wineboot makes or updates the prefix and starts Wine's services, once for the run.
wine_env_session() {
  local log="$HOME/.wineserver.log" status=0 me=$BASHPID
  # While another run of this build folder still runs, its session stays and this run stops here.
  if wine_env_other_owner; then
    echo "wine-env.sh: another run (process $(cut -d' ' -f1 "$WINEPREFIX/.vexra-session")) uses the Wine" \
      "prefix $WINEPREFIX; this one stops" >&2
    return 1
  fi
  # Our servers no longer quit by themselves: one still running here was left by a run that did not
  # end cleanly. It goes, with whatever still runs in it.
  if "$VEXRA_WINESERVER" -k >/dev/null 2>&1; then
    echo "wine-env.sh: a Wine session left by an earlier run in $WINEPREFIX: ended" >&2
    "$VEXRA_WINESERVER" -w >/dev/null 2>&1 || true
  fi
  echo "$me $(wine_env_started "$me")" >"$WINEPREFIX/.vexra-session"
  # -p: persistent until killed. The server forks into a session of its own and returns once it
  # serves; 2 would mean another server holds the prefix.
  "$VEXRA_WINESERVER" -p </dev/null >"$log" 2>&1 || status=$?
  if [ "$status" != 0 ]; then
    echo "wine-env.sh: the Wine server of $WINEPREFIX did not start (wineserver -p: status $status$([ "$status" != 2 ] || echo ", another server holds the prefix"))" >&2
    cat "$log" >&2
    return 1
  fi
  # A new prefix is made (-i); in a made one wineboot starts Wine's services. The registry files
  # tell a made prefix: the server writes them when it ends, at the latest.
  if [ -f "$WINEPREFIX/system.reg" ]; then
    wine_env_quiet wineboot || true
    return 0
  fi
  status=0
  wine_env_quiet wineboot -i || status=$?
  if [ "$status" != 0 ] || [ ! -d "$WINEPREFIX/drive_c/windows/system32" ]; then
    echo "wine-env.sh: wineboot did not make the prefix $WINEPREFIX (status $status)" >&2
    return 1
  fi
}

# A process's start time (in clock ticks since boot), empty when it has gone.
wine_env_started() { awk '{ sub(/.*\) /, ""); print $20 }' "/proc/$1/stat" 2>/dev/null; }

# Whether the prefix's session belongs to another shell that still runs: the owner's process and its
# start time are kept in the prefix (a pid alone may have been reused).
wine_env_other_owner() {
  local pid= started=
  read -r pid started 2>/dev/null <"$WINEPREFIX/.vexra-session" || return 1
  [ -n "$pid" ] && [ -n "$started" ] && [ "$pid" != "$BASHPID" ] &&
    [ "$(wine_env_started "$pid")" = "$started" ]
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
  # Another run's session (this one found it and stopped) is left to that run.
  if [ -n "${WINEPREFIX:-}" ] && ! wine_env_other_owner; then
    "$VEXRA_WINESERVER" -k >/dev/null 2>&1 || true
    "$VEXRA_WINESERVER" -w >/dev/null 2>&1 || true
    rm -f "$WINEPREFIX/.vexra-session"
  fi
  if [ -n "${VEXRA_XVFB_PID:-}" ]; then
    kill "$VEXRA_XVFB_PID" 2>/dev/null || true
    wait "$VEXRA_XVFB_PID" 2>/dev/null || true
    VEXRA_XVFB_PID=
    unset DISPLAY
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
