#!/usr/bin/python3
"""A screen reader's walk of the accessibility bus the session bus of DBUS_SESSION_BUS_ADDRESS
leads to (pyatspi): every application on it and its windows, once the windows titled TITLE are
all there, or SECONDS have passed (an application registers itself when its toolkit is ready,
so a walk may come before it). One "WHAT<TAB>VALUE" line a finding:

  application<TAB>NAME<TAB>TOOLKIT<TAB>ROLE NAME|...   each application and its windows
  silent<TAB>PROCESS ID                                an application on the registry whose
                                                       connection does not answer
  window<TAB>TITLE<TAB>APPLICATION<TAB>KEYS            each window titled TITLE found, the
                                                       application it is in and its push and
                                                       toggle buttons

Usage: atspi_walk.py SECONDS TITLE..."""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
import pyatspi  # noqa: E402

# A call an application does not answer is given up after this long (libatspi waits 25 s
# otherwise): a screen reader's walk is not held up by it.
Atspi.set_timeout(500, 500)


def answers(app):
    # libatspi gives no name for what it was not told.
    try:
        return app.get_toolkit_name() is not None
    except GLib.GError:
        return False


def main():
    seconds, titles = float(sys.argv[1]), sys.argv[2:]
    deadline = time.monotonic() + seconds
    while True:
        listed = [app for app in pyatspi.Registry.getDesktop(0) if app is not None]
        applications = [app for app in listed if answers(app)]
        found = [(app, window) for app in applications for window in app if window is not None
                 and window.name in titles]
        if {window.name for _, window in found} == set(titles) or time.monotonic() > deadline:
            break
        time.sleep(0.1)
    for app in applications:
        windows = "|".join("%s %s" % (w.getRoleName(), w.name) for w in app if w is not None)
        print("application\t%s\t%s\t%s" % (app.name, app.get_toolkit_name(), windows))
    for app in listed:
        if app not in applications:
            print("silent\t%d" % app.get_process_id())
    for app, window in found:
        keys = [c for c in window if c.getRole() in (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON)]
        print("window\t%s\t%s\t%d" % (window.name, app.name, len(keys)))


main()
