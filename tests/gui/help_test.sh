#!/usr/bin/env bash
# The window program's --help and --version print and end without a display, and open no
# window where there is one.
# usage: help_test.sh LUMWICK VERSION
set -uo pipefail
program=$1
version=$2
status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}
# Without any display: Qt would abort the program before it could print anything.
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@" 2>&1; }

out=$(run --version)
code=$?
[[ $code -eq 0 ]] || fail "--version exits $code"
[[ $out == "lumwick $version" ]] || fail "--version prints: $out"

for option in --help -h; do
  out=$(run "$option")
  code=$?
  [[ $code -eq 0 ]] || fail "$option exits $code"
  [[ $(head -n1 <<<"$out") == "usage: lumwick" ]] || fail "$option prints: $out"
  grep -q -- '--version' <<<"$out" || fail "$option does not name --version: $out"
done
[[ $status -eq 0 ]] && echo "3 passed, 0 failed"
exit $status
