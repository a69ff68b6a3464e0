#!/usr/bin/python3
"""A GTK 3 program that opens edita from its own main loop, as a kiosk's would. Its window
"Host window" holds a drawing area, painted in the colour of PALETTE[ticks // 25 % 4] by a timer
that ticks every 20 ms, and a button "Host button". It shows itself on the display GDK picks
(GDK_BACKEND) and edita on BACKEND, x11 unless named. It reads commands on standard input and
answers on standard output, one "WHAT<TAB>VALUE" line each:

  open async|modal|blocking TITLE
                              edita's dialog titled TITLE, from a GLib callback, by
                              edit_text_async (its descriptor watched by the main loop; modal:
                              with the host's window as its parent) or by edit_text; then "result<TAB>TEXT<TAB>ENDING" and
                              "ticks<TAB>N", the ticks counted while it was open
  quit                        ends

and, as they happen: "area<TAB>X Y W H" (the drawing area on the screen, once shown; on
Wayland in the window), "window<TAB>PARENT" and "button<TAB>X Y W H" (what names its window to
edita, on X its X id, on Wayland the handle it exported with xdg-foreign, and its button),
"painted<TAB>INDEX" (a frame of another colour drawn), "clicked<TAB>" (the button's handler).
Usage: gtk_host.py [BACKEND]"""
import ctypes
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import GdkX11, GLib, Gtk  # noqa: E402,F401

import edita  # noqa: E402

PALETTE = [(0.8, 0.2, 0.2), (0.2, 0.8, 0.2), (0.2, 0.2, 0.8), (0.8, 0.8, 0.2)]
BACKEND = sys.argv[1] if len(sys.argv) > 1 else "x11"
# gdk_wayland_window_export_handle has no introspection data in Debian (no GdkWayland typelib):
# it is called as C, with the window's GdkWindow pointer.
EXPORTED = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p)


def say(what, value=""):
    print("%s\t%s" % (what, value), flush=True)


class Host:
    def __init__(self):
        self.ticks = 0
        self.shown = None
        self.parent = None
        self.window = Gtk.Window(title="Host window")
        self.window.set_default_size(320, 200)
        self.window.move(0, 0)
        box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
        self.area = Gtk.DrawingArea()
        self.area.set_size_request(320, 160)
        self.area.connect("draw", self.draw)
        self.button = button = Gtk.Button(label="Host button")
        button.connect("clicked", lambda b: say("clicked"))
        box.pack_start(self.area, True, True, 0)
        box.pack_start(button, False, False, 0)
        self.window.add(box)
        self.window.connect("destroy", Gtk.main_quit)
        self.window.show_all()
        # The button has its window's keyboard, as a kiosk's "OK" would: keys that reach the host
        # press it.
        button.grab_focus()
        GLib.timeout_add(20, self.tick)
        GLib.io_add_watch(sys.stdin, GLib.IO_IN, self.command)

    def index(self):
        return self.ticks // 25 % len(PALETTE)

    def tick(self):
        self.ticks += 1
        self.area.queue_draw()
        return True

    def draw(self, area, cairo):
        index = self.index()
        cairo.set_source_rgb(*PALETTE[index])
        cairo.paint()
        if self.shown is None:
            GLib.idle_add(self.report_area)
        if index != self.shown:
            self.shown = index
            say("painted", index)
        return False

    def report_area(self):
        _, x, y = self.area.get_window().get_origin()
        self.name_window()
        _, bx, by = self.button.get_window().get_origin()
        allocation = self.button.get_allocation()
        say("button", "%d %d %d %d" % (bx + allocation.x, by + allocation.y, allocation.width, allocation.height))
        say("area", "%d %d %d %d" % (x, y, self.area.get_allocated_width(), self.area.get_allocated_height()))
        return False

    def name_window(self):
        window = self.window.get_window()
        if isinstance(window, GdkX11.X11Window):
            self.parent = window.get_xid()
            say("window", self.parent)
            return
        gdk = ctypes.CDLL("libgdk-3.so.0")
        gdk.gdk_wayland_window_export_handle.argtypes = [ctypes.c_void_p, EXPORTED, ctypes.c_void_p, ctypes.c_void_p]
        gdk.gdk_wayland_window_export_handle.restype = ctypes.c_bool
        capsule = ctypes.pythonapi.PyCapsule_GetPointer
        capsule.argtypes, capsule.restype = [ctypes.py_object, ctypes.c_char_p], ctypes.c_void_p

        def exported(_window, handle, _data):
            self.parent = handle.decode()
            say("window", self.parent)

        self.exported = EXPORTED(exported)  # kept: GDK calls it once the compositor answers
        if not gdk.gdk_wayland_window_export_handle(capsule(window.__gpointer__, None), self.exported, None, None):
            say("window", "")

    def command(self, source, condition):
        words = sys.stdin.readline().rstrip("\n").split(maxsplit=2)
        if not words or words[0] == "quit":
            Gtk.main_quit()
            return False
        if words[0] == "open":
            GLib.idle_add(self.open, words[1], words[2])
        return True

    def open(self, mode, title):
        before = self.ticks
        if mode == "blocking":
            self.answer(edita.edit_text(title=title, backend=BACKEND), before)
            return False
        parent = self.parent if mode == "modal" else None
        dialog = edita.edit_text_async(title=title, backend=BACKEND, parent=parent)
        say("opened")

        def ended(fd, condition):
            self.answer(dialog.result(), before)
            return False

        GLib.unix_fd_add_full(GLib.PRIORITY_DEFAULT, dialog.fileno(), GLib.IOCondition.IN, ended)
        return False

    def answer(self, result, before):
        say("result", "%s\t%s" % (result.text, result.ending.name))
        say("ticks", self.ticks - before)


Host()
Gtk.main()
