#!/usr/bin/env bash
# Installs what each purpose needs.
set -euo pipefail
run_packages=(
  cmake ninja-build g++ libx11-dev pkg-config
  # Under XWayland, the compositor's outputs.
  libwayland-dev
)
windows_packages=(g++-mingw-w64-x86-64-win32 nsis)
packages=()
for purpose in "$@"; do
  case "$purpose" in
    run) packages+=("${run_packages[@]}") ;;
    windows) packages+=("${run_packages[@]}" "${windows_packages[@]}") ;;
  esac
done
apt-get install -y "${packages[@]}"
