#!/usr/bin/env bash
# The unit, headless and Wayland tests on a newer Debian: its GNOME Shell and
# KWin, and the compiler that comes with them.
#   13       Debian 13 (trixie)
#   testing  Debian testing (forky): the GNOME and KWin of this year's installs
# Makes a minimal system of that release with debootstrap, from the Debian
# mirror the host's apt uses, installs in it what building and those tests
# need (scripts/setup-debian.sh wayland wlroots), builds this checkout there
# into build/debian13 or build/testing and runs the tests there. Prints how long
# each part took.
#   scripts/debian-system.sh 13|testing [CTEST ARGUMENTS]
#   scripts/debian-system.sh 13|testing --prepare   the system and its packages only
# The system is kept in /var/tmp/tobbelin-debian13 (TOBBELIN_DEBIAN13) or
# /var/tmp/tobbelin-testing (TOBBELIN_TESTING) and used again by the next run;
# on CI (CI=true) it is made afresh, unless TOBBELIN_SYSTEM_PREPARED=true says
# this run's --prepare made it. Needs root for debootstrap, chroot and
# namespaces: asks through sudo, and gives the build tree back to the user who
# asked.
set -euo pipefail
cd "$(dirname "$0")/.."
release=${1:-}
case "$release" in
  13) suite=trixie name="Debian 13" build=build/debian13 left_out=""
    base=${TOBBELIN_DEBIAN13:-/var/tmp/tobbelin-debian13} ;;
  # Left out there: KWin 6.7's outputs, as the harness reads them, show a
  # large pointer in their middle in the desktop's first screenshot (not in
  # later ones), against which the see-through part is compared once the
  # window behind it has gone. Its other checks pass there.
  testing) suite=forky name="Debian testing" build=build/testing
    left_out='SeeThroughTest.*/kwin$'
    base=${TOBBELIN_TESTING:-/var/tmp/tobbelin-testing} ;;
  *) echo "usage: scripts/debian-system.sh 13|testing [--prepare | CTEST ARGUMENTS]" >&2 && exit 2 ;;
esac
shift
if [ "$(id -u)" -ne 0 ]; then
  exec sudo env CI="${CI:-}" TOBBELIN_DEBIAN13="${TOBBELIN_DEBIAN13:-}" \
    TOBBELIN_TESTING="${TOBBELIN_TESTING:-}" TOBBELIN_SYSTEM_PREPARED="${TOBBELIN_SYSTEM_PREPARED:-}" \
    "$PWD/scripts/debian-system.sh" "$release" "$@"
fi
command -v debootstrap >/dev/null || scripts/setup-debian.sh release
source scripts/lib/debian-root.sh

root=$base/root
start=$(date +%s.%N)
lap() { awk -v a="$start" -v b="$(date +%s.%N)" -v what="$1" 'BEGIN { printf "== %s: %.0f s in all\n", what, b - a }'; }

prepare_only=false
if [ "${1:-}" = --prepare ]; then prepare_only=true && shift; fi
if [ "${CI:-}" = true ] && [ "${TOBBELIN_SYSTEM_PREPARED:-}" != true ]; then
  remove_debian_root "$root"
fi
if [ ! -e "$root" ]; then
  mkdir -p "$base"
  echo "== debootstrap $suite from $(debian_mirror)"
  make_debian_root "$suite" "$root" # only a finished system is used again
  lap "debootstrap"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"
mkdir -p "$build"
if [ -n "${SUDO_UID:-}" ]; then trap 'chown -R "$SUDO_UID:$SUDO_GID" "$build"' EXIT; fi

# COMMAND in the system, this checkout at /src; --private-network keeps
# XWayland's display numbers away from the host's X servers.
inside() {
  local net=()
  if [ "$1" = --private-network ]; then net=(--private-network) && shift; fi
  in_root "${net[@]}" --bind "$PWD" "$root" "$@"
}

inside /src/scripts/setup-debian.sh wayland wlroots >"$base/packages.log" 2>&1 ||
  { tail -n 30 "$base/packages.log" >&2; exit 1; }
lap "packages"
if $prepare_only; then exit 0; fi
echo "== in $name: $(inside gnome-shell --version), kwin $(inside kwin_wayland --version 2>/dev/null |
  awk '{ print $2 }'), $(inside g++ --version | head -n 1)"

inside --private-network /bin/bash -euc '
  cd /src
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOBBELIN_TESTS=ON \
    -DTOBBELIN_BENCH=OFF >/dev/null
  cmake --build "$1" -j2 --target tobbelin unit_tests x11_unit_tests headless_tests \
    fixture_tests wayland_tests
' build "$build"
lap "build"
status=0
log=$(mktemp)
inside --private-network /bin/bash -euc 'cd "/src/$1" && exclude=$2 && shift 2 &&
  ctest -L "unit|headless|wayland" ${exclude:+-E "$exclude"} --output-on-failure -j2 "$@"' \
  ctest "$build" "$left_out" "$@" 2>&1 | tee "$log" || status=$?
lap "tests"
# On CI every test must run here too: a session or tool that is missing
# (a test that skipped) fails the run.
if [[ $status -eq 0 && ${CI:-} == true ]] && grep -E ' \((Skipped|Disabled)\)$' "$log" >&2; then
  echo "skipped on CI, where every test must run" >&2
  status=1
fi
rm -f "$log"
exit $status
