#!/usr/bin/env bash
# Upgrading Debian 12 to 13 with the package installed, simulated: the files
# `cmake --install` lays out (as the package installs them) serve a GNOME 43
# session on this Debian 12 machine, where the program offers its one step
# and the user takes it; the home that session leaves (the user's settings,
# with the extension's two forms turned on) and the same installed files
# then serve a GNOME 48 session in the Debian 13 system of
# `scripts/debian-system.sh 13`, where the eyes must follow over a native
# window with no further step.
# What it does not do: install or upgrade a package with apt, or carry
# anything but the user's home from one system to the other.
#   tests/wayland/upgrade-12-to-13.sh   (as root, once build/dev and
#   scripts/debian-system.sh 13's system and build/debian13 are there)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=${TOBBELIN_DEBIAN13:-/var/tmp/tobbelin-debian13}/root
[ -d "$root" ] && [ -d build/debian13 ] || { echo "run scripts/debian-system.sh 13 first" >&2; exit 1; }
carried=build/upgrade-12-to-13
rm -rf "$carried"
mkdir -p "$carried"

echo "== GNOME $(gnome-shell --version | awk '{ print $3 }') here: the installed files, the offered step"
cmake --build build/dev --target tobbelin gnome_upgrade_tests >/dev/null
cmake --install build/dev --prefix "$PWD/$carried/usr" >/dev/null
TOBBELIN_UPGRADE=$PWD/$carried build/dev/tests/wayland/gnome_upgrade_tests \
  --gtest_filter='GnomeUpgradeTest.First*'

echo "== GNOME in Debian 13: the same files, the home carried over"
# As scripts/debian-system.sh runs its tests: in the system, in namespaces of
# its own, the checkout at /src.
unshare --mount --net --fork -- /bin/bash -euc '
  root=$1 src=$2
  mount --bind "$root" "$root"
  mount -t proc proc "$root/proc"
  mount --rbind /sys "$root/sys"
  mount --rbind /dev "$root/dev"
  for dir in tmp run dev/shm; do mount -t tmpfs -o mode=1777 tmpfs "$root/$dir"; done
  chmod 755 "$root/run"
  mkdir -m 1777 "$root/tmp/.X11-unix"
  mount --bind "$src" "$root/src"
  [ -z "$(command -v ip)" ] || ip link set lo up 2>/dev/null || true
  exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    TOBBELIN_UPGRADE=/src/build/upgrade-12-to-13 /bin/bash -euc "
      cd /src
      cmake --build build/debian13 --target gnome_upgrade_tests >/dev/null
      echo \"   \$(gnome-shell --version)\"
      build/debian13/tests/wayland/gnome_upgrade_tests --gtest_filter=\"GnomeUpgradeTest.Then*\"
    "
' upgrade "$root" "$PWD"
