"""A GTK 3 host (gtk_host.py) and a Qt 5 host (qt_host.py), the same cases for each, on the
desktops kiosks run: Xvfb with openbox, the same with a session and accessibility bus up and
EDITA_A11Y=1, and sway headless, the hosts and edita Wayland clients there. Through the call that
does not block, the host's timer keeps ticking and its window keeps repainting while the dialog
is open (read back off the screen), as many ticks with accessibility on as off, the result
arrives through the descriptor its main loop watches, and the keys typed into the dialog never
reach the host's button; the blocking call, for comparison, holds the host still. Given the
host's window as its parent, the dialog is modal to it: on X the keyboard stays in the dialog and
a click on the host's button does not reach it; under sway the dialog is the host's own (sway
takes a fullscreen host out of fullscreen for it) and has the keyboard. With accessibility on,
screen readers find the host's application, and, in a Qt host, the dialog with its keys."""
import contextlib
import os
import subprocess
import sys
import time
import unittest

from desktop import PATIENCE, SYSTEM_PYTHON, AccessibilityBus, Desktop, SwayDesktop, wait_for
from hostprocess import HostProcess

HERE = os.path.dirname(os.path.abspath(__file__))
# gtk_host.py's palette, in 8-bit channels.
PALETTE = [tuple(round(c * 255) for c in rgb)
           for rgb in [(0.8, 0.2, 0.2), (0.2, 0.8, 0.2), (0.2, 0.2, 0.8), (0.8, 0.8, 0.2)]]
# The hosts' timer interval, and how many of them a dialog is held open for before it is typed
# into, so that the ticks counted with accessibility on and off are counts over the same hold.
INTERVAL = 0.020
HOLD = 50
KEYS = 49
# The desktops: (name, accessibility bus up with EDITA_A11Y=1, on sway).
OPENBOX, OPENBOX_A11Y, SWAY = ("openbox", False, False), ("openbox a11y", True, False), ("sway", False, True)
# What the toolkits and edita are told to show themselves on, for X and for Wayland.
ON_X = {"QT_QPA_PLATFORM": "xcb", "GDK_BACKEND": "x11"}
ON_WAYLAND = {"QT_QPA_PLATFORM": "wayland", "GDK_BACKEND": "wayland"}
SCREEN_READERS = {"EDITA_A11Y": "1", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_ACCESSIBILITY": "1"}


class GuiHostCases:
    PROGRAM = None
    INSTANCE = None
    # Whether the host can name its window to the dialog under sway (an xdg-foreign handle).
    EXPORTS_ON_WAYLAND = None
    # Whether screen readers see the dialog of the call that does not block in this host, and
    # the role its toolkit gives the host's window.
    DIALOG_READ = None
    WINDOW_ROLE = None

    @contextlib.contextmanager
    def host_on(self, desktop_row):
        """The host on a desktop of its own, all of it stopped when the row is done."""
        _, accessible, sway = desktop_row
        missing = (SwayDesktop.MISSING if sway else []) + (AccessibilityBus.MISSING if accessible else [])
        if missing:
            self.skipTest("not installed: %s (scripts/install-deps test installs them)" % ", ".join(missing))
        with contextlib.ExitStack() as stack:
            self.desktop = SwayDesktop() if sway else Desktop()
            stack.callback(self.desktop.stop)
            environment = dict(self.desktop.environment, **(ON_WAYLAND if sway else ON_X))
            if accessible:
                bus = AccessibilityBus(environment)
                stack.callback(bus.stop)
                environment = dict(bus.environment, **SCREEN_READERS)
            self.environment = environment
            host = HostProcess(self.desktop.command([SYSTEM_PYTHON, os.path.join(HERE, self.PROGRAM),
                                                     self.desktop.KIND]), environment)
            stack.callback(host.stop)
            # On Wayland the window's handle comes when the compositor answers, after the rest.
            self.host_window = host.told("window")[0]
            self.button = [int(v) for v in host.told("button")[0].split()]
            x, y, width, height = (int(v) for v in host.told("area")[0].split())
            self.area = self.desktop.on_screen(x, y) + (width, height)
            yield host

    def click_button(self):
        x, y, width, height = self.button
        self.desktop.run(["xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", "1"])

    def test_host_lives_while_the_dialog_is_open(self):
        ticks = {}
        # desktop, mode, whether the host ticks and repaints while the dialog is open.
        for desktop_row in (OPENBOX, OPENBOX_A11Y, SWAY):
            for mode, alive in (("async", True), ("blocking", False)):
                with self.subTest(desktop=desktop_row[0], mode=mode), self.host_on(desktop_row) as host:
                    title = "Pedido " + mode
                    host.send("open %s %s" % (mode, title))
                    dialog = self.desktop.window(title)
                    if alive:
                        host.expect("opened")
                        held = time.monotonic() + HOLD * INTERVAL
                        # Two changes of colour painted while the dialog is open, each read back off
                        # the screen: the one just painted, or the next if the timer was quicker.
                        x, y, width, height = self.area
                        for _ in range(2):
                            index = int(host.expect("painted")[0])
                            shown = self.desktop.pixels(x + 10, y + 10, width - 20, height - 20)
                            self.assertEqual(len(shown), 1, shown)
                            self.assertIn(shown.pop(), {PALETTE[index], PALETTE[(index + 1) % len(PALETTE)]})
                        self.assertTrue(self.desktop.windows(title), "the dialog closed by itself")
                        time.sleep(max(0.0, held - time.monotonic()))
                    # Each host's button takes space (and GTK's Return) when its window has the
                    # keyboard.
                    self.desktop.type_into(dialog, ["a", "space", "b", "Return"])
                    text, ending = host.expect("result")
                    self.assertEqual((text, ending), ("A b", "ENTERED"))
                    count = ticks[desktop_row[0], mode] = int(host.expect("ticks")[0])
                    sys.stderr.write("\n%s, %s, %s call: the host's timer ticked %d times while the dialog was "
                                     "open\n" % (self.PROGRAM, desktop_row[0], mode, count))
                    if alive:
                        self.assertGreater(count, 0)
                    else:
                        self.assertEqual(count, 0)
                    wait_for(lambda: not self.desktop.windows(title), "the dialog to close")
                    self.assertEqual(host.stop(), 0, "".join(host.errors))
                    # The keys typed into the dialog did not press the host's button, which has
                    # its window's keyboard.
                    self.assertNotIn("clicked", [line[0] for line in host.seen])
        # Accessibility on costs the host's loop nothing: its ticks over the same hold are in the
        # range of those with it off.
        if ("openbox", "async") in ticks and ("openbox a11y", "async") in ticks:
            off, on = ticks["openbox", "async"], ticks["openbox a11y", "async"]
            self.assertTrue(off / 2 <= on <= off * 2, "ticks with accessibility on: %d, off: %d" % (on, off))

    def test_modal_to_the_host_window(self):
        # desktop, mode, whether the dialog names the host's window its parent.
        for desktop_row in (OPENBOX, OPENBOX_A11Y, SWAY):
            for mode, modal in (("async", False), ("modal", True)):
                with self.subTest(desktop=desktop_row[0], mode=mode), self.host_on(desktop_row) as host:
                    if desktop_row is SWAY:
                        self.check_modal_under_sway(host, mode, modal)
                        continue
                    title = "Pedido " + mode
                    host.send("open %s %s" % (mode, title))
                    dialog = self.desktop.window(title)
                    host.expect("opened")
                    self.assertIn('"%s", "edita"' % self.INSTANCE, self.desktop.property(dialog, "WM_CLASS"))
                    transient = self.desktop.property(dialog, "WM_TRANSIENT_FOR")
                    states = self.desktop.property(dialog, "_NET_WM_STATE")
                    self.assertEqual("window id # %#x" % int(self.host_window) in transient, modal, transient)
                    self.assertEqual("_NET_WM_STATE_MODAL" in states, modal, states)
                    self.click_button()
                    # The click has been handled by the host when its next frame is painted.
                    host.expect("painted")
                    host.expect("painted")
                    clicked = any(line[0] == "clicked" for line in host.seen)
                    self.assertEqual(clicked, not modal, "the host's button handler ran: %s" % clicked)
                    if modal:
                        self.assertEqual(self.desktop.focused(), dialog, "the keyboard left the modal dialog")
                    self.desktop.type_into(dialog, ["a", "Return"])
                    self.assertEqual(host.expect("result"), ["A", "ENTERED"])
                    wait_for(lambda: not self.desktop.windows(title), "the dialog to close")
                    # Closed, the host's button takes clicks again.
                    self.click_button()
                    host.expect("clicked")
                    self.assertEqual(host.stop(), 0, "".join(host.errors))

    def check_modal_under_sway(self, host, mode, modal):
        """Wayland gives no client another's input to hold back: the compositor alone knows a
        dialog's parent. sway shows it where a fullscreen window would hide it: told to take a
        fullscreen window out of fullscreen for a window that is its own (popup_during_fullscreen
        leave_fullscreen), it does so for the dialog given the host's handle, and for another
        window leaves the host fullscreen with the keyboard."""
        if modal and not self.EXPORTS_ON_WAYLAND:
            self.skipTest("%s cannot name its window under Wayland: Qt 5 exports no xdg-foreign handle"
                          % self.PROGRAM)
        self.desktop.run(["swaymsg", '[title="^Host window$"] fullscreen enable'])
        host_window = self.desktop.window("Host window")
        wait_for(lambda: self.desktop.fullscreen(host_window), "the host's window fullscreen")
        title = "Pedido " + mode
        host.send("open %s %s" % (mode, title))
        dialog = self.desktop.window(title)
        host.expect("opened")
        # sway decides as the dialog maps, and gives the keyboard to one of the two.
        wait_for(lambda: self.desktop.focused() in (dialog, host_window), "the keyboard given to a window")
        self.assertEqual(self.desktop.app_id(dialog), "edita")
        self.assertEqual(self.desktop.fullscreen(host_window), not modal, "the host's window stayed fullscreen")
        self.assertEqual(self.desktop.focused(), dialog if modal else host_window)
        self.desktop.type_into(dialog, ["a", "Return"])
        self.assertEqual(host.expect("result"), ["A", "ENTERED"])
        wait_for(lambda: not self.desktop.windows(title), "the dialog to close")
        self.assertEqual(host.stop(), 0, "".join(host.errors))

    def test_screen_readers_find_the_host_and_the_dialog(self):
        """A screen reader's walk of the accessibility bus while the dialog is open and after."""
        with self.host_on(OPENBOX_A11Y) as host:
            title = "Pedido AT-SPI"
            host.send("open async " + title)
            dialog = self.desktop.window(title)
            host.expect("opened")
            found = self.walk("Host window", title) if self.DIALOG_READ else self.walk("Host window")
            applications = [line[1:] for line in found if line[0] == "application"]
            hosts = [app for app in applications if "Host window" in app[2]]
            # The host's toolkit keeps the host's application on the bus, under the program's name.
            self.assertEqual([(name, windows) for name, _, windows in hosts],
                             [(self.PROGRAM, "%s Host window" % self.WINDOW_ROLE)], found)
            windows = [line[1:] for line in found if line[0] == "window" and line[1] == title]
            if self.DIALOG_READ:
                # The dialog is an application of its own, on its own connection, named after the
                # program, with its keys. (A walk made as it registers may list it twice.)
                self.assertEqual({tuple(window) for window in windows}, {(title, self.INSTANCE, str(KEYS))}, found)
                if len(windows) > 1:
                    sys.stderr.write("\n%s: the dialog's application was listed %d times\n"
                                     % (self.PROGRAM, len(windows)))
            else:
                self.assertEqual(windows, [], found)
            self.desktop.type_into(dialog, ["a", "Return"])
            self.assertEqual(host.expect("result"), ["A", "ENTERED"])
            wait_for(lambda: not self.desktop.windows(title), "the dialog to close")
            after = self.walk("Host window")
            self.assertEqual([line[1] for line in after if line[0] == "application" and "Host window" in line[3]],
                             [self.PROGRAM], after)
            self.assertEqual([line for line in after if line[0] == "window" and line[1] == title], [], after)
            self.assertEqual(host.stop(), 0, "".join(host.errors))
            notes = [line for line in host.errors if "AT-SPI" in line]
            # Where the dialog is not read, the host says why once.
            self.assertEqual(len(notes), 0 if self.DIALOG_READ else 1, notes)

    def test_screen_readers_find_no_silent_application_after_the_dialog(self):
        """What the dialog leaves on the accessibility bus once it has ended: nothing a screen
        reader's calls go unanswered by (each would hold its walk of the desktop up)."""
        with self.host_on(OPENBOX_A11Y) as host:
            title = "Pedido AT-SPI"
            host.send("open async " + title)
            dialog = self.desktop.window(title)
            host.expect("opened")
            if self.DIALOG_READ:
                self.walk("Host window", title)  # registered before it ends
            self.desktop.type_into(dialog, ["a", "Return"])
            self.assertEqual(host.expect("result"), ["A", "ENTERED"])
            wait_for(lambda: not self.desktop.windows(title), "the dialog to close")
            after = self.walk("Host window")
            self.assertEqual([line for line in after if line[0] == "silent"], [], after)
            self.assertEqual(host.stop(), 0, "".join(host.errors))

    def walk(self, *titles):
        done = subprocess.run([SYSTEM_PYTHON, os.path.join(HERE, "atspi_walk.py"), "10"] + list(titles),
                              env=self.environment, capture_output=True, text=True, timeout=PATIENCE)
        self.assertEqual(done.returncode, 0, done.stderr)
        return [line.split("\t") for line in done.stdout.splitlines()]


class GtkHostTest(GuiHostCases, unittest.TestCase):
    PROGRAM = "gtk_host.py"
    INSTANCE = "gtk_host"
    EXPORTS_ON_WAYLAND = True
    # GTK's accessibility bridge is the process's one, served on the host's thread: the dialog
    # of the call that does not block is served by a bridge of its own, beside it.
    DIALOG_READ = True
    WINDOW_ROLE = "frame"


class QtHostTest(GuiHostCases, unittest.TestCase):
    PROGRAM = "qt_host.py"
    INSTANCE = "qt_host"
    EXPORTS_ON_WAYLAND = False
    DIALOG_READ = True
    WINDOW_ROLE = "filler"


if __name__ == "__main__":
    unittest.main()
