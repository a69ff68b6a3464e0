# What the Orca probes share, sourced by them: a speech-dispatcher of the probe's own (its own
# configuration, socket and logs under $work, the dummy output module playing into ALSA's null
# device, so nothing is heard and no sound server is needed), the desktop's screen reader
# setting turned on, and Orca started with its speech on through that speech-dispatcher and its
# settings in a folder of its own. The caller sets $work and stops $speechd and $orca by their
# process ids.

# Starts speech-dispatcher on $work/speechd/socket: sets $speechd; false when it does not come up.
start_speechd() {
  mkdir -p "$work/speechd/log" "$work/config/speech-dispatcher"
  # Only the dummy module, and no speech-dispatcher started for a client that cannot reach this
  # one (the client library spawns one from the user's configuration, which is this one's copy).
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
  for _ in $(seq 100); do
    [ -S "$work/speechd/socket" ] && return 0
    sleep 0.1
  done
  echo "speech-dispatcher did not open $work/speechd/socket:" >&2
  cat "$work/speechd/out" >&2
  return 1
}

# Turns the screen reader setting on and starts Orca (debug log $work/orca.log): sets $orca once
# Orca says it is on. Orca runs once for a user on the machine: where another has it running it
# refuses to start, and it is started again once that one has ended (for up to a minute).
start_orca() {
  mkdir -p "$work/prefs"
  for setting in IsEnabled ScreenReaderEnabled; do
    gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
      --method org.freedesktop.DBus.Properties.Set org.a11y.Status "$setting" "<true>" >/dev/null || return 1
  done
  for _ in $(seq 60); do
    rm -f "$work/orca.log"
    orca -u "$work/prefs" -e speech --debug-file="$work/orca.log" >"$work/orca.out" 2>&1 &
    orca=$!
    # Orca is ready once it has said so on its braille line.
    for _ in $(seq 100); do
      grep -q "Screen reader on" "$work/orca.log" 2>/dev/null && break
      kill -0 "$orca" 2>/dev/null || break
      sleep 0.1
    done
    grep -q "Another screen reader process is already running" "$work/orca.out" || return 0
    wait "$orca" 2>/dev/null
    sleep 1
  done
  return 0
}

# The number of messages speech-dispatcher gave its module.
speechd_spoken() {
  grep -c 'Module speak!' "$work/speechd/log/speech-dispatcher.log"
}
