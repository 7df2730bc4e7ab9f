#!/usr/bin/env bash
# Runs the tests; asks nobody for root.
set -euo pipefail
scripts/run.sh
TOBBELIN_TEST_WRAPPER="/usr/bin/valgrind -q --error-exitcode=99" \
  run_ctest --preset dev -L x11 -E 'QuickHandTest' -j2
