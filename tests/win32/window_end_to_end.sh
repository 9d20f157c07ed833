#!/usr/bin/env bash
# Lumwick.exe end to end under Xvfb and Wine, in the code page the environment's locale gives
# Wine (scripts/test-windows.sh runs it in 1252 and in 932): the window found by its
# caption, a game directory typed into its box, the run button pressed, the clipboard read
# from the X side and compared with lumwick-cli.exe's report; closed, the settings file
# beside it; started again, its box filled, and kept when the folder chooser is cancelled;
# the error box (a settings file that cannot be written, at shutdown) and the message box (a
# game directory that does not exist) found by their caption, the application title, and
# closed with Enter; first focus and tab order, by running from the keyboard alone. With
# SCREENSHOT, the window with the directory typed is saved there.
#
#   window_end_to_end.sh SOURCE_DIR LUMWICK_EXE LUMWICK_CLI_EXE [SCREENSHOT.png]
set -euo pipefail
source_dir=$1 exe=$2 cli=$3 screenshot=${4:-}
# shellcheck source=tests/win32/wine_window_harness.sh
. "$source_dir/tests/win32/wine_window_harness.sh"

# The program under another name: the boxes take their caption from it ("Mytool"), the main
# window keeps "Lumwick", and the settings file is mytool.ini beside it.
mkdir -p "$work/app" "$work/game/song"
cp "$exe" "$work/app/MyTool.Exe"
game="$work/game"
game_windows=$(windows_path "$game")
printf 'song\\cleared.bms\r\n' >"$game/clear.dat"
chart 0 >"$game/song/cleared.bms"    # cleared at the easy level 0: disabled
chart 0 >"$game/song/uncleared.bms"  # uncleared below the hard level 17: stays
chart 5 >"$game/song/hidden.\$\$\$"  # disabled before: restored
cp -a "$game" "$work/game-for-cli"

start_xvfb

start() {
  wine "$work/app/MyTool.Exe" >"$work/app.log" 2>&1 &
  app_pid=$!
  eventually find_window || fail "no window appeared: $(cat "$work/app.log")"
  application=$(xdotool search --name '^Mytool$' 2>/dev/null || true)
  application=${application:-none}
}
find_window() {
  window=$(xdotool search --onlyvisible --name '^Lumwick$' 2>/dev/null | head -n1 || true)
  [[ -n "$window" ]]
}
# The application window carries the same caption (Wine maps it, at no size): a box is a
# window of that caption that was not there when the program had started.
find_box() {
  box=$(xdotool search --onlyvisible --name '^Mytool$' 2>/dev/null | grep -vxF "$application" |
    head -n1 || true)
  [[ -n "$box" ]]
}
box_gone() { ! find_box; }
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
stop() {
  # taskkill without /f asks the window to close, as its close box would.
  wine taskkill /im MyTool.Exe >/dev/null 2>&1 || true
  local status=0
  wait "$app_pid" || status=$?
  app_pid=""
  [[ $status -eq 0 ]] || fail "exit status $status: $(cat "$work/app.log")"
}

start
info=$(xwininfo -id "$window")
grep -q '^  Width: 558$' <<<"$info" || fail "width: $info"
grep -q '^  Height: 107$' <<<"$info" || fail "height: $info"

# Type the game directory into its box (96, 11, 356 x 20), then press the run button
# (464, 40, 75 x 25).
click 200 21
xdotool type --delay 5 "$game_windows"
sleep 0.5
if [[ -n "$screenshot" ]]; then import -window "$window" "$screenshot"; fi
click 501 52
ran() { [[ -e "$game/song/cleared.\$\$\$" && -e "$game/song/hidden.bms" ]]; }
eventually ran || fail "the run did not rename: $(ls "$game/song")"
[[ -e "$game/song/uncleared.bms" && ! -e "$game/song/cleared.bms" ]] || fail "$(ls "$game/song")"

# The clipboard, read from the X side while the program runs, is the CLI's report. Wine hands
# text to X with LF line ends (a Windows program pastes CR LF), so CRs are left out.
wine "$cli" "Z:${work//\//\\}\\game-for-cli" | tr -d '\r' >"$work/cli-report"
[[ $(wc -l <"$work/cli-report") -eq 18 ]] || fail "CLI report: $(cat "$work/cli-report")"
clipboard() {
  timeout 10 xclip -o -selection clipboard >"$work/clipboard" 2>/dev/null &&
    cmp -s "$work/cli-report" "$work/clipboard"
}
eventually clipboard || fail "clipboard: $(od -c "$work/clipboard" | head -5)"

# Closed: the directory is in the settings file beside the program.
stop
expected=$(printf '[dir]\r\nbm98dir=%s\r' "$game_windows")
[[ $(cat "$work/app/mytool.ini") == "$expected" ]] || fail "settings: $(od -c "$work/app/mytool.ini")"

# Started again, the box holds the directory. The folder chooser (the select button at 465, 8,
# 75 x 25), cancelled with Escape, leaves it as it was: a press of the run button alone runs
# on it.
printf 'stale' | xclip -selection clipboard -i
start
visible() { xdotool search --onlyvisible --name '.' 2>/dev/null | sort; }
before=$(visible)
click 502 20
find_chooser() {
  chooser=$(comm -13 <(echo "$before") <(visible) | head -n1)
  [[ -n "$chooser" ]]
}
eventually find_chooser || fail "no folder chooser"
xdotool key --window "$chooser" Escape
chooser_gone() { ! visible | grep -qxF "$chooser"; }
eventually chooser_gone || fail "the folder chooser did not close"
click 501 52
eventually clipboard || fail "second run: $(od -c "$work/clipboard" | head -5)"

# A settings file that cannot be written (read-only): at shutdown the error box, captioned
# with the application title, closed with Enter; the file stays as it was.
chmod a-w "$work/app/mytool.ini"
wine taskkill /im MyTool.Exe >/dev/null 2>&1 || true
eventually find_box || fail "no error box"
xdotool key --window "$box" Return
eventually box_gone || fail "the error box did not close"
status=0
wait "$app_pid" || status=$?
app_pid=""
[[ $status -eq 0 ]] || fail "exit status $status after the error box"
[[ $(cat "$work/app/mytool.ini") == "$expected" ]] || fail "settings: $(cat "$work/app/mytool.ini")"
chmod u+w "$work/app/mytool.ini"

# A game directory that does not exist: the message box, closed with Enter.
printf '[dir]\r\nbm98dir=Z:\\nowhere\\at\\all\r\n' >"$work/app/mytool.ini"
start
click 501 52
eventually find_box || fail "no message box"
xdotool key --window "$box" Return
eventually box_gone || fail "the message box did not close"
stop

# The keyboard alone: when the window first becomes active the focus is in the directory box,
# and Tab goes from there to the select button, the two level boxes and the run button; a
# press of the space bar there runs. (Four presses that stop anywhere else would open the
# folder chooser, tick the check box off or type into a level box: no report then.)
rm -f "$work/app/mytool.ini"
printf 'stale' | xclip -selection clipboard -i
start
xdotool windowfocus --sync "$window"  # the X focus, as the desktop gives a new window
xdotool type --delay 5 "$game_windows"
xdotool key --delay 50 Tab Tab Tab Tab space
eventually clipboard || fail "run by keyboard: $(od -c "$work/clipboard" | head -5)"
stop
[[ $(cat "$work/app/mytool.ini") == "$expected" ]] || fail "settings: $(cat "$work/app/mytool.ini")"
echo "Lumwick.exe under Wine: all checks passed"
