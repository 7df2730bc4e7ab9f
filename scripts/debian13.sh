#!/usr/bin/env bash
# The unit, headless and Wayland tests on Debian 13 (trixie): today's GNOME
# Shell and KWin, and the compiler that comes with them. Makes a minimal
# Debian 13 system with debootstrap, from the Debian mirror the host's apt
# uses, installs in it what building and those tests need
# (scripts/setup-debian.sh wayland), builds this checkout there into
# build/debian13 and runs the tests there. Prints how long each part took.
#   scripts/debian13.sh [CTEST ARGUMENTS]   (as root: debootstrap, chroot, namespaces)
# The system is kept in /var/tmp/tobbelin-debian13 (TOBBELIN_DEBIAN13) and
# used again by the next run; on CI (CI=true) it is made afresh.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "run as root: it uses debootstrap, chroot and namespaces" >&2; exit 1; }
command -v debootstrap >/dev/null || scripts/setup-debian.sh test

base=${TOBBELIN_DEBIAN13:-/var/tmp/tobbelin-debian13}
root=$base/root
start=$(date +%s.%N)
lap() { awk -v a="$start" -v b="$(date +%s.%N)" -v what="$1" 'BEGIN { printf "== %s: %.0f s in all\n", what, b - a }'; }

if [ "${CI:-}" = true ] && [ -e "$root" ]; then
  # Never remove a tree that something is still mounted in.
  if grep -q " $root/" /proc/mounts; then echo "$root: something is mounted in it" >&2; exit 1; fi
  rm -rf --one-file-system "$root"
fi
if [ ! -e "$root" ]; then
  # The mirror of the host's Debian packages, as apt itself names it.
  mirror=$(apt-cache policy | awk -v suite="$(. /etc/os-release && echo "$VERSION_CODENAME")/main" \
    '$3 == suite { print $2; exit }')
  mirror=${mirror:-http://deb.debian.org/debian}
  mkdir -p "$base"
  rm -rf --one-file-system "$root.new"
  echo "== debootstrap trixie from $mirror"
  debootstrap --variant=minbase trixie "$root.new" "$mirror" >"$base/debootstrap.log" 2>&1 ||
    { tail -n 20 "$base/debootstrap.log" >&2; exit 1; }
  mv "$root.new" "$root" # only a finished system is used again
  lap "debootstrap"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"
mkdir -p "$root/src" build/debian13

# Runs COMMAND in the Debian 13 system, in a mount namespace of its own (the
# mounts go with it) and, with --private-network, a network namespace of its
# own too: XWayland's abstract sockets (@/tmp/.X11-unix/Xn) are per network
# namespace, so its display numbers never meet the host's X servers. /tmp,
# /run and /dev/shm are its own.
inside() {
  local net=()
  if [ "$1" = --private-network ]; then net=(--net); shift; fi
  unshare --mount "${net[@]}" --fork -- /bin/bash -euc '
    root=$1 src=$2
    shift 2
    # The root a mount point of its own: a session inside may then make its
    # mounts private (unshare cannot, with / not a mount point).
    mount --bind "$root" "$root"
    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys"
    mount --rbind /dev "$root/dev"
    for dir in tmp run dev/shm; do mount -t tmpfs -o mode=1777 tmpfs "$root/$dir"; done
    chmod 755 "$root/run"
    mkdir -m 1777 "$root/tmp/.X11-unix"
    mount --bind "$src" "$root/src"
    [ -z "$(command -v ip)" ] || ip link set lo up 2>/dev/null || true
    exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
      LANG=C.UTF-8 CI="${CI:-}" "$@"
  ' inside "$root" "$PWD" "$@"
}

inside /src/scripts/setup-debian.sh wayland >"$base/packages.log" 2>&1 ||
  { tail -n 30 "$base/packages.log" >&2; exit 1; }
lap "packages"
echo "== in Debian 13: $(inside gnome-shell --version), kwin $(inside kwin_wayland --version 2>/dev/null |
  awk '{ print $2 }'), $(inside g++ --version | head -n 1)"

inside --private-network /bin/bash -euc '
  cd /src
  cmake -S . -B build/debian13 -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOBBELIN_TESTS=ON \
    -DTOBBELIN_BENCH=OFF >/dev/null
  cmake --build build/debian13 -j2 --target tobbelin unit_tests headless_tests fixture_tests \
    wayland_tests
'
lap "build"
status=0
inside --private-network /bin/bash -euc 'cd /src/build/debian13 && ctest -L "unit|headless|wayland" \
  --output-on-failure -j2 "$@"' ctest "$@" || status=$?
lap "tests"
exit $status
