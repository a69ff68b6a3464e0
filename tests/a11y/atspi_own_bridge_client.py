#!/usr/bin/python3
"""A screen reader's view of a GTK 3 host that opens edita without blocking (edit_text_async):
run inside a private session bus (dbus-run-session), it turns the desktop's accessibility on,
listens to the events a screen reader listens to, starts the host (tests/hosts/gtk_host.py) and
walks the desktop before the dialog, while it is open and after it has ended:

  before / after   the application holding "Host window": its name, toolkit and windows
  app              the application holding the dialog: "own" when it is another than the host's,
                   its name and toolkit
  keys             the dialog's keys; "line" the edit line's role and text, before and after the
                   key q was pressed through its action "click"; "states" its states,
                   "relation" its relations, "at" the character at offset 0 with its bounds
  host events      how many events the host's application told of the dialog's objects
  event            "TYPE<TAB>SOURCE ROLE<TAB>SOURCE NAME" for each event from the dialog's
                   application, in order
  gone             "yes" once the dialog's application has left the desktop

With "blocking" after the title, the host also opens a blocking dialog (edit_text) before the
non-blocking one and another after it, titled "TITLE first" and "TITLE then", reported as
"first" and "then": whose application holds it ("the host's" or "own"), each closed by its
Enter key's action.

One "WHAT<TAB>VALUE" line a finding; the host's own lines last.
Usage: atspi_own_bridge_client.py GTK_HOST TITLE [blocking]"""
import os
import select
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

from atspi_common import finish, say, turn_on

EVENTS = ["window:activate", "window:create", "object:state-changed:focused", "object:text-changed:insert",
          "object:children-changed", "focus:"]


def pump_until(find, seconds=20):
    """What find returns once it is not None, the events read all the while; None after seconds."""
    context = GLib.MainContext.default()
    end = GLib.get_monotonic_time() + int(seconds * 1e6)
    while GLib.get_monotonic_time() < end:
        while context.iteration(False):
            pass
        found = find()
        if found is not None:
            return found
        GLib.usleep(20000)
    return None


def applications():
    return [app for app in pyatspi.Registry.getDesktop(0) if app is not None]


def holding(name):
    for app in applications():
        try:
            if any(w is not None and w.name == name for w in app):
                return app
        except Exception:  # an application gone while it was walked
            continue
    return None


def window(app, name):
    return [w for w in app if w is not None and w.name == name][0]


def describe(app):
    return "%s|%s|%s" % (app.name, app.get_toolkit_name(),
                         ",".join("%s %s" % (w.getRoleName(), w.name) for w in app if w is not None))


def main():
    host_program, title = sys.argv[1:3]
    first = sys.argv[3] if len(sys.argv) > 3 else ""
    turn_on()
    heard = []
    told = []  # the host's lines read before it ended

    def listener(event):
        heard.append(event)

    for e in EVENTS:
        pyatspi.Registry.registerEventListener(listener, e)
    environment = dict(os.environ)
    if os.environ.get("GTK_HOST_PRELOAD"):
        # A sanitized build's libraries need their runtime preloaded into the host. Its leaks
        # are looked for, but for the interpreter's own, which live until it ends: the dialog's
        # thread and the bus's run no Python, so what they leave behind is still reported.
        environment.update(LD_PRELOAD=os.environ["GTK_HOST_PRELOAD"],
                           ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:abort_on_error=1")
        suppressions = tempfile.NamedTemporaryFile("w", suffix=".supp", delete=False)
        with open(os.environ["GTK_HOST_LSAN_SUPPRESSIONS"]) as project:
            suppressions.write(project.read())
        suppressions.write("leak:python3\nleak:libpython3\nleak:libffi.so\nleak:libgirepository\n")
        suppressions.close()
        environment.update(LSAN_OPTIONS="suppressions=%s:print_suppressions=0" % suppressions.name)
    host = subprocess.Popen([sys.executable, host_program], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                            env=environment)
    try:
        host_app = pump_until(lambda: holding("Host window"))
        if host_app is None:
            say("error", "no application with the host's window on the accessibility bus")
            return
        say("before", describe(host_app))

        def until_result():
            """The host's lines read until it has told the dialog's result."""
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline and select.select([host.stdout], [], [], 1)[0]:
                line = host.stdout.readline()
                if not line:
                    break
                told.append(line)
                if line.startswith("result\t"):
                    break

        def blocking(which):
            host.stdin.write("open blocking %s %s\n" % (title, which))
            host.stdin.flush()
            holder = pump_until(lambda: holding("%s %s" % (title, which)))
            if holder is None:
                say("error", "no application holds the blocking dialog %r" % which)
                return
            say(which, "the host's" if holder.app.bus_name == host_app.app.bus_name else "own")
            keys = window(holder, "%s %s" % (title, which))
            [k for k in keys if k.name == "Enter"][0].queryAction().doAction(0)
            until_result()

        if first == "blocking":
            blocking("first")
        host.stdin.write("open async %s\n" % title)
        host.stdin.flush()
        app = pump_until(lambda: holding(title))
        if app is None:
            say("error", "no application on the desktop holds a window titled %r: %r" %
                (title, [describe(a) for a in applications()]))
            return
        say("app", "%s|%s|%s" % ("own" if app != host_app else "the host's", app.name, app.get_toolkit_name()))
        say("during", describe(host_app))
        dialog = window(app, title)
        say("dialog", "%s %s" % (dialog.getRoleName(), dialog.name))
        keys = [c for c in dialog if c.getRole() in (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON)]
        say("keys", len(keys))
        line = [c for c in dialog if c.getRole() == pyatspi.ROLE_TEXT][0]
        say("line", "%s\t%s" % (line.getRoleName(), line.queryText().getText(0, -1)))
        say("states", ",".join(sorted(pyatspi.stateToString(s) for s in line.getState().getStates())))
        for relation in line.getRelationSet():
            say("relation", "%s\t%s" % (pyatspi.relationToString(relation.getRelationType()),
                                        relation.getTarget(0).name))
        key = [k for k in keys if k.name in ("q", "Q")][0]
        action = key.queryAction()
        say("action", action.getName(0))
        action.doAction(0)
        pump_until(lambda: True if line.queryText().getText(0, -1) != "" else None, 10)
        say("line", "%s\t%s" % (line.getRoleName(), line.queryText().getText(0, -1)))
        say("at", "%s\t%d\t%d" % line.queryText().getStringAtOffset(0, pyatspi.TEXT_GRANULARITY_CHAR))
        pump_until(lambda: True if any(e.type == "window:activate" for e in heard) else None, 5)
        strays = 0
        for e in heard:
            try:
                # Told by the host's connection (its bridge), of an object of the dialog's.
                if e.source.app.bus_name == host_app.app.bus_name and e.source.name in (title, "Q", "q"):
                    strays += 1
                if e.source.getApplication() != app:
                    continue
                say("event", "%s\t%s\t%s" % (e.type, e.source.getRoleName(), e.source.name))
            except Exception:  # a source gone by the time it is asked
                continue
        say("host events", strays)
        [k for k in keys if k.name == "Enter"][0].queryAction().doAction(0)
        # Gone from the desktop: no application of the dialog's connection is left on it.
        ours = app.app.bus_name
        # An application leaving as the desktop is read may have no application object any more:
        # it is on no connection, ours neither.
        gone = pump_until(lambda: True if all(getattr(a.app, "bus_name", None) != ours for a in applications())
                          else None, 10)
        say("gone", "yes" if gone else "no")
        host_app = holding("Host window")
        say("after", describe(host_app) if host_app is not None else "(no host)")
        # The host takes the dialog's result before it is told to end.
        until_result()
        if first == "blocking":
            blocking("then")
        host.stdin.write("quit\n")
        host.stdin.flush()
    finally:
        try:  # a host left with its dialog open, a case gone wrong, is told to end all the same
            host.stdin.write("quit\n")
            host.stdin.flush()
        except (BrokenPipeError, ValueError):
            pass
        out = finish(host, 20)
        sys.stdout.write("".join(told) + out)
        say("status", host.returncode)


main()
