"""A GTK 3 host (gtk_host.py) and a Qt 5 host (qt_host.py) under Xvfb and openbox, the same cases
for each: through the call that does not block, its
timer keeps ticking and its window keeps repainting while the dialog is open (read back off the
screen), and the result arrives through the descriptor its main loop watches; the blocking call,
for comparison, holds the host still. Given the host's window as its parent, the dialog is modal
to it: the keyboard stays in the dialog and a click on the host's button does not reach it."""
import os
import sys
import unittest

from desktop import SYSTEM_PYTHON, Desktop, wait_for
from hostprocess import HostProcess

HERE = os.path.dirname(os.path.abspath(__file__))
# gtk_host.py's palette, in 8-bit channels.
PALETTE = [tuple(round(c * 255) for c in rgb)
           for rgb in [(0.8, 0.2, 0.2), (0.2, 0.8, 0.2), (0.2, 0.2, 0.8), (0.8, 0.8, 0.2)]]


class GuiHostCases:
    PROGRAM = None
    INSTANCE = None

    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.stop)

    def start_host(self, environment=None):
        host = HostProcess([SYSTEM_PYTHON, os.path.join(HERE, self.PROGRAM)],
                           dict(self.desktop.environment, QT_QPA_PLATFORM="xcb", **(environment or {})))
        self.addCleanup(host.stop)
        self.host_window = int(host.expect("window")[0])
        self.button = [int(v) for v in host.expect("button")[0].split()]
        area = [int(v) for v in host.expect("area")[0].split()]
        return host, area

    def click_button(self):
        x, y, width, height = self.button
        self.desktop.run(["xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", "1"])

    def type_into(self, window, keys):
        self.desktop.run(["xdotool", "windowactivate", "--sync", str(window)], check=False)
        for key in keys:
            self.desktop.run(["xdotool", "key", key])

    def test_host_lives_while_the_dialog_is_open(self):
        # mode, whether the host ticks and repaints while the dialog is open.
        for mode, alive in (("async", True), ("blocking", False)):
            with self.subTest(mode=mode):
                host, (x, y, width, height) = self.start_host()
                title = "Pedido " + mode
                host.send("open %s %s" % (mode, title))
                dialog = self.desktop.window(title)
                if alive:
                    host.expect("opened")
                    # Two changes of colour painted while the dialog is open, each read back off the
                    # screen: the one just painted, or the next if the timer was quicker.
                    for _ in range(2):
                        index = int(host.expect("painted")[0])
                        shown = self.desktop.pixels(x + 10, y + 10, width - 20, height - 20)
                        self.assertEqual(len(shown), 1, shown)
                        self.assertIn(shown.pop(), {PALETTE[index], PALETTE[(index + 1) % len(PALETTE)]})
                    self.assertTrue(self.desktop.windows(title), "the dialog closed by itself")
                self.type_into(dialog, ["a", "b", "Return"])
                text, ending = host.expect("result")
                self.assertEqual((text, ending), ("Ab", "ENTERED"))
                ticks = int(host.expect("ticks")[0])
                sys.stderr.write("\n%s, %s call: the host's timer ticked %d times while the dialog was open\n"
                                 % (self.PROGRAM, mode, ticks))
                if alive:
                    self.assertGreater(ticks, 0)
                else:
                    self.assertEqual(ticks, 0)
                wait_for(lambda: not self.desktop.windows(title), "the dialog to close")
                self.assertEqual(host.stop(), 0, "".join(host.errors))


    def test_modal_to_the_host_window(self):
        # mode, whether the dialog names the host's window its parent.
        for mode, modal in (("async", False), ("modal", True)):
            with self.subTest(mode=mode):
                host, _ = self.start_host()
                title = "Pedido " + mode
                host.send("open %s %s" % (mode, title))
                dialog = self.desktop.window(title)
                host.expect("opened")
                self.assertIn('"%s", "edita"' % self.INSTANCE, self.desktop.property(dialog, "WM_CLASS"))
                transient = self.desktop.property(dialog, "WM_TRANSIENT_FOR")
                states = self.desktop.property(dialog, "_NET_WM_STATE")
                self.assertEqual("window id # %#x" % self.host_window in transient, modal, transient)
                self.assertEqual("_NET_WM_STATE_MODAL" in states, modal, states)
                self.click_button()
                # The click has been handled by the host when its next frame is painted.
                host.expect("painted")
                host.expect("painted")
                clicked = any(line[0] == "clicked" for line in host.seen)
                self.assertEqual(clicked, not modal, "the host's button handler ran: %s" % clicked)
                focus = int(self.desktop.run(["xdotool", "getwindowfocus"]))
                if modal:
                    self.assertEqual(focus, dialog, "the keyboard left the modal dialog")
                self.type_into(dialog, ["a", "Return"])
                self.assertEqual(host.expect("result"), ["A", "ENTERED"])
                wait_for(lambda: not self.desktop.windows(title), "the dialog to close")
                # Closed, the host's button takes clicks again.
                self.click_button()
                host.expect("clicked")
                self.assertEqual(host.stop(), 0, "".join(host.errors))


class GtkHostTest(GuiHostCases, unittest.TestCase):
    PROGRAM = "gtk_host.py"
    INSTANCE = "gtk_host"


class QtHostTest(GuiHostCases, unittest.TestCase):
    PROGRAM = "qt_host.py"
    INSTANCE = "qt_host"


if __name__ == "__main__":
    unittest.main()
