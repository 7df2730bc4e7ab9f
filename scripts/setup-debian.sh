#!/usr/bin/env bash
# Installs the Debian packages that are missing, for one purpose or more:
#   scripts/setup-debian.sh run      building and running the program only
#   scripts/setup-debian.sh dev      that, and what the unit and headless
#                                    tests need (`cmake --preset dev` leaves
#                                    out the suites whose tools are missing)
#   scripts/setup-debian.sh wayland  that, and what the unit, headless and
#                                    Wayland tests need (scripts/debian-system.sh
#                                    installs this in its Debian 13 and
#                                    testing systems)
#   scripts/setup-debian.sh wlroots  sway, labwc and grim, for the Wayland
#                                    tests (Debian 13 and later; not test)
#   scripts/setup-debian.sh deb      building the program and its .deb, and
#                                    lintian (scripts/release.sh installs this,
#                                    and windows, in its Debian systems)
#   scripts/setup-debian.sh windows  cross-building the Windows executable,
#                                    its zip and its installer
#   scripts/setup-debian.sh arm64    cross-building the program and its .deb
#                                    for arm64 (the Raspberry Pi's Debian):
#                                    the cross compiler and the arm64 copies
#                                    of the libraries (multiarch)
#   scripts/setup-debian.sh release  what scripts/release.sh needs on this
#                                    machine: the Debian systems and a virtual
#                                    display to try the packages on
#   scripts/setup-debian.sh test     all of that, and everything the other
#                                    tests, the checks and the benchmarks
#                                    need, the arm64 build of the tests and
#                                    qemu-user to run it (default)
# Run as root, or as a user who may sudo.
set -euo pipefail

run_packages=(
  cmake ninja-build g++
  libx11-dev libx11-xcb-dev libxcb1-dev libxext-dev libxrandr-dev libsystemd-dev
  # Under XWayland the program asks the compositor for its outputs (xdg-output).
  libwayland-dev wayland-protocols pkg-config
)

dev_packages=(
  libgtest-dev libgmock-dev libxtst-dev
  # The documents' check (a unit test).
  python3
)

wayland_packages=(
  # The one X11 test among them runs under openbox on Xvfb.
  openbox
  # Headless GNOME Shell and KWin with XWayland, a native GTK 4 window, the
  # pointer moved through their own remote input, their screenshots (read
  # with ImageMagick; KWin without OpenGL has none: a private Xvfb shows its
  # outputs); node checks the extension for GNOME 45 and later.
  gnome-shell xwayland dbus-daemon libglib2.0-bin gnome-screenshot python3-gi gir1.2-gtk-4.0
  kwin-wayland plasma-wayland-protocols nodejs imagemagick xvfb
  # socat relays the session bus to the program, so a test can take it away.
  socat
)
# Headless sway and labwc (wlroots) with XWayland; grim takes their
# screenshots, wayland-info lists what they offer, xwininfo finds the head.
# Debian 13 and later: Debian 12 has no labwc, and its sway is too old.
wlroots_packages=(sway labwc grim wayland-utils x11-utils)

deb_packages=(dpkg-dev file lintian)
windows_packages=(g++-mingw-w64-x86-64-win32 nsis)
# The run packages' libraries, for arm64 (multiarch); binutils for arm64 come
# with the compiler, and dpkg-shlibdeps reads the program with them.
arm64_packages=(
  g++-aarch64-linux-gnu
  libx11-dev:arm64 libx11-xcb-dev:arm64 libxcb1-dev:arm64 libxext-dev:arm64 libxrandr-dev:arm64
  libsystemd-dev:arm64 libwayland-dev:arm64
)
# The tests built for arm64, run under qemu-user (invoked directly: no
# binfmt_misc is needed).
arm64_test_packages=(qemu-user libstdc++6:arm64 libgtest-dev:arm64 libgmock-dev:arm64 libxtst-dev:arm64)
release_packages=(debootstrap xvfb openbox x11-utils xdotool desktop-file-utils)

test_packages=(
  clang-format clang-tidy clang libclang-rt-14-dev valgrind
  xvfb openbox x11-utils x11-xserver-utils xdotool imagemagick x11-apps
  # The window managers and compositors the desktops tests run under; a
  # session bus for those that want one (dbus-run-session); the settings
  # schema marco does not start without.
  xfwm4 fluxbox icewm i3-wm awesome metacity marco mate-settings-daemon-common mutter
  kwin-x11 picom dbus-daemon
  # The benchmarks (strace counts system calls, X-Resource names the process of an X
  # connection, libfaketime speeds up the long run's clock).
  libbenchmark-dev libxres-dev strace libfaketime
  g++-mingw-w64-x86-64 wine wine64
  # Xorg with its dummy driver: two real outputs, which Wine reads as two
  # monitors (the Wine tests of a monitor taken away).
  xserver-xorg-core xserver-xorg-video-dummy
)

packages=()
for purpose in "${@:-test}"; do
  case "$purpose" in
    run) packages+=("${run_packages[@]}") ;;
    dev) packages+=("${run_packages[@]}" "${dev_packages[@]}") ;;
    wayland) packages+=("${run_packages[@]}" "${dev_packages[@]}" "${wayland_packages[@]}") ;;
    deb) packages+=("${run_packages[@]}" "${deb_packages[@]}") ;;
    windows) packages+=("${run_packages[@]}" "${windows_packages[@]}") ;;
    arm64) packages+=("${run_packages[@]}" "${arm64_packages[@]}") ;;
    wlroots) packages+=("${wlroots_packages[@]}") ;;
    release) packages+=("${release_packages[@]}") ;;
    test)
      packages+=("${run_packages[@]}" "${dev_packages[@]}" "${wayland_packages[@]}"
        "${deb_packages[@]}" "${windows_packages[@]}" "${arm64_packages[@]}"
        "${arm64_test_packages[@]}" "${release_packages[@]}" "${test_packages[@]}")
      ;;
    *)
      echo "usage: scripts/setup-debian.sh [run|dev|wayland|wlroots|deb|windows|arm64|release|test]..." >&2
      exit 2
      ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  [[ $(dpkg-query -W -f='${Status}' "$p" 2>/dev/null) == *"install ok installed"* ]] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
# Packages of another architecture (name:arm64) need dpkg to know it first.
for arch in $(printf '%s\n' "${missing[@]}" | sed -n 's/.*:\(.*\)/\1/p' | sort -u); do
  dpkg --print-foreign-architectures | grep -qx "$arch" || $sudo dpkg --add-architecture "$arch"
done
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq \
  --no-install-recommends "${missing[@]}"
