#!/bin/bash
# Orca reading edita: run inside a private session bus (dbus-run-session) on the X display the
# test gives, Orca's speech on through a speech-dispatcher of the probe's own (orca_common.sh).
# Opens the dialog, types "ab", a backspace and Enter, then stops Orca and speech-dispatcher by
# their process ids. Prints Orca's debug log, then "result<TAB>TEXT" (what edita printed) and
# "speechd<TAB>N", the number of messages speech-dispatcher gave its module.
# Usage: orca_probe.sh EDITA WORKDIR TITLE
set -u
program=$1
work=$2
title=$3
speechd=""
orca=""
# Whatever goes wrong, what was started here is stopped by its process id.
finish() {
  for pid in $orca $speechd; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
}
trap finish EXIT
. "$(dirname "$0")/orca_common.sh"
rm -rf "$work"
mkdir -p "$work"
start_speechd || exit 1
start_orca || exit 1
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
finish
orca=""
speechd=""
cat "$work/orca.log"
echo "result	$(cat "$work/edita.out")"
echo "speechd	$(speechd_spoken)"
