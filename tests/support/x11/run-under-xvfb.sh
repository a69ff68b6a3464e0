#!/usr/bin/env bash
# Runs a command against a private Xvfb server, so display tests need no desktop and never
# touch the user's session. Exit 77 tells ctest the test was skipped.
#
# ctest runs every case of a display suite through this script, each against a server of its
# own; listing a suite's cases, which ctest does once after the build, needs no server at all.
set -u

if [ $# -eq 0 ]; then
  echo "usage: $0 command [args...]" >&2
  exit 2
fi
for argument in "$@"; do
  if [ "$argument" = "--gtest_list_tests" ]; then
    exec "$@"
  fi
done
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

# Xvfb picks a free display number itself and writes it to the descriptor given with
# -displayfd once it accepts connections, so runs started together never share a server.
# -noreset: by default the server resets whenever its last client leaves, and refuses
# connections meanwhile; between two tests that is exactly when the next one connects.
fifo="$(mktemp -u)"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$fifo" >"$logFile" 2>&1 &
xvfbPid=$!
number=""
read -r -t 15 number <"$fifo" || true
rm -f "$fifo"
if [ -z "$number" ] || ! xdpyinfo -display ":$number" >/dev/null 2>&1; then
  echo "Xvfb did not start; its last output:" >&2
  cat "$logFile" >&2
  exit 1
fi
display=":$number"

unset WAYLAND_DISPLAY
DISPLAY="$display" SDL_VIDEODRIVER=x11 "$@"
