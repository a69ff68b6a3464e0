#!/bin/bash
# Orca reading edita: run inside a private session bus (dbus-run-session) on the X display the
# test gives, with Orca's speech on through a speech-dispatcher of the probe's own (its own
# configuration, socket and logs under WORKDIR, the dummy output module playing into ALSA's null
# device, so nothing is heard and no sound server is needed) and Orca's settings in a folder of
# its own. Opens the dialog, types "ab", a backspace and Enter, then stops Orca and
# speech-dispatcher by their process ids. Prints Orca's debug log, then "result<TAB>TEXT" (what
# edita printed) and "speechd<TAB>N", the number of messages speech-dispatcher gave its module.
# Usage: orca_probe.sh EDITA WORKDIR TITLE
set -u
program=$1
work=$2
title=$3
rm -rf "$work"
mkdir -p "$work/prefs" "$work/speechd/log" "$work/config/speech-dispatcher"
# Only the dummy module, and no speech-dispatcher started for a client that cannot reach this one
# (the client library spawns one from the user's configuration, which is this one's copy).
cat >"$work/speechd/speechd.conf" <<'CONF'
LogLevel 4
AudioOutputMethod "alsa"
AudioALSADevice "null"
AddModule "dummy" "sd_dummy" ""
DefaultModule dummy
DisableAutoSpawn
CONF
cp "$work/speechd/speechd.conf" "$work/config/speech-dispatcher/speechd.conf"
export XDG_CONFIG_HOME="$work/config"
export SPEECHD_ADDRESS="unix_socket:$work/speechd/socket"
speech-dispatcher --run-single --timeout 0 --communication-method unix_socket \
  --socket-path "$work/speechd/socket" --config-dir "$work/speechd" --log-dir "$work/speechd/log" \
  --pid-file "$work/speechd/pid" --module-dir /usr/lib/speech-dispatcher-modules \
  >"$work/speechd/out" 2>&1 &
speechd=$!
stop() {
  for pid in "$@"; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
}
for _ in $(seq 100); do
  [ -S "$work/speechd/socket" ] && break
  sleep 0.1
done
if ! [ -S "$work/speechd/socket" ]; then
  echo "speech-dispatcher did not open $work/speechd/socket:" >&2
  cat "$work/speechd/out" >&2
  stop "$speechd"
  exit 1
fi
for setting in IsEnabled ScreenReaderEnabled; do
  gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.freedesktop.DBus.Properties.Set org.a11y.Status "$setting" "<true>" >/dev/null || exit 1
done
orca -u "$work/prefs" -e speech --debug-file="$work/orca.log" >"$work/orca.out" 2>&1 &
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
stop "$orca" "$speechd"
cat "$work/orca.log"
echo "result	$(cat "$work/edita.out")"
echo "speechd	$(grep -c 'Module speak!' "$work/speechd/log/speech-dispatcher.log")"
