#!/usr/bin/env bash
# Runs a command against a private Xvfb server, so display tests need no desktop and never
# touch the user's session. Exit 77 tells ctest the test was skipped.
set -u

if [ $# -eq 0 ]; then
  echo "usage: $0 command [args...]" >&2
  exit 2
fi
for tool in Xvfb xdotool xdpyinfo; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (apt-get install xvfb xdotool x11-utils)" >&2
    exit 77
  fi
done

xvfbPid=""
logFile="$(mktemp)"
cleanup() {
  if [ -n "$xvfbPid" ]; then
    kill "$xvfbPid" 2>/dev/null
    wait "$xvfbPid" 2>/dev/null
  fi
  rm -f "$logFile"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Another test run may claim the same number between our check and Xvfb's start; Xvfb then
# exits at once and the next number is tried. One that starts but never answers is a broken
# installation, not a clash, so there is no point trying further numbers.
display=""
for n in $(seq 90 189); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
  # -noreset: by default the server resets whenever its last client leaves, and refuses
  # connections meanwhile; between two tests that is exactly when the next one connects.
  Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp -noreset >"$logFile" 2>&1 &
  xvfbPid=$!
  for _ in $(seq 100); do
    if xdpyinfo -display ":$n" >/dev/null 2>&1; then
      display=":$n"
      break
    fi
    kill -0 "$xvfbPid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$display" ] && break
  if kill -0 "$xvfbPid" 2>/dev/null; then
    echo "Xvfb :$n started but accepted no connection within 10 s" >&2
    break
  fi
  wait "$xvfbPid" 2>/dev/null
  xvfbPid=""
done
if [ -z "$display" ]; then
  echo "Xvfb did not start; its last output:" >&2
  cat "$logFile" >&2
  exit 1
fi

unset WAYLAND_DISPLAY
DISPLAY="$display" SDL_VIDEODRIVER=x11 "$@"
