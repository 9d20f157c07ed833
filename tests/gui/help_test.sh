#!/usr/bin/env bash
# The window program's --help and --version print and end without a display, and open no
# window where there is one. Without a display the window says so in one line and ends with
# status 1; a platform named by hand (offscreen) still opens it.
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

# No display at all: one line on standard error, nothing on standard output, status 1.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" >"$work/out" 2>"$work/err"
code=$?
[[ $code -eq 1 ]] || fail "without a display: exits $code: $(cat "$work/err")"
[[ ! -s "$work/out" ]] || fail "without a display: prints $(cat "$work/out")"
[[ $(wc -l <"$work/err") -eq 1 ]] && grep -q 'desktop.*lumwick-cli' "$work/err" ||
  fail "without a display: says $(cat "$work/err")"
# An empty variable is no display either.
DISPLAY= WAYLAND_DISPLAY= env -u QT_QPA_PLATFORM "$program" >/dev/null 2>&1
code=$?
[[ $code -eq 1 ]] || fail "with empty DISPLAY and WAYLAND_DISPLAY: exits $code"

# Offscreen, by QT_QPA_PLATFORM or by Qt's -platform option, the window opens and runs until
# it is stopped (by SIGTERM after three seconds). A copy runs, so that its settings file is
# written beside it in the temporary folder.
cp "$program" "$work/lumwick"
for way in env option; do
  if [[ $way == env ]]; then
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen \
      timeout 3 "$work/lumwick" >"$work/out" 2>"$work/err"
  else
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
      timeout 3 "$work/lumwick" -platform offscreen >"$work/out" 2>"$work/err"
  fi
  code=$?
  [[ $code -eq 124 ]] || fail "offscreen ($way): ended by itself with $code: $(cat "$work/err")"
  ! grep -q 'desktop' "$work/err" || fail "offscreen ($way): says $(cat "$work/err")"
done
[[ $status -eq 0 ]] && echo "8 passed, 0 failed"
exit $status
