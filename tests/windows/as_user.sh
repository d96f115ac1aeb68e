# shellcheck shell=bash
# Sourced by the tests that run the Windows program as a user meets it
# (zip_run.sh, setup_run.sh), after scripts/wine.sh and
# scripts/program_window.sh, on the caller's virtual X server (DISPLAY).
# The PROGRAM... settings made here are read by scripts/program_window.sh,
# which the caller sources, not this file.
# shellcheck disable=SC2034

# user_wine_prefix PREFIX: a Windows of the user's own, in a wine prefix
# made anew, with nothing on WINEPATH, so that a program finds its DLLs
# beside itself as on Windows. The EXIT trap ends the program and the
# prefix's server.
user_wine_prefix() {
  wine_environment "$1"
  unset WINEPATH
  trap 'end_program; stop_wineserver' EXIT
  wine_ready || fail "the wine prefix could not be made"
}

# check_start_pose PROGRAM FOLDER LOG runs PROGRAM (the Unix path of
# lorenz-flight.exe) under wine from FOLDER, as a shortcut or a double
# click starts it. 'c' held prints the start pose, which must arrive on
# standard output with Windows' line ends (not in a file stdout.txt, where
# an SDL built with its output redirection would put it); Escape ends the
# program with status 0. Its standard output and error go to LOG.out and
# LOG.err. A failure calls fail with one line; the EXIT trap ends the
# program.
check_start_pose() {
  local program=$1 folder=$2 log=$3
  local app
  app=$(dirname "$program")
  PROGRAM=$program
  PROGRAM_WINE_PREFIX=$WINEPREFIX
  PROGRAM_WINE_DLLS=
  PROGRAM_STDOUT=$log.out
  PROGRAM_STDERR=$log.err
  cd "$folder" || fail "cannot enter $folder"
  start_program
  cd - >/dev/null || fail "cannot leave $folder"
  find_window 60
  wait_first_statistics 120
  focus_window
  ws_keys_down c || fail "the key c could not be pressed"
  start_work_bound 60
  while [ "$(wc -l <"$PROGRAM_STDOUT")" -lt 4 ]; do
    if [ -e "$app/stdout.txt" ]; then
      ws_keys_up c
      fail "standard output went to a file stdout.txt"
    fi
    if ! within_work_bound || ! program_running; then
      ws_keys_up c
      fail "no pose on standard output after pressing 'c' $WORK_BOUND_REASON"
    fi
    sleep 0.05
  done
  ws_keys_up c || fail "the key c could not be released"
  escape_and_wait 60
  [ ! -e "$app/stdout.txt" ] && [ ! -e "$app/stderr.txt" ] || fail "the program wrote stdout.txt or stderr.txt"

  # The start pose as the program writes it, each line ended by "\r\n".
  local expected actual
  expected=$(printf 'vector:\r\n[1,\t1,\t1]\r\nquaternion:\r\n[0.297366,\t0.25144,\t0.208243,\t0.89721]\r\n' | od -c)
  actual=$(head -n 4 "$PROGRAM_STDOUT" | od -c)
  [ "$actual" = "$expected" ] || fail "the first pose on standard output is not the start pose with Windows line ends:
$actual"
}
