# shellcheck shell=bash
# Sourced by scripts/check-wayland.sh: start_sway starts a headless Wayland
# compositor (sway) and exports WAYLAND_DISPLAY, SWAYSOCK and
# XDG_RUNTIME_DIR for its clients, with DISPLAY unset; stop_sway ends it
# and removes its folder. The counterpart of scripts/xvfb.sh.
#
# sway refuses to run as root, so as root it runs as an unprivileged
# account: nobody, or a system account made for it where there is no
# nobody. Root can still use its sockets. Its runtime folder is private
# (0700, owned by that account) and fresh for every start; the config asks
# for no X server (xwayland), an output large enough for the tests' largest
# windows, and floating windows of any size, since a test sets the size.

SWAY_PID=
SWAY_DIR=
# The account made when there is no nobody.
SWAY_SYSTEM_USER=lorenz-wayland

# Prints "UID GID" of the account sway runs as.
sway_account() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "$(id -u) $(id -g)"
    return 0
  fi
  local user
  for user in nobody "$SWAY_SYSTEM_USER"; do
    if id -u "$user" >/dev/null 2>&1; then
      echo "$(id -u "$user") $(id -g "$user")"
      return 0
    fi
  done
  timeout 30 useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
    --user-group "$SWAY_SYSTEM_USER" >/dev/null || return 1
  echo "$(id -u "$SWAY_SYSTEM_USER") $(id -g "$SWAY_SYSTEM_USER")"
}

start_sway() {
  local account uid gid runtime
  account=$(sway_account) || { echo "No unprivileged account to run the compositor as." >&2; return 1; }
  read -r uid gid <<<"$account"
  SWAY_DIR=$(mktemp -d "${TMPDIR:-/tmp}/lorenz-sway.XXXXXX") || return 1
  chmod 755 "$SWAY_DIR"
  runtime=$SWAY_DIR/runtime
  mkdir -m 700 "$runtime" && chown "$uid:$gid" "$runtime" || return 1
  cat >"$SWAY_DIR/config" <<'EOF'
xwayland disable
output HEADLESS-1 mode --custom 2560x1600
floating_minimum_size 1 x 1
floating_maximum_size -1 x -1
default_border none
default_floating_border none
for_window [app_id=".*"] floating enable
EOF
  chmod 644 "$SWAY_DIR/config"

  local start=(sway -c "$SWAY_DIR/config")
  [ "$(id -u)" -eq 0 ] && start=(setpriv --reuid="$uid" --regid="$gid" --clear-groups "${start[@]}")
  # A clean environment: nothing of the caller's display reaches sway. Both
  # setpriv and env replace themselves, so $! is sway's own PID.
  env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 "${start[@]}" >"$SWAY_DIR/sway.log" 2>&1 &
  SWAY_PID=$!

  # Up to 10 s for both sockets to appear and sway to answer.
  local tries=0 display='' ipc=
  until [ -n "$display" ] && [ -n "$ipc" ] &&
      SWAYSOCK=$ipc timeout 5 swaymsg -t get_version >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ] || ! kill -0 "$SWAY_PID" 2>/dev/null; then
      echo "The Wayland compositor did not start; its log:" >&2
      tail -n 20 "$SWAY_DIR/sway.log" >&2
      return 1
    fi
    sleep 0.1
    display=$(find "$runtime" -maxdepth 1 -type s -name 'wayland-*' -printf '%f\n' | head -n 1)
    ipc=$(find "$runtime" -maxdepth 1 -type s -name 'sway-ipc.*.sock' | head -n 1)
  done
  unset DISPLAY
  export XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=$display SWAYSOCK=$ipc
  local size
  size=$(timeout 5 swaymsg -t get_outputs | jq -r '.[0].rect | "\(.width)x\(.height)"')
  if [ "$size" != 2560x1600 ]; then
    echo "The compositor's output is '$size', not 2560x1600." >&2
    return 1
  fi
}

# Ends every client still running in this compositor's runtime folder
# (their environment names it, and it is fresh for every start): a test
# killed on its time limit can leave a held key's wtype or the long-lived
# virtual keyboard behind, each bounded only by its own limit.
stop_sway_clients() {
  local runtime=$SWAY_DIR/runtime environ pid
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    [ "$pid" = "$$" ] || [ "$pid" = "$BASHPID" ] || [ "$pid" = "$SWAY_PID" ] && continue
    grep -qzx "XDG_RUNTIME_DIR=$runtime" "$environ" 2>/dev/null && kill "$pid" 2>/dev/null
  done
  return 0
}

stop_sway() {
  [ -n "$SWAY_DIR" ] && stop_sway_clients
  if [ -n "$SWAY_PID" ]; then
    kill "$SWAY_PID" 2>/dev/null || true
    local tries=0
    while kill -0 "$SWAY_PID" 2>/dev/null && [ $tries -lt 50 ]; do
      tries=$((tries + 1))
      sleep 0.1
    done
    kill -KILL "$SWAY_PID" 2>/dev/null || true
    wait "$SWAY_PID" 2>/dev/null || true
    SWAY_PID=
  fi
  if [ -n "$SWAY_DIR" ]; then
    rm -rf "$SWAY_DIR"
    SWAY_DIR=
  fi
}
