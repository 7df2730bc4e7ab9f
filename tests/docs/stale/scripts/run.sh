#!/usr/bin/env bash
# Builds the program.
set -euo pipefail
cmake --preset dev
