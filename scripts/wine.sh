# shellcheck shell=bash
# Sourced by the Windows build's scripts: wine in a prefix of the caller's
# choosing, never the user's own ~/.wine, with no dialog that can hold a run.
#
# wine_environment PREFIX [DLL-FOLDER] exports what every wine call needs:
#   WINEDEBUG=-all         no debugging chatter, and no hint about 32-bit
#                          wine on standard error;
#   WINEDLLOVERRIDES       no .NET or HTML engine (wine-mono and wine-gecko
#                          are not installed, and a new prefix would offer to
#                          fetch them), no menu entries written into $HOME.
# The prefix's crash dialog is turned off, since it would wait for a click:
# a crash then ends the program at once with a non-zero status. A prefix
# made without DISPLAY keeps every later program in it from opening a
# window until its wineserver ends, so make it with the virtual X server's
# DISPLAY set.

wine_environment() {
  export WINEPREFIX=$1
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe="
  [ -n "${2:-}" ] && export WINEPATH=$2
  return 0
}

# wine_ready makes the prefix if it is not made yet, and makes sure that its
# wineserver runs and stays for a minute after its last program (so that
# each program starts in well under a second instead of about 2.5 s).
# Wine's own background programs, started with a new server, keep the
# standard streams of the program that started them; they are started here
# with none, so that no caller waits on a pipe that they hold open.
wine_ready() {
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    timeout 300 flock 9 || { echo "The wine prefix $WINEPREFIX stayed locked." >&2; exit 1; }
    if [ ! -f "$WINEPREFIX/.made" ]; then
      rm -rf "$WINEPREFIX"
      timeout 180 wineboot -i </dev/null >/dev/null 2>&1 9>&- || { echo "wineboot could not make $WINEPREFIX" >&2; exit 1; }
      timeout 60 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
        </dev/null >/dev/null 2>&1 9>&- || { echo "The crash dialog could not be turned off in $WINEPREFIX" >&2; exit 1; }
      touch "$WINEPREFIX/.made"
    fi
    status=0
    timeout 60 wineserver -p60 </dev/null >/dev/null 2>&1 9>&- || status=$?
    case $status in
      0) timeout 120 wine cmd /c exit </dev/null >/dev/null 2>&1 9>&- ||
           { echo "wine does not start programs in $WINEPREFIX" >&2; exit 1; } ;;
      2) ;; # already running
      *) echo "The wineserver of $WINEPREFIX did not start." >&2; exit 1 ;;
    esac
  ) 9>"$WINEPREFIX.lock"
}

# Ends the prefix's wineserver and every program still running in it.
stop_wineserver() {
  [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ] || return 0
  timeout 60 wineserver -k 2>/dev/null || true
  timeout 60 wineserver -w 2>/dev/null || true
}
