# Sourced by install-deps.sh and check-portability.sh: whether a Debian
# package is installed.

NATIVE_ARCH=$(dpkg --print-architecture)

# package_installed NAME [ARCH]: true when NAME is installed for ARCH (by
# default this machine's own architecture) or for all. With a second
# architecture enabled, dpkg-query prints a line for each architecture a
# package is known in, so the lines are read one by one.
package_installed() {
  dpkg-query -W -f='${db:Status-Abbrev}|${Architecture}\n' "$1" 2>/dev/null |
    awk -F'|' -v arch="${2:-$NATIVE_ARCH}" '$1 ~ /^ii/ && ($2 == arch || $2 == "all") { found = 1 } END { exit !found }'
}

# Every apt-get call has a limit on the clock, and waits for a dpkg lock
# held by another install instead of failing at once. apt_update and
# apt_install print one line saying what failed and return non-zero.
APT_OPTIONS=(-qq -o DPkg::Lock::Timeout=300)

apt_update() {
  DEBIAN_FRONTEND=noninteractive timeout -k 30 600 apt-get update "${APT_OPTIONS[@]}" || {
    echo "apt-get update failed or did not finish within 600 s" >&2
    return 1
  }
}

# apt_install PACKAGE...: installs the packages without the ones they only
# recommend.
apt_install() {
  DEBIAN_FRONTEND=noninteractive timeout -k 30 1800 apt-get install -y --no-install-recommends "${APT_OPTIONS[@]}" "$@" || {
    echo "apt-get install $* failed or did not finish within 1800 s" >&2
    return 1
  }
}
