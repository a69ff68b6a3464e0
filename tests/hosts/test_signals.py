"""Signals sent to a Python program while its blocking call shows the dialog (signal_host.py):
SIGINT ends the dialog as the window system's close and raises KeyboardInterrupt; a SIGPIPE
(which the backend holds off while it writes to the display) reaches the program's handler, which
ends the dialog the same way. Prints what it measured: the time from the SIGINT sent to the
KeyboardInterrupt caught, and from the handler to it."""
import os
import signal
import sys
import time
import unittest

from desktop import SYSTEM_PYTHON, Desktop, wait_for
from hostprocess import HostProcess

HERE = os.path.dirname(os.path.abspath(__file__))


class SignalsTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.stop)

    def start(self, title):
        host = HostProcess([SYSTEM_PYTHON, os.path.join(HERE, "signal_host.py"), title], self.desktop.environment)
        self.addCleanup(host.stop)
        host.expect("ready")
        return host, self.desktop.window(title)

    def test_sigint_ends_the_dialog_and_raises_keyboard_interrupt(self):
        host, _ = self.start("Interrupted")
        sent = time.monotonic()
        host.process.send_signal(signal.SIGINT)
        in_host = float(host.expect("interrupted")[0])
        total = (time.monotonic() - sent) * 1000
        wait_for(lambda: not self.desktop.windows("Interrupted"), "the dialog to close")
        self.assertEqual(host.process.wait(), 0, "".join(host.errors))
        sys.stderr.write("\nSIGINT to KeyboardInterrupt: %.1f ms (from the handler: %.1f ms)\n" % (total, in_host))

    def test_sigpipe_reaches_the_programs_handler(self):
        host, _ = self.start("Piped")
        host.process.send_signal(signal.SIGPIPE)
        self.assertEqual(host.expect("result"), ["", "CLOSED"])
        self.assertIn(["sigpipe", ""], host.seen, "the program's SIGPIPE handler did not run")
        wait_for(lambda: not self.desktop.windows("Piped"), "the dialog to close")

if __name__ == "__main__":
    unittest.main()
