# Sourced: a private headless PulseAudio whose default sink is a null sink and whose default source is
# that sink's monitor, so what a program plays through waveOut can be recorded back through waveIn.
# The loopback into a second null sink keeps the monitor read at low latency; without it the null
# sink renders about 2 s ahead and a new recorder misses the first second.

pulse_env_start() {
  command -v pulseaudio >/dev/null || return 1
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
  local i
  for i in $(seq 100); do
    [ -S "$VEXRA_PULSE_DIR/native" ] && break
    kill -0 "$VEXRA_PULSE_PID" 2>/dev/null || return 1
    sleep 0.05
  done
  [ -S "$VEXRA_PULSE_DIR/native" ] || return 1
  export PULSE_SERVER="unix:$VEXRA_PULSE_DIR/native"
}

pulse_env_stop() {
  if [ -n "${VEXRA_PULSE_PID:-}" ]; then
    kill "$VEXRA_PULSE_PID" 2>/dev/null || true
    wait "$VEXRA_PULSE_PID" 2>/dev/null || true
  fi
  [ -n "${VEXRA_PULSE_DIR:-}" ] && rm -rf "$VEXRA_PULSE_DIR"
  unset PULSE_SERVER
}
