#!/usr/bin/python3
"""A GTK 3 program that opens edita from its own main loop: its window "Host window" with a
button, then, on a line on standard input, edita's dialog titled TITLE on the x11 backend, called
from a GLib callback. A timer of its own ticks every 5 ms all along. Prints, one "WHAT<TAB>VALUE"
line each, the dialog's result and how many times the timer ticked while the dialog was open
(the dialog's loop must run none of the host's sources), then waits for a second line to end.
Usage: gtk_host.py TITLE"""
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

import edita  # noqa: E402


def main():
    title = sys.argv[1]
    window = Gtk.Window(title="Host window")
    window.add(Gtk.Button(label="Host button"))
    window.show_all()
    ticks = [0]

    def tick():
        ticks[0] += 1
        return True

    GLib.timeout_add(5, tick)

    def ask(source, condition):
        sys.stdin.readline()
        before = ticks[0]
        result = edita.edit_text(title=title, backend="x11")
        print("result\t%s" % result.text, flush=True)
        print("ticks\t%d" % (ticks[0] - before), flush=True)
        GLib.io_add_watch(sys.stdin, GLib.IO_IN, leave)
        return False

    # The host goes on, its tree served from its own loop again, until the next line.
    def leave(source, condition):
        sys.stdin.readline()
        Gtk.main_quit()
        return False

    GLib.io_add_watch(sys.stdin, GLib.IO_IN, ask)
    Gtk.main()


main()
