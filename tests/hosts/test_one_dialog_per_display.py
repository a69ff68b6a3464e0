"""One dialog a display: a second asked for by another process on a display where one is open is
refused at once (edita: status 2 and a message naming the display; the C interface and Python:
BUSY), the first goes on untouched, and a dialog whose process was killed leaves nothing behind
that refuses the next. Also the names window managers match the edita program's window by."""
import os
import signal
import subprocess
import unittest

from desktop import PATIENCE, SYSTEM_PYTHON, Desktop, wait_for

EDITA = os.environ["EDITA_PROGRAM"]
SECOND_FROM_PYTHON = """
import edita
try:
    edita.edit_text(title="Second", backend="x11")
except edita.Error as error:
    print(error.status.name, error)
"""


class OneDialogPerDisplayTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.stop)

    def open_first(self, title):
        first = subprocess.Popen([EDITA, "--title", title], env=self.desktop.environment, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True)
        self.addCleanup(lambda: first.poll() is None and (first.kill(), first.wait()))
        return first, self.desktop.window(title)

    def test_a_second_dialog_is_refused_and_the_first_goes_on(self):
        first, window = self.open_first("First")
        cases = [
            ("edita", [EDITA, "--title", "Second"], 2),
            ("python", [SYSTEM_PYTHON, "-c", SECOND_FROM_PYTHON], 0),
        ]
        for name, command, status in cases:
            with self.subTest(second=name):
                environment = self.desktop.environment
                preload = os.environ.get("EDITA_TEST_HOST_PRELOAD")
                if preload and name == "python":
                    environment = dict(environment, LD_PRELOAD=preload, ASAN_OPTIONS="detect_leaks=0")
                second = subprocess.run(command, env=environment, capture_output=True, text=True, timeout=PATIENCE)
                said = second.stderr if name == "edita" else second.stdout
                self.assertEqual(second.returncode, status, said)
                expected = 'a dialog is already open on the X display "%s" (window %#x of another program)' % (
                    self.desktop.display, window)
                self.assertIn(expected, said)
                if name == "python":
                    self.assertTrue(said.startswith("BUSY "), said)
                self.assertEqual(self.desktop.windows("Second"), [])
                self.assertEqual(self.desktop.windows("First"), [window])
        self.desktop.run(["xdotool", "windowactivate", "--sync", str(window)], check=False)
        self.desktop.run(["xdotool", "key", "a", "Return"])
        out, _ = first.communicate(timeout=PATIENCE)
        self.assertEqual((out, first.returncode), ("A\n", 0))

    def test_a_killed_dialog_leaves_nothing_behind(self):
        first, _ = self.open_first("Killed")
        first.send_signal(signal.SIGKILL)
        first.wait()
        _, window = self.open_first("After")
        self.assertTrue(window)

    def test_names_window_managers_match(self):
        # edita's options, the WM_CLASS its window gets.
        for options, expected in (([], '"edita", "edita"'), (["--class", "kiosk-entry"], '"edita", "kiosk-entry"')):
            with self.subTest(options=options):
                dialog = subprocess.Popen([EDITA, "--title", "Named"] + options, env=self.desktop.environment,
                                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                try:
                    window = self.desktop.window("Named")
                except AssertionError:
                    dialog.kill()
                    raise AssertionError("no window named 'Named'; edita said %r" % (dialog.communicate()[1],))
                self.assertIn(expected, self.desktop.property(window, "WM_CLASS"))
                dialog.terminate()
                dialog.wait()
                wait_for(lambda: not self.desktop.windows("Named"), "the dialog to go")


if __name__ == "__main__":
    unittest.main()
