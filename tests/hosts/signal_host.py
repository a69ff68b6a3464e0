#!/usr/bin/python3
"""A Python program that calls edita's blocking edit_text on x11 in its main thread, as a
script would, with handlers of its own: SIGINT's default (KeyboardInterrupt), and a SIGPIPE
handler that says "sigpipe<TAB>" and goes on (each ends the dialog as the window system's close,
as every signal the program handles in Python does). Says "ready<TAB>" before the call, then one of
"result<TAB>TEXT<TAB>ENDING" or "interrupted<TAB>MS", MS the milliseconds from the moment the
interpreter ran the SIGINT handler to the KeyboardInterrupt caught here, the dialog ended.
Usage: signal_host.py TITLE"""
import signal
import sys
import time

import edita

caught = []


def on_sigint(number, frame):
    caught.append(time.monotonic())
    raise KeyboardInterrupt


def say(what, value=""):
    print("%s\t%s" % (what, value), flush=True)


signal.signal(signal.SIGINT, on_sigint)
signal.signal(signal.SIGPIPE, lambda number, frame: say("sigpipe"))
say("ready")
try:
    result = edita.edit_text(title=sys.argv[1], backend="x11")
except KeyboardInterrupt:
    say("interrupted", "%.1f" % ((time.monotonic() - caught[0]) * 1000))
else:
    say("result", "%s\t%s" % (result.text, result.ending.name))
