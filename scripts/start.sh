#!/usr/bin/env bash
# Builds the Linux programs (no tests: CMake preset `programs`, in build/programs) and starts
# Lumwick's window, with any arguments given. Installs only what that needs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --programs
cmake --preset programs >/dev/null
cmake --build --preset programs
exec build/programs/src/lumwick "$@"
