#!/usr/bin/env bash
# Installs what building and running need (only what is missing), builds the
# program alone, and starts the companion on your desktop.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh run
cmake --preset release >/dev/null
cmake --build --preset release
exec build/release/tobbelin
