#!/usr/bin/env bash
# Starts the real lumwick under its own Xvfb, reads the window from the X server, clicks the
# execute button on a prepared game directory and checks the result on disk, then asks the
# program to terminate and checks that it saved the game directory.
# usage: xvfb_end_to_end.sh LUMWICK_BINARY
set -euo pipefail
binary=$(realpath "$1")

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  if [[ -n "$app_pid" ]]; then kill -KILL "$app_pid" 2>/dev/null || true; fi
  if [[ -n "$xvfb_pid" ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Runs a check until it succeeds, for at most about thirty seconds (a sanitizer build on a
# busy machine starts slowly).
eventually() {
  for _ in $(seq 300); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}

# The program beside its settings file, which fills the directory box.
mkdir -p "$work/app" "$work/game/song"
cp "$binary" "$work/app/lumwick"
game="$work/game"
printf '[dir]\nbm98dir=%s\n[other]\nkeep=1\n' "$game" >"$work/app/lumwick.ini"
chart() { printf '#PLAYER 1\r\n#TITLE t\r\n#PLAYLEVEL %s\r\n#00111:01\r\n' "$1"; }
printf 'song\\cleared.bms\r\n' >"$game/clear.dat"
chart 0 >"$game/song/cleared.bms"     # cleared at the easy level 0: disabled
chart 0 >"$game/song/uncleared.bms"   # uncleared below the hard level 17: stays
chart 5 >"$game/song/hidden.\$\$\$"   # disabled before: restored

find_window() { window=$(xdotool search --onlyvisible --name '^Lumwick$' 2>/dev/null | head -n1); }
# An X server of its own, and the program on it. Once, in a clean-clone run, the program
# found no server at the display Xvfb had just named: then both start again, once.
start_on_own_display() {
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  eventually test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  DISPLAY=":$(head -n1 "$work/display")"
  export DISPLAY
  QT_QPA_PLATFORM=xcb "$work/app/lumwick" >"$work/app.log" 2>&1 &
  app_pid=$!
  window_or_exit() { find_window || ! kill -0 "$app_pid" 2>/dev/null; }
  eventually window_or_exit && find_window
}
if ! start_on_own_display; then
  if ! grep -q 'could not connect to display' "$work/app.log"; then
    fail "no window appeared: $(cat "$work/app.log")"
  fi
  echo "no X server at $DISPLAY (Xvfb: $(cat "$work/xvfb.log")); starting again" >&2
  kill -KILL "$app_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  start_on_own_display || fail "no window appeared: $(cat "$work/app.log") $(cat "$work/xvfb.log")"
fi

# What the X server knows of the window (there is no window manager, so no frame).
info=$(xwininfo -id "$window")
grep -q '^  Width: 558$' <<<"$info" || fail "width: $info"
grep -q '^  Height: 107$' <<<"$info" || fail "height: $info"
grep -q '^  Absolute upper-left X:  192$' <<<"$info" || fail "x: $info"
grep -q '^  Absolute upper-left Y:  107$' <<<"$info" || fail "y: $info"
[[ $(xdotool getwindowname "$window") == "Lumwick" ]] || fail "title"
hints=$(xprop -id "$window" WM_NORMAL_HINTS)
grep -q 'program specified minimum size: 558 by 107' <<<"$hints" || fail "min size: $hints"
grep -q 'program specified maximum size: 558 by 107' <<<"$hints" || fail "max size: $hints"
has_icon() { xprop -id "$window" _NET_WM_ICON | grep -q 'Icon (32 x 32)'; }
eventually has_icon || fail "no window icon"
# Motif hints: functions, then decorations; neither offers minimising (0x08, 0x20) or
# maximising (0x10, 0x40).
motif=$(xprop -id "$window" _MOTIF_WM_HINTS | sed 's/.*= //')
IFS=', ' read -r _ functions decorations _ <<<"$motif"
[[ $functions == 0x* && $decorations == 0x* ]] || fail "Motif hints: $motif"
(((functions & 0x18) == 0 && (decorations & 0x60) == 0)) || fail "Motif hints: $motif"

# A click in the middle of the execute button (464, 40, 75 x 25).
xdotool mousemove --window "$window" 501 52 click 1
ran() { [[ -e "$game/song/cleared.\$\$\$" && -e "$game/song/hidden.bms" ]]; }
eventually ran || fail "the run did not rename: $(ls "$game/song")"
[[ -e "$game/song/uncleared.bms" && ! -e "$game/song/cleared.bms" ]] || fail "$(ls "$game/song")"

# The level report on the X clipboard, served by the running program.
report() {
  printf 'Level\tSum\tCleared\tDisabled\r\n'
  for level in $(seq 0 16); do
    case $level in
      0) printf '0\t2\t1\t1\r\n' ;;
      5) printf '5\t1\t0\t0\r\n' ;;
      *) printf '%s\t0\t0\t0\r\n' "$level" ;;
    esac
  done
}
report >"$work/expected-report"
timeout 10 xclip -o -selection clipboard -t UTF8_STRING >"$work/clipboard" ||
  fail "cannot read the clipboard"
cmp -s "$work/expected-report" "$work/clipboard" || fail "clipboard: $(od -c "$work/clipboard" | head)"

# Changed by hand while the program runs; shutdown writes the directory box back.
printf '[dir]\nbm98dir=/by/hand\n[other]\nkeep=1\n' >"$work/app/lumwick.ini"
kill -TERM "$app_pid"
status=0
wait "$app_pid" || status=$?
app_pid=""
[[ $status -eq 0 ]] || fail "exit status $status: $(cat "$work/app.log")"
expected=$(printf '[dir]\nbm98dir=%s\n[other]\nkeep=1' "$game")
[[ $(cat "$work/app/lumwick.ini") == "$expected" ]] || fail "settings: $(cat "$work/app/lumwick.ini")"
echo "1 passed, 0 failed"
