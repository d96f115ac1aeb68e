# Sourced by run.sh and test.sh: start_xvfb starts a virtual X server on a
# free display and exports DISPLAY; stop_xvfb ends it.
# -noreset keeps the server from refusing a connection that comes right
# after the last client has left.

start_xvfb() {
  local display=99
  while [ -e "/tmp/.X${display}-lock" ] || [ -e "/tmp/.X11-unix/X${display}" ]; do
    display=$((display + 1))
  done
  Xvfb ":${display}" -screen 0 2560x1600x24 -noreset -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":${display}"
  local tries=0
  until timeout 5 xdpyinfo >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ] || ! kill -0 "$XVFB_PID" 2>/dev/null; then
      echo "The virtual X server did not start on ${DISPLAY}." >&2
      return 1
    fi
    sleep 0.1
  done
}

stop_xvfb() {
  if [ -n "${XVFB_PID:-}" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
  fi
}
