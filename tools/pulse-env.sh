# Sourced: a private headless PulseAudio whose default sink is a null sink and whose default source is
# that sink's monitor, so what a program plays through waveOut can be recorded back through waveIn.
# The loopback into a second null sink keeps the monitor read at low latency; without it the null
# sink renders about 2 s ahead and a new recorder misses the first second.

pulse_env_start() {
  command -v pulseaudio >/dev/null && command -v pactl >/dev/null || return 1
  VEXRA_PULSE_DIR=$(mktemp -d /tmp/vexra-pulse.XXXXXX)
  cat > "$VEXRA_PULSE_DIR/default.pa" <<PA
load-module module-null-sink sink_name=vx_sink norewinds=1
load-module module-null-sink sink_name=vx_keeper
load-module module-loopback source=vx_sink.monitor sink=vx_keeper latency_msec=20
load-module module-native-protocol-unix auth-anonymous=1 socket=$VEXRA_PULSE_DIR/native
set-default-sink vx_sink
set-default-source vx_sink.monitor
PA
  HOME="$VEXRA_PULSE_DIR" XDG_RUNTIME_DIR="$VEXRA_PULSE_DIR" PULSE_RUNTIME_PATH="$VEXRA_PULSE_DIR" \
    pulseaudio -n --daemonize=no --use-pid-file=no --exit-idle-time=-1 --disallow-exit=yes \
      -F "$VEXRA_PULSE_DIR/default.pa" >"$VEXRA_PULSE_DIR/log" 2>&1 </dev/null &
  VEXRA_PULSE_PID=$!
  # Ready when it answers on its socket with the defaults set (the socket comes with its module,
  # before the two set- lines run). A loaded machine can take many seconds; one that ended says why.
  local bound=$((${VEXRA_START_BOUND:-120} * 10)) waited=0
  until pulse_env_ready; do
    if ! kill -0 "$VEXRA_PULSE_PID" 2>/dev/null; then
      echo "pulse-env.sh: PulseAudio ended at its start:" >&2
      tail -n 20 "$VEXRA_PULSE_DIR/log" >&2
      pulse_env_stop
      return 1
    fi
    if [ "$waited" -ge "$bound" ]; then
      echo "pulse-env.sh: PulseAudio did not answer within $((bound / 10)) s:" >&2
      tail -n 20 "$VEXRA_PULSE_DIR/log" >&2
      pulse_env_stop
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  export PULSE_SERVER="unix:$VEXRA_PULSE_DIR/native"
}

# pactl keeps its own files (a cookie) in the home: it gets the server's folder as its home.
pulse_env_ready() {
  [ -S "$VEXRA_PULSE_DIR/native" ] || return 1
  HOME="$VEXRA_PULSE_DIR" XDG_RUNTIME_DIR="$VEXRA_PULSE_DIR" \
    timeout 30 pactl -s "unix:$VEXRA_PULSE_DIR/native" info 2>/dev/null |
    grep -qx 'Default Source: vx_sink.monitor'
}

pulse_env_stop() {
  if [ -n "${VEXRA_PULSE_PID:-}" ]; then
    kill "$VEXRA_PULSE_PID" 2>/dev/null || true
    wait "$VEXRA_PULSE_PID" 2>/dev/null || true
  fi
  [ -z "${VEXRA_PULSE_DIR:-}" ] || rm -rf "$VEXRA_PULSE_DIR"
  VEXRA_PULSE_PID= VEXRA_PULSE_DIR=
  unset PULSE_SERVER
}
