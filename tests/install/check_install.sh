#!/usr/bin/env bash
# The program as a desktop program: `cmake --install` of the build into a
# temporary prefix (the binary, a valid menu entry, an icon that renders, a
# manual page that renders without warnings and tells the program's own
# messages and exit statuses, AppStream metadata that the validator
# accepts, the licence and the changelog in Debian's forms, all with the
# version and the date of the newest CHANGELOG.md entry), the Debian
# package that cpack makes of the same build (its fields, its dependencies,
# its contents against the installed tree), and the program alone
# configured with the test libraries hidden.
#
# Everything it makes goes into a temporary folder, removed at the end. The
# one file that `cmake --install` writes into the build folder,
# install_manifest.txt, is put back as it was: it may be a user's record of
# a real installation.
#
# Usage: check_install.sh CMAKE CPACK BUILD_DIR SOURCE_DIR PROGRAM VERSION
set -uo pipefail
cmake=$1
cpack=$2
build=$3
source_dir=$4
program=$5
version=$6

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

for tool in desktop-file-validate man dpkg-deb dpkg-shlibdeps dpkg-parsechangelog rsvg-convert appstreamcli; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh test installs it)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/lorenz-install.XXXXXX") || fail "no temporary folder"
manifest=$build/install_manifest.txt
[ -e "$manifest" ] && cp -p "$manifest" "$work/install_manifest.saved"
cleanup() {
    if [ -e "$work/install_manifest.saved" ]; then
        cp -p "$work/install_manifest.saved" "$manifest"
    else
        rm -f "$manifest"
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# The AppStream id, which also names the menu entry.
app_id=org.example.lorenz_flight
# The newest release in CHANGELOG.md: its version is the project's, its
# date the release date that the manual page, the changelog and the
# metadata carry.
read -r release_version release_date < <(sed -nE 's/^## ([^ ]+) - ([0-9-]+)$/\1 \2/p' "$source_dir/CHANGELOG.md" | head -n 1)
[ "$release_version" = "$version" ] || fail "the newest CHANGELOG.md entry is '$release_version', not $version"
[ -n "$release_date" ] || fail "the newest CHANGELOG.md entry has no date"

# Paths below the prefix; the package holds the same below /usr. The
# program is in Debian's games section, so it lives in games/.
expected_files=(
    games/lorenz-flight
    "share/applications/$app_id.desktop"
    share/doc/lorenz-flight/changelog.gz
    share/doc/lorenz-flight/copyright
    share/icons/hicolor/scalable/apps/lorenz-flight.svg
    share/man/man6/lorenz-flight.6.gz
    "share/metainfo/$app_id.metainfo.xml"
)
expected_list=$(printf '%s\n' "${expected_files[@]}" | sort)

# --- The installed tree --------------------------------------------------
prefix=$work/prefix
timeout 120 "$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; fail "cmake --install into $prefix failed"; }
installed_list=$( (cd "$prefix" && find . -type f -printf '%P\n') | sort)
[ "$installed_list" = "$expected_list" ] ||
    fail "installed files differ from the expected ones:
$(diff <(echo "$expected_list") <(echo "$installed_list"))"

[ -x "$prefix/games/lorenz-flight" ] || fail "games/lorenz-flight is not executable"
cmp -s "$program" "$prefix/games/lorenz-flight" || fail "games/lorenz-flight is not the program that was built"

# The menu entry: valid without a single remark, and pointing at what the
# installation holds (the command in games/, the icon in the hicolor theme).
desktop=$prefix/share/applications/$app_id.desktop
remarks=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate rejects the menu entry: $remarks"
[ -z "$remarks" ] || fail "desktop-file-validate remarks on the menu entry: $remarks"
entry() {
    sed -n "s/^$1=//p" "$desktop"
}
[ "$(entry Terminal)" = false ] || fail "the menu entry does not say Terminal=false"
command_name=$(entry Exec | awk '{ print $1 }')
[ -x "$prefix/games/$command_name" ] || fail "the menu entry runs '$command_name', which is not installed in games/"
icon_name=$(entry Icon)
icons=$(find "$prefix/share/icons/hicolor" -path "*/apps/$icon_name.*" -type f)
[ -n "$icons" ] || fail "the menu entry's icon '$icon_name' is not in the hicolor theme"
for icon in $icons; do
    timeout 60 rsvg-convert -w 48 -h 48 "$icon" -o "$work/icon.png" 2>"$work/icon.log" ||
        fail "the icon $icon does not render: $(cat "$work/icon.log")"
    [ -s "$work/icon.png" ] || fail "the icon $icon renders to nothing"
done

# The manual page: no warnings from man and groff; it names the version
# and every message the program prints, with its exit status.
page=$prefix/share/man/man6/lorenz-flight.6.gz
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 timeout 60 man --warnings -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page renders with warnings: $warnings"
# Wide lines, so that no message is broken or hyphenated.
LC_ALL=C.UTF-8 MANWIDTH=1000 timeout 60 man -l "$page" 2>/dev/null | sed 's/^ *//' >"$work/manual.txt"
grep -q "lorenz-flight $version" "$work/manual.txt" || fail "the manual page does not name version $version"
grep -q "$release_date" "$work/manual.txt" || fail "the manual page does not carry the release date $release_date"

# The program's messages and exit statuses, as its source states them.
status_of() {
    grep -rhoE "constexpr int $1 = [0-9]+" "$source_dir/app" "$source_dir/render" | awk '{ print $NF }'
}
messages=$(grep -rhoE 'quitWithMessage\("[^"]+", *k[A-Za-z]+\)' "$source_dir/app" "$source_dir/render")
[ -n "$messages" ] || fail "found no quitWithMessage call in the source: the check has lost its way"
while IFS= read -r call; do
    message=$(sed -E 's/^quitWithMessage\("([^"]+)".*/\1/' <<<"$call")
    constant=$(sed -E 's/.*, *(k[A-Za-z]+)\)$/\1/' <<<"$call")
    status=$(status_of "$constant")
    [ -n "$status" ] || fail "no value found for $constant"
    # The message as a paragraph tag, and its exit status in the text below it.
    awk -v m="$message" -v s="Exit status $status." '
        found && $0 ~ /^$/ { exit !ok }
        found && index($0, s) { ok = 1 }
        $0 == m { found = 1 }
        END { if (!found) exit 1 }' "$work/manual.txt" ||
        fail "the manual page does not list \"$message\" with exit status $status"
done <<<"$messages"
# The warning after which the program runs on.
warning_lines=$(grep -rhoE 'std::cout << "[^"]+" << std::endl' "$source_dir/app" "$source_dir/render" | sed -E 's/^[^"]*"([^"]+)".*/\1/')
[ -n "$warning_lines" ] || fail "found no warning line in the source: the check has lost its way"
while IFS= read -r message; do
    grep -qxF "$message" "$work/manual.txt" || fail "the manual page does not list \"$message\""
done <<<"$warning_lines"
exit_section=$(awk '/^EXIT STATUS$/ { on = 1; next } on && /^[A-Z][A-Z ]+$/ { on = 0 } on' "$work/manual.txt")
for status in 0 $(grep -rhoE 'constexpr int kExit[A-Za-z]* = [0-9]+' "$source_dir/app" | awk '{ print $NF }'); do
    grep -qxE "$status( .*)?" <<<"$exit_section" || fail "the manual page's EXIT STATUS does not list $status"
done

# The AppStream metadata: the validator finds no error, no warning and no
# element it does not know (that one it only mentions), alone and with the
# menu entry it launches; the metadata names that entry, the licence, and
# the releases of CHANGELOG.md, the newest first.
metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
for validation in "validate $metainfo" "validate-tree $prefix"; do
    # shellcheck disable=SC2086 # the command and its file, split on purpose
    remarks=$(timeout 60 appstreamcli $validation --no-net --no-color 2>&1) ||
        fail "appstreamcli $validation rejects the metadata: $remarks"
    ! grep -qE '^[EW]:|unknown-tag' <<<"$remarks" || fail "appstreamcli $validation remarks on the metadata: $remarks"
done
element() {
    sed -nE "s|^ *<$1>([^<]*)</$1>\$|\\1|p" "$metainfo"
}
[ "$(element id)" = "$app_id" ] || fail "the metadata's id is '$(element id)', not $app_id"
grep -qF "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "the metadata does not launch the menu entry $app_id.desktop"
[ "$(element project_license)" = MIT ] || fail "the metadata's licence is '$(element project_license)', not MIT"
metainfo_releases=$(sed -nE 's|^ *<release version="([^"]+)" date="([^"]+)"/>$|\1 \2|p' "$metainfo")
changelog_releases=$(sed -nE 's/^## ([^ ]+) - ([0-9-]+)$/\1 \2/p' "$source_dir/CHANGELOG.md")
[ "$metainfo_releases" = "$changelog_releases" ] ||
    fail "the metadata's releases differ from CHANGELOG.md's:
$(diff <(echo "$changelog_releases") <(echo "$metainfo_releases"))"

# The changelog in Debian's form, compressed without a name or a time and
# at the best compression (gzip -9n): dpkg reads it, and its newest entry
# is the release's version at the release's date.
changelog=$prefix/share/doc/lorenz-flight/changelog.gz
gzip -t "$changelog" 2>/dev/null || fail "changelog.gz is not a sound gzip file"
[ "$(od -An -tx1 -j3 -N6 "$changelog" | tr -d ' \n')" = 000000000002 ] ||
    fail "changelog.gz keeps a file name or a time stamp, or is not at the best compression (not gzip -9n)"
gzip -dc "$changelog" >"$work/changelog"
parsed=$(dpkg-parsechangelog -l "$work/changelog" 2>&1) || fail "dpkg-parsechangelog cannot read the changelog: $parsed"
! grep -q warning <<<"$parsed" || fail "dpkg-parsechangelog warns about the changelog: $parsed"
changelog_field() {
    sed -n "s/^$1: //p" <<<"$parsed"
}
[ "$(changelog_field Source)" = lorenz-flight ] || fail "the changelog is for '$(changelog_field Source)', not lorenz-flight"
[ "$(changelog_field Version)" = "$version" ] || fail "the changelog's newest version is '$(changelog_field Version)', not $version"
# An earlier release of the same day is dated at midnight, each later one
# of that day a second after the one before, for Debian wants every entry
# later than the one below it.
same_day=$(($(grep -c " $release_date\$" <<<"$changelog_releases") - 1))
expected_date=$(LC_ALL=C date -u -d "$release_date 00:00:00 UTC + $same_day seconds" -R) ||
    fail "the release date $release_date is not a date"
[ "$(changelog_field Date)" = "$expected_date" ] || fail "the changelog's date is '$(changelog_field Date)', not $expected_date"
later=""
while read -r entry_date; do
    stamp=$(date -u -d "$entry_date" +%s) || fail "the changelog's date '$entry_date' is not a date"
    [ -z "$later" ] || [ "$stamp" -lt "$later" ] || fail "the changelog's entry of $entry_date is not earlier than the one above it"
    later=$stamp
done < <(sed -n 's/^ -- .*  //p' "$work/changelog")
[ "$(grep -c '^lorenz-flight (' "$work/changelog")" = "$(wc -l <<<"$changelog_releases")" ] ||
    fail "the changelog has not one entry for each CHANGELOG.md release"

# The copyright file in Debian's machine-readable form, with the text and
# the holders of LICENSE.
copyright=$prefix/share/doc/lorenz-flight/copyright
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in Debian's machine-readable format"
holders=$(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")
grep -qxF "Copyright: $holders" "$copyright" || fail "the copyright file does not name '$holders'"
grep -qx 'License: Expat' "$copyright" || fail "the copyright file does not give the MIT (Expat) licence"
# The licence text: the License field's continuation lines, " ." a blank line.
sed -n '/^License: Expat$/,/^[^ ]/ { /^ /p }' "$copyright" | sed 's/^ //; s/^\.$//' >"$work/licence-text"
sed '1,/^Copyright (c) /d' "$source_dir/LICENSE" | sed '/./,$!d' >"$work/licence-expected"
cmp -s "$work/licence-text" "$work/licence-expected" ||
    fail "the copyright file's licence text differs from LICENSE:
$(diff "$work/licence-expected" "$work/licence-text")"

# --- The Debian package --------------------------------------------------
timeout 300 "$cpack" -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
packages=("$work"/package/*.deb)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || fail "cpack made ${#packages[@]} packages, not one"
deb=${packages[0]}
field() {
    dpkg-deb -f "$deb" "$1"
}
arch=$(field Architecture)
[ "$(basename "$deb")" = "lorenz-flight_${version}_${arch}.deb" ] || fail "unexpected package file name $(basename "$deb")"
while read -r name value; do
    [ "$(field "$name")" = "$value" ] || fail "field $name is '$(field "$name")', not '$value'"
done <<EOF
Package lorenz-flight
Version $version
Section games
EOF
# The binary's processor, as ELF names it, and the Debian architecture.
machine=$(LC_ALL=C readelf -h "$program" | sed -n 's/^ *Machine: *//p')
case "$machine" in
"Advanced Micro Devices X86-64") elf_arch=amd64 ;;
"AArch64") elf_arch=arm64 ;;
"Intel 80386") elf_arch=i386 ;;
"ARM") elf_arch=armhf ;;
*) elf_arch=unknown ;;
esac
[ "$arch" = "$elf_arch" ] || fail "the package is for $arch, the program for $machine"
field Maintainer | grep -qE '^[^<>@]+ <[^<>@ ]+@example\.(org|com|net)>$' ||
    fail "the maintainer '$(field Maintainer)' is not a name with an address on a reserved example domain"
description=$(field Description)
summary=$(head -n 1 <<<"$description")
[ -n "$summary" ] && [ ${#summary} -le 80 ] || fail "the short description '$summary' is empty or too long"
[ "$(wc -l <<<"$description")" -ge 2 ] || fail "the package has no long description"
awk 'length > 80 { exit 1 }' <<<"$description" || fail "the long description has lines over 80 columns"

# Either SDL 1.2 library of Debian 12 must satisfy the dependencies: the
# classic one, and sdl12-compat, whose shim package stands in for the
# classic one by a versioned Provides. Each row: an SDL 1.2 installation
# and the packages, at their versions, that it answers to.
depends=$(field Depends)
satisfies() { # satisfies CLAUSE NAME VERSION: an alternative of CLAUSE accepts NAME at VERSION
    local alternative name op wanted
    while IFS= read -r alternative; do
        read -r name op wanted <<<"$(sed -E 's/^ *([^ (]+) *(\(([<>=]+) *([^)]+)\))? *$/\1 \3 \4/' <<<"$alternative")"
        [ "$name" = "$2" ] || continue
        [ -z "$op" ] && return 0
        case "$op" in '>=') op=ge ;; '<=') op=le ;; '=') op=eq ;; '>>') op=gt ;; '<<') op=lt ;; esac
        dpkg --compare-versions "$3" "$op" "$wanted" && return 0
    done < <(tr '|' '\n' <<<"$1")
    return 1
}
sdl_clause=$(tr ',' '\n' <<<"$depends" | grep -i sdl)
[ "$(wc -l <<<"$sdl_clause")" -eq 1 ] && [ -n "$sdl_clause" ] ||
    fail "Depends has not exactly one SDL clause: $depends"
while read -r library answers; do
    accepted=false
    for answer in $answers; do
        satisfies "$sdl_clause" "${answer%%=*}" "${answer#*=}" && accepted=true
    done
    $accepted || fail "the SDL dependency '$sdl_clause' shuts out $library"
done <<EOF
classic libsdl1.2debian=1.2.15+dfsg2-8
sdl12-compat libsdl1.2-compat-shim=1.2.60-1 libsdl1.2debian=1.2.15-1 libsdl1.2-compat=1.2.60-1
EOF
for library in libc6 libstdc++6 'libglu1-mesa | libglu1'; do
    tr ',' '\n' <<<"$depends" | sed 's/ *(.*//; s/^ *//' | grep -qxF "$library" ||
        fail "Depends lacks $library: $depends"
done

# Contents: the installed tree below /usr, owned by root, with the modes a
# package needs; the data files are those of the installed tree.
dpkg-deb -c "$deb" >"$work/contents" || fail "dpkg-deb -c cannot read the package"
package_list=$(awk '$1 !~ /^d/ { sub(/^\.\/usr\//, "", $6); print $6 }' "$work/contents" | sort)
[ "$package_list" = "$expected_list" ] ||
    fail "the package's files differ from the installed ones:
$(diff <(echo "$expected_list") <(echo "$package_list"))"
awk '$2 != "root/root" { print "not owned by root: " $6; bad = 1 }
     $1 !~ /^d/ && $6 ~ /\/games\// && $1 != "-rwxr-xr-x" { print "mode " $1 ": " $6; bad = 1 }
     $1 !~ /^d/ && $6 !~ /\/games\// && $1 != "-rw-r--r--" { print "mode " $1 ": " $6; bad = 1 }
     END { exit bad }' "$work/contents" >"$work/modes" || fail "$(cat "$work/modes")"
dpkg-deb -x "$deb" "$work/unpacked" || fail "dpkg-deb -x cannot unpack the package"
for file in "${expected_files[@]}"; do
    case "$file" in games/*) continue ;; esac # stripped in the package
    cmp -s "$prefix/$file" "$work/unpacked/usr/$file" || fail "the package's $file differs from the installed one"
done

# --- The program alone ---------------------------------------------------
# With the test and benchmark libraries hidden, the program configures on
# its own; asking for the tests then stops with one line naming the package.
hidden=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
timeout 120 "$cmake" -S "$source_dir" -B "$work/program-only" "${hidden[@]}" >"$work/program-only.log" 2>&1 ||
    { cat "$work/program-only.log" >&2; fail "the program alone does not configure with the test libraries hidden"; }
grep -q '^lorenz-flight:' "$work/program-only/Makefile" || fail "the program-only build has no lorenz-flight target"
[ ! -e "$work/program-only/tests" ] || fail "the program-only build has the tests in it"
if timeout 120 "$cmake" -S "$source_dir" -B "$work/tests-asked" "${hidden[@]}" -DLORENZ_BUILD_TESTS=ON >"$work/tests-asked.log" 2>&1; then
    fail "asking for the tests with GoogleTest hidden did not stop the configuration"
fi
grep -q 'libgtest-dev' "$work/tests-asked.log" || fail "asking for the tests with GoogleTest hidden does not say what to install"

# --- The version in two places ------------------------------------------
# A CHANGELOG.md whose newest entry is not the project's version stops the
# configuration with one line naming both. Configuration reads the
# changelog before it looks for any source file, so the build files, the
# licence and the packaging folder are all the copy needs.
mismatch=$work/mismatch
mkdir "$mismatch" && cp -r "$source_dir/CMakeLists.txt" "$source_dir/LICENSE" "$source_dir/packaging" "$mismatch/" ||
    fail "cannot copy the build files"
sed "0,/^## $version - /s//## $version.1 - /" "$source_dir/CHANGELOG.md" >"$mismatch/CHANGELOG.md"
grep -q "^## $version.1 - " "$mismatch/CHANGELOG.md" || fail "cannot give the copied CHANGELOG.md another version"
if timeout 120 "$cmake" -S "$mismatch" -B "$work/mismatch-build" "${hidden[@]}" >"$work/mismatch.log" 2>&1; then
    fail "a CHANGELOG.md entry for $version.1 did not stop the configuration of version $version"
fi
said=$(grep -F 'CHANGELOG.md' "$work/mismatch.log")
[ "$(wc -l <<<"$said")" -eq 1 ] && grep -qF "$version.1" <<<"$said" && grep -qF "$version" <<<"${said/$version.1/}" ||
    fail "the version mismatch is not told in one line naming both versions: $(cat "$work/mismatch.log")"

echo "installed tree, package $(basename "$deb"), the program-only configuration and the version check are as they should be"
