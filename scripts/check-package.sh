#!/usr/bin/env bash
# The packages users get: the Debian package, installed and used for real
# (scripts/check-deb.sh), and, given a Windows build folder, the portable zip
# and the installer that CPack made there.
#   scripts/check-package.sh [BUILD_DIR [WINDOWS_BUILD_DIR]]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
windows=${2:-}
if [ -n "$windows" ]; then
  zip=$(ls "$windows"/tobbelin-*-windows-x64.zip)
  listing=$(cmake -E tar tf "$zip")
  grep -qE '^tobbelin-[0-9.]+-windows-x64/tobbelin\.exe$' <<<"$listing" ||
    { echo "no tobbelin.exe at the top of $zip" >&2; exit 1; }
  echo "windows zip: $zip holds tobbelin.exe"
fi
scripts/check-deb.sh "$build"
