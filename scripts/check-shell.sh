#!/usr/bin/env bash
# Reads every shell file of the project with shellcheck (Debian's package,
# installed as root when missing), with the settings in .shellcheckrc, and
# checks the project's own rules for its shell:
#  - every command and CI step (a file with a #! line outside the test
#    folders, and tests/ci/) starts with "set -euo pipefail", so that a
#    failed step stops it instead of going on with what it did not make;
#  - every "# shellcheck disable=" line says why, after it or on the
#    comment line above it;
#  - only scripts/packages.sh runs apt-get to install or remove packages,
#    so that every such call is bounded and waits for the dpkg lock.
# The shell files are the tracked files named *.sh and those whose first
# line runs bash or sh. Prints one line, "check-shell.sh: passed: ..." or
# "check-shell.sh: FAILED: <the first finding> (and N more)", after the
# findings themselves.
set -euo pipefail
me=check-shell.sh
fail() {
  echo "$me: FAILED: $*" >&2
  exit 1
}
trap 'fail "line $LINENO: $BASH_COMMAND exited with status $?"' ERR
cd "$(dirname "$0")/.." || fail "cannot enter the project's folder"

source scripts/packages.sh
ensure_packages shellcheck git || fail "shellcheck or git is missing"

files=()
while IFS= read -r -d '' file; do
  case "$file" in
    *.sh) files+=("$file") ;;
    *) head -n 1 "$file" | grep -qE '^#!.*[/ ](ba)?sh$' && files+=("$file") ;;
  esac
done < <(git ls-files -z)
[ ${#files[@]} -gt 0 ] || fail "git ls-files lists no shell file"

findings=()
# What shellcheck itself finds, one line each.
mapfile -t found < <(timeout 120 shellcheck -f gcc "${files[@]}" || true)
findings+=("${found[@]}")

for file in "${files[@]}"; do
  # Commands and CI steps stop at the first unchecked failure.
  if head -n 1 "$file" | grep -q '^#!'; then
    case "$file" in tests/* | */tests/*) [[ $file == tests/ci/* ]] || continue ;; esac
    first=$(grep -m 1 -vE '^[[:space:]]*(#|$)' "$file" || true)
    [ "$first" = "set -euo pipefail" ] ||
      findings+=("$file: its first command is '$first', not 'set -euo pipefail' [rule: errexit]")
  fi
done
for file in "${files[@]}"; do
  # An exception says why, after it on its line or on the comment line
  # above it.
  while IFS=: read -r line text; do
    [[ $text =~ disable=[A-Z0-9,]+\ +#\ .+ ]] && continue
    above=$(sed -n "$((line - 1))p" "$file")
    [[ $above =~ ^[[:space:]]*#\  ]] && [[ ! $above =~ shellcheck ]] ||
      findings+=("$file:$line: '# shellcheck disable=' with no comment saying why [rule: reason]")
  done < <(grep -n '^[[:space:]]*# shellcheck disable=' "$file" || true)
  # Installing and removing packages goes through scripts/packages.sh.
  [ "$file" = scripts/packages.sh ] && continue
  while IFS=: read -r line _; do
    findings+=("$file:$line: apt-get changes packages here, not through scripts/packages.sh [rule: apt]")
  done < <(grep -nE '^[^"#]*\bapt-get\b[^"#]*\b(install|purge|remove|autoremove|upgrade|dist-upgrade)\b' "$file" || true)
done

for finding in "${findings[@]}"; do
  echo "$finding"
done
if [ ${#findings[@]} -gt 0 ]; then
  more=
  [ ${#findings[@]} -eq 1 ] || more=" (and $((${#findings[@]} - 1)) more)"
  fail "${findings[0]}$more"
fi
echo "$me: passed: ${#files[@]} shell files, no finding of $(shellcheck --version | sed -n 's/^version: /shellcheck /p') or of the project's rules"
