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
