#!/usr/bin/env bash
# The unit, headless and Wayland tests on Debian 13 (trixie): today's GNOME
# Shell and KWin, and the compiler that comes with them. Makes a minimal
# Debian 13 system with debootstrap, from the Debian mirror the host's apt
# uses, installs in it what building and those tests need
# (scripts/setup-debian.sh wayland), builds this checkout there into
# build/debian13 and runs the tests there. Prints how long each part took.
#   scripts/debian13.sh [CTEST ARGUMENTS]
#   scripts/debian13.sh --prepare    the system and its packages only
# The system is kept in /var/tmp/tobbelin-debian13 (TOBBELIN_DEBIAN13) and
# used again by the next run; on CI (CI=true) it is made afresh, unless
# TOBBELIN_DEBIAN13_PREPARED=true says this run's --prepare made it. Needs root
# for debootstrap, chroot and namespaces: asks through sudo, and gives
# build/debian13 back to the user who asked.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then
  exec sudo env CI="${CI:-}" TOBBELIN_DEBIAN13="${TOBBELIN_DEBIAN13:-}" \
    TOBBELIN_DEBIAN13_PREPARED="${TOBBELIN_DEBIAN13_PREPARED:-}" "$PWD/scripts/debian13.sh" "$@"
fi
command -v debootstrap >/dev/null || scripts/setup-debian.sh release
source scripts/lib/debian-root.sh

base=${TOBBELIN_DEBIAN13:-/var/tmp/tobbelin-debian13}
root=$base/root
start=$(date +%s.%N)
lap() { awk -v a="$start" -v b="$(date +%s.%N)" -v what="$1" 'BEGIN { printf "== %s: %.0f s in all\n", what, b - a }'; }

prepare_only=false
if [ "${1:-}" = --prepare ]; then prepare_only=true && shift; fi
if [ "${CI:-}" = true ] && [ "${TOBBELIN_DEBIAN13_PREPARED:-}" != true ]; then
  remove_debian_root "$root"
fi
if [ ! -e "$root" ]; then
  mkdir -p "$base"
  echo "== debootstrap trixie from $(debian_mirror)"
  make_debian_root trixie "$root" # only a finished system is used again
  lap "debootstrap"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"
mkdir -p build/debian13
if [ -n "${SUDO_UID:-}" ]; then trap 'chown -R "$SUDO_UID:$SUDO_GID" build/debian13' EXIT; fi

# COMMAND in the Debian 13 system, this checkout at /src; --private-network
# keeps XWayland's display numbers away from the host's X servers.
inside() {
  local net=()
  if [ "$1" = --private-network ]; then net=(--private-network) && shift; fi
  in_root "${net[@]}" --bind "$PWD" "$root" "$@"
}

inside /src/scripts/setup-debian.sh wayland >"$base/packages.log" 2>&1 ||
  { tail -n 30 "$base/packages.log" >&2; exit 1; }
lap "packages"
if $prepare_only; then exit 0; fi
echo "== in Debian 13: $(inside gnome-shell --version), kwin $(inside kwin_wayland --version 2>/dev/null |
  awk '{ print $2 }'), $(inside g++ --version | head -n 1)"

inside --private-network /bin/bash -euc '
  cd /src
  cmake -S . -B build/debian13 -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOBBELIN_TESTS=ON \
    -DTOBBELIN_BENCH=OFF >/dev/null
  cmake --build build/debian13 -j2 --target tobbelin unit_tests x11_unit_tests headless_tests \
    fixture_tests wayland_tests
'
lap "build"
status=0
inside --private-network /bin/bash -euc 'cd /src/build/debian13 && ctest -L "unit|headless|wayland" \
  --output-on-failure -j2 "$@"' ctest "$@" || status=$?
lap "tests"
exit $status
