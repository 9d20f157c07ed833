#!/usr/bin/env bash
# The Win32 list window's tests (win32_list_window_test.cc), which make windows in their own
# process, under an X server and a Wine session of their own.
#
#   win32_list_window_test.sh SOURCE_DIR TEST_EXE
set -euo pipefail
source_dir=$1 exe=$2
# shellcheck source=tests/win32/wine_window_harness.sh
. "$source_dir/tests/win32/wine_window_harness.sh"
start_xvfb
wine "$exe"
