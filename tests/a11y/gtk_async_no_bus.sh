#!/bin/bash
# The non-blocking dialog of a GTK 3 host (tests/hosts/gtk_host.py) with screen readers asked for
# (EDITA_A11Y=1) where the accessibility bus cannot be reached (AT_SPI_BUS_ADDRESS names a socket
# that is not there): opens it, presses Enter on the keyboard, ends the host. Prints the host's
# lines, its exit status ("status<TAB>N") and its standard error's lines ("err<TAB>LINE").
# GTK_HOST_PRELOAD, where set, is preloaded into the host (a sanitized build's runtime).
# Usage: gtk_async_no_bus.sh GTK_HOST WORKDIR TITLE
set -u
host_program=$1
work=$2
title=$3
rm -rf "$work"
mkdir -p "$work"
mkfifo "$work/commands"
host=""
# Whatever goes wrong, the host started here is stopped by its process id.
trap '[ -n "$host" ] && kill "$host" 2>/dev/null' EXIT
env EDITA_A11Y=1 AT_SPI_BUS_ADDRESS="unix:path=$work/no-bus" \
  ${GTK_HOST_PRELOAD:+LD_PRELOAD="$GTK_HOST_PRELOAD" ASAN_OPTIONS=detect_leaks=0} \
  /usr/bin/python3 "$host_program" <"$work/commands" >"$work/host.out" 2>"$work/host.err" &
host=$!
exec 3>"$work/commands"
echo "open async $title" >&3
wid=$(timeout 30 xdotool search --sync --name "^$title\$" | head -1)
if [ -n "$wid" ]; then
  xdotool windowfocus --sync "$wid"
  xdotool key Return
fi
for _ in $(seq 100); do
  grep -q "^result" "$work/host.out" && break
  sleep 0.1
done
echo quit >&3
exec 3>&-
wait "$host"
echo "status	$?"
host=""
grep -v "^painted" "$work/host.out"
sed 's/^/err\t/' "$work/host.err"
