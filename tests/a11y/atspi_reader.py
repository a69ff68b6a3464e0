#!/usr/bin/python3
"""What a screen reader reads of edita and the events it gets: run inside a private session bus
(dbus-run-session) with the desktop's accessibility turned on, it listens to the events a screen
reader listens to, starts edita on the X display and, once the dialog is there:

  walk     lists the window, the edit line and five keys (role, name, states, extents, the
           action's description), the X window's place (xwininfo), the edit line's relations
           and text at offsets; types "ab cd"
           and backspace on the keyboard (xdotool); presses Caps Lock through its action;
           then Enter
  timeout  waits for the idle timeout's warning (edita --timeout) and lets it run out

One line a finding, "WHAT<TAB>VALUE", on standard output: "event<TAB>TYPE<TAB>SOURCE ROLE<TAB>
SOURCE NAME<TAB>DETAIL<TAB>VALUE" for each event, in order; edita's output last.
Usage: atspi_reader.py EDITA TITLE walk|timeout [EDITA ARGUMENTS...]
"""
import subprocess
import sys

import pyatspi
from gi.repository import GLib

from atspi_common import dialog, finish, pump, say, turn_on, until

EVENTS = ["window:activate", "window:create", "object:state-changed:focused", "object:state-changed:checked",
          "object:property-change:accessible-name", "object:text-changed:insert", "object:text-changed:delete",
          "object:announcement", "focus:"]


def states(obj):
    return ",".join(sorted(pyatspi.stateToString(s) for s in obj.getState().getStates()))


def extents(obj):
    e = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    w = obj.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    return "screen %d,%d %dx%d window %d,%d" % (e.x, e.y, e.width, e.height, w.x, w.y)


def describe(what, obj):
    action = ""
    try:
        a = obj.queryAction()
        if a.nActions > 0:
            action = "%s: %s" % (a.getName(0), a.getDescription(0))
    except NotImplementedError:
        pass
    say(what, "%s\t%s\t%s\t%s\t%s" % (obj.getRoleName(), obj.name, states(obj), extents(obj), action))


def main():
    program, title, mode = sys.argv[1:4]
    extra = sys.argv[4:]
    turn_on()

    def heard(event):
        source = event.source
        try:
            role, name = source.getRoleName(), source.name
        except Exception:  # a source gone by the time it is asked
            role, name = "?", "?"
        say("event", "%s\t%s\t%s\t%s\t%s" % (event.type, role, name, event.detail1, event.any_data))

    for e in EVENTS:
        pyatspi.Registry.registerEventListener(heard, e)
    edita = subprocess.Popen([program, "--backend", "x11", "--title", title] + extra, stdout=subprocess.PIPE,
                             text=True)
    loop = GLib.MainLoop()

    def steps():
        window = until(lambda: dialog(title))
        if window is None:
            say("error", "no dialog titled %r on the accessibility bus" % title)
            loop.quit()
            return False
        pump(1.0)
        describe("window", window)
        line = [c for c in window if c.getRole() == pyatspi.ROLE_TEXT][0]
        describe("line", line)
        for relation in line.getRelationSet():
            say("relation", "%s\t%s" % (pyatspi.relationToString(relation.getRelationType()),
                                        relation.getTarget(0).name))
        keys = {c.name: c for c in window if c.getRole() in (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON)}
        say("keys", len(keys))
        toggles = [c.name for c in window if c.getRole() == pyatspi.ROLE_TOGGLE_BUTTON]
        say("toggles", "|".join(toggles))
        if mode == "walk":
            for name in ("Q", "1", "Enter", "Shift", "exit"):
                describe("key", keys[name])
            wid = subprocess.run(["xdotool", "search", "--sync", "--name", "^%s$" % title], check=True,
                                 capture_output=True, text=True).stdout.split()[0]
            info = subprocess.run(["xwininfo", "-id", wid], check=True, capture_output=True, text=True).stdout
            geometry = {k.strip(): v.strip() for k, v in (l.split(":", 1) for l in info.splitlines() if ":" in l)}
            say("xwindow", "%s,%s %sx%s" % (geometry["Absolute upper-left X"], geometry["Absolute upper-left Y"],
                                            geometry["Width"], geometry["Height"]))
            subprocess.run(["xdotool", "windowfocus", "--sync", wid], check=True)
            subprocess.run(["xdotool", "type", "--delay", "30", "ab cd"], check=True)
            subprocess.run(["xdotool", "key", "BackSpace"], check=True)
            pump(1.0)
            text = line.queryText()
            say("text", text.getText(0, -1))
            say("caret", text.caretOffset)
            for offset, kind in ((0, pyatspi.TEXT_GRANULARITY_CHAR), (1, pyatspi.TEXT_GRANULARITY_WORD),
                                 (3, pyatspi.TEXT_GRANULARITY_WORD), (2, pyatspi.TEXT_GRANULARITY_LINE)):
                s, a, b = text.getStringAtOffset(offset, kind)
                say("at", "%d %s\t%s\t%d\t%d" % (offset, kind.value_name if hasattr(kind, "value_name") else kind,
                                                 s, a, b))
            [c for c in window if c.name == "Caps Lock"][0].queryAction().doAction(0)
            pump(1.0)
            describe("capslock", [c for c in window if c.name == "Caps Lock"][0])
            subprocess.run(["xdotool", "key", "Return"], check=True)
        else:
            pump(12.0)
        loop.quit()
        return False

    GLib.timeout_add(100, steps)
    loop.run()
    out = finish(edita, 30)
    say("result", out.rstrip("\n"))
    say("status", edita.returncode)


main()
