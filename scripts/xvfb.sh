# shellcheck shell=bash
# Sourced by run.sh, test.sh and the checks: start_xvfb starts a virtual X
# server on a free display and exports DISPLAY; stop_xvfb ends it, within
# 15 s whatever the server does.
#
# The server picks its display itself (-displayfd) and writes the number
# once it accepts connections: two servers started at the same moment, or
# one in a chroot that shares the machine's abstract X sockets, can never
# take the same display.
# -noreset keeps the server from refusing a connection that comes right
# after the last client has left.

start_xvfb() {
  local number_file
  number_file=$(mktemp "${TMPDIR:-/tmp}/xvfb-display.XXXXXX") || return 1
  Xvfb -displayfd 3 -screen 0 2560x1600x24 -noreset -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
  XVFB_PID=$!
  local tries=0 display=
  # Up to 10 s for the server to say which display it took.
  until display=$(head -n 1 "$number_file") && [[ "$display" =~ ^[0-9]+$ ]] &&
      [ "$(wc -l <"$number_file")" -ge 1 ]; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ] || ! kill -0 "$XVFB_PID" 2>/dev/null; then
      rm -f "$number_file"
      echo "The virtual X server did not start." >&2
      return 1
    fi
    sleep 0.1
  done
  rm -f "$number_file"
  export DISPLAY=":${display}"
  if ! timeout 5 xdpyinfo >/dev/null 2>&1; then
    echo "The virtual X server on ${DISPLAY} does not answer." >&2
    return 1
  fi
}

# Ends the server: 10 s for it to leave on TERM, then KILL, which it
# cannot refuse; the wait that reaps it comes only once it has ended.
stop_xvfb() {
  [ -n "${XVFB_PID:-}" ] || return 0
  kill "$XVFB_PID" 2>/dev/null || true
  local tries=0 stat
  # An ended server that is not yet reaped is a zombie ("Z"), which still
  # answers kill -0.
  while stat=$(cat "/proc/$XVFB_PID/stat" 2>/dev/null) && stat=${stat##*) } && [ "${stat%% *}" != Z ]; do
    tries=$((tries + 1))
    [ $tries -ne 100 ] || kill -KILL "$XVFB_PID" 2>/dev/null || true
    if [ $tries -gt 150 ]; then
      echo "The virtual X server (process $XVFB_PID) did not end, even on KILL." >&2
      XVFB_PID=
      return 1
    fi
    sleep 0.1
  done
  wait "$XVFB_PID" 2>/dev/null || true
  XVFB_PID=
}
