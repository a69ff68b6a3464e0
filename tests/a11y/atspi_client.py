#!/usr/bin/python3
"""A screen reader's view of edita: run inside a private session bus (dbus-run-session), it
turns the desktop's accessibility on (org.a11y.Status IsEnabled, as a desktop's settings do),
starts edita on the X display, finds its dialog by the title through AT-SPI (pyatspi) and:

  actions   lists the push buttons, presses q and then Enter through their actions
  typing    types "ab" on the physical keyboard (xdotool) and reads the edit line's text

One line a finding, "WHAT<TAB>VALUE", on standard output; edita's own output last, as
"result<TAB>TEXT" and "status<TAB>N". ASKED says how screen readers are asked for: "desktop"
(org.a11y.Status IsEnabled), "screen-reader" (ScreenReaderEnabled alone) or "edita" (the
desktop's accessibility left off, edita told by EDITA_A11Y, inherited, alone).
Usage: atspi_client.py EDITA TITLE actions|typing [BACKEND [desktop|screen-reader|edita]]
"""
import subprocess
import sys

import pyatspi

from atspi_common import dialog, finish, say, turn_on, until


def main():
    program, title, mode = sys.argv[1:4]
    backend = sys.argv[4] if len(sys.argv) > 4 else "x11"
    asked = sys.argv[5] if len(sys.argv) > 5 else "desktop"
    if asked in ("desktop", "screen-reader"):
        turn_on("IsEnabled" if asked == "desktop" else "ScreenReaderEnabled")
    edita = subprocess.Popen([program, "--backend", backend, "--title", title], stdout=subprocess.PIPE, text=True)
    try:
        window = until(lambda: dialog(title))
        if window is None:
            say("error", "no dialog titled %r on the accessibility bus" % title)
            return
        say("window", "%s %s" % (window.getRoleName(), window.name))
        buttons = [c for c in window if c.getRole() in (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON)]
        texts = [c for c in window if c.getRole() == pyatspi.ROLE_TEXT]
        labels = [c for c in window if c.getRole() == pyatspi.ROLE_LABEL]
        say("labels", "|".join(label.name for label in labels))
        if len(texts) != 1:
            say("error", "%d text objects" % len(texts))
            return
        line = texts[0].queryText()
        say("focused", texts[0].getState().contains(pyatspi.STATE_FOCUSED))
        if mode == "actions":
            say("buttons", len(buttons))
            for button in buttons:
                action = button.queryAction()
                say("button", "%s\t%s" % (button.name, action.getName(0) if action.nActions > 0 else ""))
            q = [b for b in buttons if b.name in ("q", "Q")][0]
            q.queryAction().doAction(0)
            say("text", until(lambda: line.getText(0, -1) or None, 10))
            [b for b in buttons if b.name == "Enter"][0].queryAction().doAction(0)
        else:
            wid = subprocess.run(["xdotool", "search", "--sync", "--name", "^%s$" % title], check=True,
                                 capture_output=True, text=True).stdout.split()[0]
            subprocess.run(["xdotool", "windowfocus", "--sync", wid], check=True)
            subprocess.run(["xdotool", "type", "--delay", "20", "ab"], check=True)
            say("text", until(lambda: line.getText(0, -1) if line.getText(0, -1) == "Ab" else None, 10)
                or line.getText(0, -1))
            subprocess.run(["xdotool", "key", "Return"], check=True)
    finally:
        out = finish(edita, 20)
        say("result", out.rstrip("\n"))
        say("status", edita.returncode)


main()
