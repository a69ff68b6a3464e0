"""Prints the distinct colours of a rectangle of the X screen DISPLAY names, "R,G,B" a line, as
the server holds them (what a window last drew there). Usage: grab.py X Y WIDTH HEIGHT"""
import sys

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402

x, y, width, height = (int(a) for a in sys.argv[1:5])
pixbuf = Gdk.pixbuf_get_from_window(Gdk.get_default_root_window(), x, y, width, height)
data = pixbuf.get_pixels()
channels, stride = pixbuf.get_n_channels(), pixbuf.get_rowstride()
colours = set()
for row in range(height):
    for column in range(width):
        at = row * stride + column * channels
        colours.add(tuple(data[at:at + 3]))
for colour in sorted(colours):
    print("%d,%d,%d" % colour)
