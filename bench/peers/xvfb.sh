# Sourced by the scripts here: startXvfb FIRST LAST LOG starts a private Xvfb (1280x800x24,
# -noreset: the server would otherwise reset each time the last client leaves, that is between
# any two runs) on the first free display from :FIRST to :LAST, in a range of its own so a test
# run at the same time does not take the number; it sets `display` and `xvfbPid`, or fails with
# the server's log on standard error. The caller stops it by `xvfbPid`.
startXvfb() {
  local first="$1" last="$2" log="$3" n
  display=""
  xvfbPid=""
  for n in $(seq "$first" "$last"); do
    { [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; } && continue
    Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp -noreset >"$log" 2>&1 &
    xvfbPid=$!
    for _ in $(seq 100); do
      if xdpyinfo -display ":$n" >/dev/null 2>&1; then display=":$n"; return 0; fi
      kill -0 "$xvfbPid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$xvfbPid" 2>/dev/null || true
    wait "$xvfbPid" 2>/dev/null || true
    xvfbPid=""
  done
  echo "Xvfb did not start:" >&2
  cat "$log" >&2
  return 1
}
