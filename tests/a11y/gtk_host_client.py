#!/usr/bin/python3
"""A screen reader's view of a GTK 3 host that opens edita: run inside a private session bus
(dbus-run-session), it turns the desktop's accessibility on, starts gtk_host.py, finds the host's
application on the accessibility bus by its window, lets it open the dialog, and reads the same
application again: its toolkit, its windows (the host's and the dialog, by role and name), then
presses q and Enter on the dialog's keys through their actions, and reads the host's windows once
the dialog is gone, served by the host's own loop again. One "WHAT<TAB>VALUE" line a
finding; the host's own lines last. Usage: gtk_host_client.py GTK_HOST TITLE"""
import os
import subprocess
import sys

import pyatspi

from atspi_common import finish, say, turn_on, until


def host_application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and any(w is not None and w.name == "Host window" for w in app):
            return app
    return None


def child(app, name):
    for w in app:
        if w is not None and w.name == name:
            return w
    return None


def main():
    host_program, title = sys.argv[1:3]
    turn_on()
    # A sanitized build's libraries need their runtime preloaded into the host alone; the
    # interpreter's own allocations live until it ends, so leaks are left to the C++ suites.
    environment = dict(os.environ)
    if os.environ.get("GTK_HOST_PRELOAD"):
        environment.update(LD_PRELOAD=os.environ["GTK_HOST_PRELOAD"], ASAN_OPTIONS="detect_leaks=0:abort_on_error=1")
    host = subprocess.Popen([sys.executable, host_program, title], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            text=True, env=environment)
    try:
        app = until(host_application)
        if app is None:
            say("error", "no application with the host's window on the accessibility bus")
            return
        host.stdin.write("go\n")
        host.stdin.flush()
        dialog = until(lambda: child(app, title))
        if dialog is None:
            say("error", "no dialog titled %r among the host's windows: %r" % (title, [w.name for w in app]))
            return
        say("toolkit", app.get_toolkit_name())
        say("windows", "|".join("%s %s" % (w.getRoleName(), w.name) for w in app))
        say("dialog parent", "same" if dialog.parent == app else "another")
        buttons = [c for c in dialog if c.getRole() in (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON)]
        say("buttons", len(buttons))
        [b for b in buttons if b.name in ("q", "Q")][0].queryAction().doAction(0)
        [b for b in buttons if b.name == "Enter"][0].queryAction().doAction(0)
        until(lambda: None if child(app, title) is not None else True, 10)
        say("after", "|".join("%s %s" % (w.getRoleName(), w.name) for w in app))
        host.stdin.write("quit\n")
        host.stdin.flush()
    finally:
        out = finish(host, 20)
        sys.stdout.write(out)
        say("status", host.returncode)


main()
