#!/bin/bash
# Orca reading edita: run inside a private session bus (dbus-run-session) on the X display the
# test gives, with Orca's speech off (its speech generator's results are in its debug log all
# the same) and its settings in a folder of its own. Opens the dialog, types "ab", a backspace
# and Enter, then stops Orca by its process id. Prints Orca's debug log.
# Usage: orca_probe.sh EDITA WORKDIR TITLE
set -u
program=$1
work=$2
title=$3
rm -rf "$work"
mkdir -p "$work/prefs"
for setting in IsEnabled ScreenReaderEnabled; do
  gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.freedesktop.DBus.Properties.Set org.a11y.Status "$setting" "<true>" >/dev/null || exit 1
done
orca -u "$work/prefs" -d speech --debug-file="$work/orca.log" >"$work/orca.out" 2>&1 &
orca=$!
# Orca is ready once it has said so on its braille line.
for _ in $(seq 100); do
  grep -q "Screen reader on" "$work/orca.log" 2>/dev/null && break
  sleep 0.1
done
"$program" --backend x11 --title "$title" --text "Obs: " >"$work/edita.out" 2>"$work/edita.err" &
edita=$!
wid=$(xdotool search --sync --name "^$title\$" | head -1)
sleep 1
xdotool windowfocus --sync "$wid"
xdotool type --delay 200 ab
sleep 0.5
xdotool key BackSpace
sleep 0.5
xdotool key Return
wait "$edita"
sleep 0.5
kill "$orca"
wait "$orca" 2>/dev/null
cat "$work/orca.log"
echo "result	$(cat "$work/edita.out")"
