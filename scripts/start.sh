#!/usr/bin/env bash
# Builds Lumwick and starts its window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release
if [[ -x build/release/src/lumwick ]]; then
  exec build/release/src/lumwick "$@"
fi
exec build/release/src/lumwick-cli --help
