# What the window tests under Xvfb and Wine share; sourced, after `source_dir` is set. Gives a
# work folder, a way to fail, a way to wait, a chart and a Windows path, and starts an X
# server with a Wine session of its own (start_xvfb). Everything goes at exit.
eval "$("$source_dir/scripts/wine-prefix.sh" env)"

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  if [[ -n "$app_pid" ]]; then kill -KILL "$app_pid" 2>/dev/null || true; fi
  # Wine's session was bound to this X server: the next programs get one of their own.
  wineserver -k 2>/dev/null || true
  env -u DISPLAY "$source_dir/scripts/wine-prefix.sh" start || true
  if [[ -n "$xvfb_pid" ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  chmod -R u+rw "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Runs a check until it succeeds, for at most about sixty seconds.
eventually() {
  for _ in $(seq 600); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}
chart() { printf '#PLAYER 1\r\n#TITLE t\r\n#PLAYLEVEL %s\r\n#00111:01\r\n' "$1"; }
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  eventually test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  DISPLAY=":$(head -n1 "$work/display")"
  export DISPLAY
  # A Wine session of its own whose desktop process knows this X server: Wine's desktop
  # starts with the session's first programs and keeps the display it was started with.
  wineserver -k 2>/dev/null || true
  "$source_dir/scripts/wine-prefix.sh" start
}
