#!/usr/bin/python3
"""A switch-access client or a screen reader changing edita's edit line, and reading where the
dialog is: run inside a private session bus (dbus-run-session) with the desktop's accessibility
turned on, it starts edita on the X display (EDITA ARGUMENTS after the mode) and, once the dialog
is there:

  edit   changes the edit line through its editable text interface, one step a line: "step<TAB>
         WHAT<TAB>TEXT" with the line's text after it (the requests are in STEPS below); then the
         existing text's label (its text and states), the text-changed events heard, and Enter
         pressed on the physical keyboard (xdotool)
  moved  moves the X window (xdotool windowmove) to each of the places below in turn and reads
         the window's and the Q key's extents on the screen ("extents<TAB>PLACE<TAB>WINDOW<TAB>
         KEY", each "X,Y WxH"), beside where the X server has the window ("xwindow<TAB>PLACE<TAB>
         X,Y", xdotool getwindowgeometry) and the key in the window ("keyinwindow<TAB>X,Y WxH");
         then Enter

edita's output last, as "result<TAB>TEXT" and "status<TAB>N".
Usage: atspi_editor.py EDITA TITLE edit|moved [EDITA ARGUMENTS...]
"""
import subprocess
import sys

import pyatspi
from gi.repository import GLib

from atspi_common import dialog, finish, pump, say, turn_on, until, x_window

# What the edit steps ask, in order: (name, call, arguments). Offsets are the edit line's own, in
# characters of the typed part; "caret" is the caret offset read just before; an insertion's
# length, in bytes, is the text's own unless given.
STEPS = [
    ("insert at the caret", "insert", ("caret", "ab")),
    ("insert, some rejected", "insert", ("caret", "c!D ã1")),
    ("insert before the caret", "insert", (0, "z")),
    ("delete the end", "delete", (4, 6)),
    ("delete in the middle", "delete", (1, 2)),
    ("set", "set", ("Xy, zā!",)),
    ("delete into the existing text", "delete", (-3, 5)),
    ("insert into the empty line", "insert", ("caret", "Fim")),
    ("insert, a length past the text", "insert", ("caret", " ok", 40)),
]

# Where the window is moved to, in turn.
PLACES = [(100, 60), (7, 215)]


def box(e):
    return "%d,%d %dx%d" % (e.x, e.y, e.width, e.height)


def edit(window, events):
    line = [c for c in window if c.getRole() == pyatspi.ROLE_TEXT][0]
    text = line.queryText()
    try:
        editable = line.queryEditableText()
    except NotImplementedError:
        say("error", "the edit line offers no editable text")
        return
    for name, call, args in STEPS:
        if call == "insert":
            at = text.caretOffset if args[0] == "caret" else args[0]
            editable.insertText(at, args[1], args[2] if len(args) > 2 else len(args[1].encode()))
        elif call == "delete":
            editable.deleteText(*args)
        else:
            editable.setTextContents(args[0])
        say("step", "%s\t%s" % (name, text.getText(0, -1)))
    existing = [c for c in window if c.getRole() == pyatspi.ROLE_LABEL][1]
    say("existing", "%s\t%s" % (existing.name, ",".join(sorted(pyatspi.stateToString(s)
                                                              for s in existing.getState().getStates()))))
    pump(1.0)
    for e in events:
        say("event", e)


def moved(window, title):
    wid = x_window(title)
    key = [c for c in window if c.name == "Q"][0]
    say("keyinwindow", box(key.queryComponent().getExtents(pyatspi.WINDOW_COORDS)))
    for x, y in PLACES:
        place = "%d,%d" % (x, y)
        subprocess.run(["xdotool", "windowmove", "--sync", wid, str(x), str(y)], check=True)
        geometry = subprocess.run(["xdotool", "getwindowgeometry", wid], check=True, capture_output=True,
                                  text=True).stdout
        position = [l.split(":", 1)[1].split()[0] for l in geometry.splitlines() if "Position:" in l][0]
        say("xwindow", "%s\t%s" % (place, position))
        say("extents", "%s\t%s\t%s" % (place, box(window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)),
                                       box(key.queryComponent().getExtents(pyatspi.DESKTOP_COORDS))))


def main():
    program, title, mode = sys.argv[1:4]
    turn_on()
    events = []

    def heard(event):
        events.append("%s\t%d\t%d\t%s" % (event.type, event.detail1, event.detail2, event.any_data))

    for e in ("object:text-changed:insert", "object:text-changed:delete"):
        pyatspi.Registry.registerEventListener(heard, e)
    edita = subprocess.Popen([program, "--backend", "x11", "--title", title] + sys.argv[4:],
                             stdout=subprocess.PIPE, text=True)
    try:
        window = until(lambda: dialog(title))
        if window is None:
            say("error", "no dialog titled %r on the accessibility bus" % title)
            return
        pump(0.5)
        try:
            if mode == "edit":
                edit(window, events)
            else:
                moved(window, title)
        finally:
            subprocess.run(["xdotool", "windowfocus", "--sync", x_window(title)], check=True)
            subprocess.run(["xdotool", "key", "Return"], check=True)
    finally:
        out = finish(edita, 20)
        say("result", out.rstrip("\n"))
        say("status", edita.returncode)


main()
