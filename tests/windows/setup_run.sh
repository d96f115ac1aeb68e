#!/usr/bin/env bash
# The setup program as Windows users and administrators meet it, in a fresh
# wine prefix on the caller's virtual X server (DISPLAY):
#   1. a silent install for everyone (/S, as the administrator that wine's
#      user is): the files in Program Files, the Start-menu shortcut read
#      with lnkinfo, the Uninstall entry in the 64-bit view of HKLM and
#      nowhere else; the program started as the shortcut starts it prints
#      the start pose with "\r\n" and ends with Escape (status 0); then a
#      silent uninstall;
#   2. an upgrade: an older setup program (the same files, a lower version)
#      installs into a folder of its own choosing, the setup program then
#      installs over it: one entry, the new version, the same folder, the
#      new files;
#   3. a downgrade, refused: the older setup program ends with status 1638
#      and changes nothing; then a silent uninstall;
#   4. a silent install for the user alone (/S /CurrentUser), checked as
#      in 1 with HKCU and the user's folders, and a silent uninstall.
# Each uninstall runs the entry's QuietUninstallString, which returns at
# once and works from a copy of itself: the test waits, bounded, for the
# files, the folder, the shortcut, the entry and that copy to go. Last, the
# prefix's files and registry after a restart are compared with those
# before the first install: nothing of the program may remain.
#
# Usage: setup_run.sh SETUP BUILD WORK-FOLDER (the folder is emptied first)
#   SETUP  lorenz-flight-<version>-win64-setup.exe
#   BUILD  the Windows build it was made in: its staged files are what must
#          be installed, and the older setup program is made from them
set -uo pipefail
setup=$(realpath -m "$1")
build=$(realpath -m "$2")
work=$(realpath -m "$3") # wine wants an absolute prefix
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/scripts/wine.sh"
source "$root/scripts/program_window.sh"
source "$here/as_user.sh"

[ -n "${DISPLAY:-}" ] || fail "setup_run.sh needs the virtual X server's DISPLAY"
[[ $(basename "$setup") =~ ^lorenz-flight-([0-9]+)\.([0-9]+)\.([0-9]+)-win64-setup\.exe$ ]] ||
  fail "$setup is not named lorenz-flight-<version>-win64-setup.exe"
[ -f "$setup" ] || fail "no $setup"
version=${BASH_REMATCH[1]}.${BASH_REMATCH[2]}.${BASH_REMATCH[3]}
# The version before: the patch, the minor or the major number one lower.
if [ "${BASH_REMATCH[3]}" -gt 0 ]; then
  older=${BASH_REMATCH[1]}.${BASH_REMATCH[2]}.$((BASH_REMATCH[3] - 1))
elif [ "${BASH_REMATCH[2]}" -gt 0 ]; then
  older=${BASH_REMATCH[1]}.$((BASH_REMATCH[2] - 1)).0
elif [ "${BASH_REMATCH[1]}" -gt 0 ]; then
  older=$((BASH_REMATCH[1] - 1)).9.0
else
  fail "no version is older than $version"
fi
stage=$build/zip/lorenz-flight-$version-win64
[ -f "$stage/lorenz-flight.exe" ] || fail "no staged files in $stage"

rm -rf "$work"
mkdir -p "$work"
"$root/scripts/windows-setup.sh" "$build" "$work/older" "$older" >"$work/older.log" 2>&1 ||
  { cat "$work/older.log" >&2; fail "the setup program of version $older could not be made"; }
older_setup=$work/older/lorenz-flight-$older-win64-setup.exe

user_wine_prefix "$work/prefix"

# ---- helpers ----

# win PROGRAM [ARGUMENTS...]: a Windows program under wine, bounded, its
# output with Unix line ends and its status.
win() {
  timeout 120 wine "$@" </dev/null 2>/dev/null | tr -d '\r'
  return "${PIPESTATUS[0]}"
}

unix_path() {
  timeout 60 winepath -u "$1" 2>/dev/null
}

# The folders as this Windows names them.
IFS='|' read -r program_files local_app_data program_data app_data < <(
  win cmd /c 'echo %ProgramFiles%^|%LOCALAPPDATA%^|%ProgramData%^|%APPDATA%')
[ -n "$app_data" ] || fail "wine does not name its folders"

uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall'
key=$uninstall_key'\lorenz-flight'
tab=$'\t'

# entry ROOT [VIEW]: the program's Uninstall entry under ROOT (HKLM or
# HKCU) in the registry's 64-bit view (or VIEW, 32), as lines
# NAME<tab>TYPE<tab>VALUE; fails when there is none.
entry() {
  local out
  out=$(win reg query "$1\\$key" "/reg:${2:-64}") || return 1
  sed -n "s/^    \([A-Za-z]*\)    \(REG_[A-Z_]*\)    \(.*\)\$/\1$tab\2$tab\3/p" <<<"$out"
}

entry_value() {
  entry "$1" | awk -F'\t' -v name="$2" '$1 == name { print $3 }'
}

# How many Uninstall entries name the program: the machine's in both
# views, and the user's (which has one).
entry_count() {
  local count=0 found root
  for root in 'HKLM /reg:64' 'HKLM /reg:32' 'HKCU /reg:64'; do
    found=$(win reg query "${root% *}\\$uninstall_key" /s "${root#* }" | grep -c "^    DisplayName    REG_SZ    Lorenz flight\$")
    count=$((count + found))
  done
  echo "$count"
}

# run_setup STATUS SETUP [ARGUMENTS...]: runs a setup program and checks
# its exit status (as Linux passes it on: cut to 8 bits).
run_setup() {
  local expected=$1 status=0
  shift
  timeout 300 wine "$@" </dev/null >/dev/null 2>&1 || status=$?
  [ $status -ne 124 ] || fail "$(basename "$1") $* did not end within 300 s"
  [ $status -eq $((expected % 256)) ] ||
    fail "$(basename "$1") ${*:2} ended with status $status, not $((expected % 256))"
}

# The install for everyone or for the user alone.
use_mode() {
  mode=$1
  if [ "$mode" = AllUsers ]; then
    registry_root=HKLM other_root=HKCU
    folder="$program_files\\Lorenz flight"
    shortcut="$program_data\\Microsoft\\Windows\\Start Menu\\Programs\\Lorenz flight.lnk"
  else
    registry_root=HKCU other_root=HKLM
    folder="$local_app_data\\Programs\\Lorenz flight"
    shortcut="$app_data\\Microsoft\\Windows\\Start Menu\\Programs\\Lorenz flight.lnk"
  fi
}

# check_installed VERSION: the files, the shortcut and the one Uninstall
# entry of an install of VERSION into $folder for $mode. Sets TARGET and
# WORKING_FOLDER to the Unix paths of the shortcut's target and folder.
check_installed() {
  local installed_version=$1 values
  values=$(entry "$registry_root") ||
    fail "no Uninstall entry under $registry_root\\$key (64-bit view) after installing $installed_version"
  echo "$registry_root\\$key (64-bit view):"
  # Every line indented, not one pattern replaced.
  # shellcheck disable=SC2001
  sed 's/^/    /' <<<"$values"
  local expected=(
    "DisplayName${tab}REG_SZ${tab}Lorenz flight"
    "DisplayVersion${tab}REG_SZ${tab}$installed_version"
    "Publisher${tab}REG_SZ${tab}The Lorenz flight project authors"
    "DisplayIcon${tab}REG_SZ${tab}$folder\\lorenz-flight.exe,0"
    "InstallLocation${tab}REG_SZ${tab}$folder"
    "UninstallString${tab}REG_SZ${tab}\"$folder\\uninstall.exe\" /$mode"
    "QuietUninstallString${tab}REG_SZ${tab}\"$folder\\uninstall.exe\" /$mode /S"
    "NoModify${tab}REG_DWORD${tab}0x1"
    "NoRepair${tab}REG_DWORD${tab}0x1"
  )
  local line
  for line in "${expected[@]}"; do
    grep -qxF "$line" <<<"$values" || fail "the Uninstall entry has no '${line//$tab/ }'"
  done
  entry "$other_root" >/dev/null && fail "an install for $mode wrote an Uninstall entry under $other_root too"
  entry HKLM 32 >/dev/null && fail "the Uninstall entry is in the 32-bit view of HKLM"
  [ "$(entry_count)" -eq 1 ] || fail "$(entry_count) Uninstall entries name the program, not one"

  # Exactly the staged files and the uninstaller, byte for byte.
  local unix_folder file
  unix_folder=$(unix_path "$folder") && [ -d "$unix_folder" ] || fail "no folder $folder"
  for file in "$stage"/*; do
    cmp -s "$file" "$unix_folder/$(basename "$file")" || fail "$folder has no $(basename "$file") as staged"
  done
  [ -s "$unix_folder/uninstall.exe" ] || fail "$folder has no uninstall.exe"
  local expected_names actual_names
  # The names are the program's own files, plain ASCII.
  # shellcheck disable=SC2012
  expected_names=$( (cd "$stage" && ls; echo uninstall.exe) | LC_ALL=C sort)
  # The same: the installed files are the staged ones.
  # shellcheck disable=SC2012
  actual_names=$(cd "$unix_folder" && ls | LC_ALL=C sort)
  [ "$actual_names" = "$expected_names" ] || fail "$folder holds other files than the staged ones:
$actual_names"

  # Its size in KiB: at least the files' total, at most a KiB more for each.
  local size bytes files_count
  size=$(entry_value "$registry_root" EstimatedSize)
  bytes=$(cat "$unix_folder"/* | wc -c)
  files_count=$(find "$unix_folder" -type f | wc -l)
  [[ $size =~ ^0x[0-9a-f]+$ ]] && [ $((size)) -ge $((bytes / 1024)) ] &&
    [ $((size)) -le $((bytes / 1024 + files_count)) ] ||
    fail "EstimatedSize $size KiB does not match the $bytes bytes installed"

  # The shortcut, as Windows' shell reads it.
  local lnk info
  lnk=$(unix_path "$shortcut") && [ -f "$lnk" ] || fail "no shortcut $shortcut"
  info=$(timeout 60 lnkinfo "$lnk" 2>&1) || fail "lnkinfo cannot read $shortcut: $info"
  lnk_field() {
    sed -n "s/^[[:space:]]*$1[[:space:]]*: //p" <<<"$info"
  }
  [ "$(lnk_field 'Local path')" = "$folder\\lorenz-flight.exe" ] ||
    fail "the shortcut starts '$(lnk_field 'Local path')', not $folder\\lorenz-flight.exe"
  [ "$(lnk_field 'Working directory')" = "$folder" ] ||
    fail "the shortcut starts in '$(lnk_field 'Working directory')', not $folder"
  [ "$(lnk_field 'Icon location')" = "$folder\\lorenz-flight.exe" ] && [ "$(lnk_field 'Icon index')" = 0 ] ||
    fail "the shortcut's icon is not the program's own"
  echo "$shortcut -> $(lnk_field 'Local path') (in $(lnk_field 'Working directory'), icon $(lnk_field 'Icon location'),$(lnk_field 'Icon index'))"
  TARGET=$(unix_path "$(lnk_field 'Local path')")
  WORKING_FOLDER=$(unix_path "$(lnk_field 'Working directory')")
}

# prefix_runs TEXT: true while a process of this prefix has TEXT in its
# command line.
prefix_runs() {
  local process
  for process in /proc/[0-9]*; do
    { tr '\0' '\n' <"$process/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
    { tr '\0' ' ' <"$process/cmdline"; } 2>/dev/null | grep -qF "$1" && return 0
  done
  return 1
}

# Runs the entry's QuietUninstallString as Windows runs it and waits, for
# at most 60 s, until the files, the folder, the shortcut, the entry and
# the uninstaller's copy of itself are gone.
uninstall() {
  local quiet program arguments unix_folder lnk
  quiet=$(entry_value "$registry_root" QuietUninstallString)
  [[ $quiet =~ ^\"([^\"]+)\"\ (.+)$ ]] || fail "QuietUninstallString '$quiet' is not a quoted program and its arguments"
  program=${BASH_REMATCH[1]}
  read -r -a arguments <<<"${BASH_REMATCH[2]}"
  unix_folder=$(unix_path "$folder")
  lnk=$(unix_path "$shortcut")
  win "$program" "${arguments[@]}" >/dev/null || fail "$quiet failed"
  local deadline=$((SECONDS + 60)) left
  while :; do
    left=()
    [ -e "$unix_folder" ] && left+=("$folder")
    [ -e "$lnk" ] && left+=("the shortcut")
    entry "$registry_root" >/dev/null && left+=("the Uninstall entry")
    prefix_runs '\Un.exe' && left+=("the uninstaller's copy, running")
    [ ${#left[@]} -eq 0 ] && break
    [ $SECONDS -lt $deadline ] || fail "60 s after $quiet these remained: $(IFS=,; echo "${left[*]}")"
    sleep 0.5
  done
  [ "$(entry_count)" -eq 0 ] || fail "an Uninstall entry of the program remained after $quiet"
  echo "Uninstalled for $mode with $quiet: files, folder, shortcut and entry gone."
}

# snapshot NAME: the prefix's files and registry, after a restart of the
# prefix (Windows removes at a start what was in use before), with the
# registry written out by a stopped server and without the times of keys.
snapshot() {
  stop_wineserver
  wine_ready || fail "the wine prefix did not start again"
  stop_wineserver
  (cd "$WINEPREFIX" && find drive_c -printf '%y %p\n' | LC_ALL=C sort) >"$work/$1.files"
  local hive
  for hive in system user userdef; do
    sed -E '/^#time=/d; s/^(\[.*\]) [0-9]+$/\1/' "$WINEPREFIX/$hive.reg" >"$work/$1.$hive.reg"
  done
  wine_ready || fail "the wine prefix did not start again"
}

# ---- the resources: the setup program's and the program's ----

has_icon_and_version() {
  local resources
  resources=$(timeout 60 wrestool -l "$1" 2>/dev/null)
  grep -q 'type=group_icon' <<<"$resources" && grep -q 'type=version' <<<"$resources"
}
has_icon_and_version "$setup" || fail "the setup program has no icon or no version information"
strings -e l "$setup" | grep -qx "$version" || fail "the setup program's version information does not name $version"
program_resources=$(timeout 60 wrestool -l "$stage/lorenz-flight.exe")
has_icon_and_version "$stage/lorenz-flight.exe" && grep -q -- '--type=24 --name=1 ' <<<"$program_resources" ||
  fail "lorenz-flight.exe lacks its icon, its version information or its manifest"
timeout 60 wrestool -x --type=14 "$stage/lorenz-flight.exe" >"$work/icon-group" &&
  [ "$(od -An -tu2 -j4 -N2 "$work/icon-group" | tr -d ' ')" -ge 8 ] ||
  fail "the program's icon does not have its 8 sizes"
version_strings=$(timeout 60 wrestool -x --raw --type=16 "$stage/lorenz-flight.exe" | strings -e l)
for text in 'Lorenz flight' "$version" 'The Lorenz flight project authors'; do
  grep -qxF "$text" <<<"$version_strings" || fail "the program's version information does not say '$text'"
done
timeout 60 wrestool -x --raw --type=24 "$stage/lorenz-flight.exe" >"$work/manifest.xml" &&
  timeout 60 xmllint --noout "$work/manifest.xml" || fail "the program's manifest is not well-formed XML"
echo "The setup program and lorenz-flight.exe carry the icon and version $version; the program its manifest."

snapshot before

# ---- 1. for everyone ----

echo "== silent install for everyone"
use_mode AllUsers
run_setup 0 "$setup" /S
check_installed "$version"
check_start_pose "$TARGET" "$WORKING_FOLDER" "$work/everyone"
echo "The program from the shortcut's target printed the start pose and ended with Escape (status 0)."
uninstall

# ---- 2. an upgrade, into the folder of the older install ----

echo "== upgrade from $older"
folder='C:\LorenzFlight'
run_setup 0 "$older_setup" /S "/D=$folder"
check_installed "$older"
# A file the older version wrote differently must come out new.
echo "left by $older" >>"$(unix_path "$folder")/README.txt"
run_setup 0 "$setup" /S
check_installed "$version"

# ---- 3. a downgrade, refused ----

echo "== downgrade to $older, refused"
run_setup 1638 "$older_setup" /S
check_installed "$version"
uninstall

# ---- 4. for the user alone ----

echo "== silent install for the user alone"
use_mode CurrentUser
run_setup 0 "$setup" /S /CurrentUser
check_installed "$version"
check_start_pose "$TARGET" "$WORKING_FOLDER" "$work/user"
echo "The program from the shortcut's target printed the start pose and ended with Escape (status 0)."
uninstall

# ---- nothing of the program remains ----

snapshot after
: >"$work/prefix.diff"
for part in files system.reg user.reg userdef.reg; do
  diff -u --label "before/$part" --label "after/$part" "$work/before.$part" "$work/after.$part" >>"$work/prefix.diff"
done
echo "The prefix after the uninstalls against before the first install ($work/prefix.diff):"
cat "$work/prefix.diff"
# Nothing may name the program, its folders or its uninstaller.
if grep -n -i -E '^[-+].*(lorenz|uninstall\.exe|~nsu|[/\\]un\.exe)' "$work/prefix.diff" >&2; then
  fail "something of the program remained in the prefix (above)"
fi
# No file or key may come or go but two places of Windows' own that an
# install for the user makes when the fresh prefix lacks them, and leaves
# empty: the user's programs folder and the user's Uninstall key. Wine's
# own desktop settings are no part of it: wine rewrites some values of its
# display devices at every restart, and writes the desktop's colours,
# metrics and theme the first time a program with windows or dialogs runs
# in a prefix, whenever that is.
windows_own='^\+d drive_c/users/[^/]+/AppData/Local/Programs$|^\+\[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\]$'
wine_own='^[-+]\[(Control Panel|Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\ThemeManager|System\\\\CurrentControlSet\\\\Control\\\\Class)(\\\\|\])'
if grep -E '^[-+]([a-z] |\[)' "$work/prefix.diff" | grep -v -E "$windows_own|$wine_own" >&2; then
  fail "files or registry keys came or went (above)"
fi
echo "The setup program installed, upgraded, refused a downgrade and uninstalled for everyone and for the user; nothing of it remains."
