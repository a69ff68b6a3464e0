#!/bin/bash
# Orca reading the non-blocking dialog of a GTK 3 host: run inside a private session bus
# (dbus-run-session) on the X display the test gives, Orca's speech on through a
# speech-dispatcher of the probe's own (orca_common.sh).
# Starts the host (tests/hosts/gtk_host.py), has it open the dialog by edit_text_async, types
# "ab", a backspace and Enter, ends the host, then stops Orca by its process id. Prints Orca's
# debug log, then the host's lines, then "speechd<TAB>N", the number of messages
# speech-dispatcher gave its module. GTK_HOST_PRELOAD, where set, is preloaded into the host (a
# sanitized build's runtime).
# Usage: orca_gtk_async_probe.sh GTK_HOST WORKDIR TITLE
set -u
host_program=$1
work=$2
title=$3
orca=""
host=""
speechd=""
# Whatever goes wrong, what was started here is stopped by its process id.
finish() {
  [ -n "$host" ] && kill "$host" 2>/dev/null
  [ -n "$orca" ] && kill "$orca" 2>/dev/null
  [ -n "$speechd" ] && kill "$speechd" 2>/dev/null
  wait 2>/dev/null
}
trap finish EXIT
. "$(dirname "$0")/orca_common.sh"
rm -rf "$work"
mkdir -p "$work"
start_speechd || exit 1
start_orca || exit 1
# The host reads its commands from a pipe held open here until it is told to quit.
mkfifo "$work/commands"
env ${GTK_HOST_PRELOAD:+LD_PRELOAD="$GTK_HOST_PRELOAD" ASAN_OPTIONS=detect_leaks=0} \
  /usr/bin/python3 "$host_program" <"$work/commands" >"$work/host.out" 2>"$work/host.err" &
host=$!
exec 3>"$work/commands"
timeout 30 xdotool search --sync --name "^Host window\$" >/dev/null
echo "open async $title" >&3
wid=$(timeout 30 xdotool search --sync --name "^$title\$" | head -1)
[ -n "$wid" ] || { cat "$work/orca.log" "$work/host.err"; exit 1; }
sleep 1
xdotool windowfocus --sync "$wid"
xdotool type --delay 200 ab
sleep 0.5
xdotool key BackSpace
sleep 0.5
xdotool key Return
for _ in $(seq 100); do
  grep -q "^result" "$work/host.out" && break
  sleep 0.1
done
echo quit >&3
exec 3>&-
wait "$host"
host=""
sleep 0.5
kill "$orca" "$speechd"
wait "$orca" "$speechd" 2>/dev/null
orca=""
speechd=""
cat "$work/orca.log"
grep -v "^painted" "$work/host.out"
echo "speechd	$(speechd_spoken)"
