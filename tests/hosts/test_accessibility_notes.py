"""NO_AT_BRIDGE, which kiosks set to keep toolkits off the accessibility bus: respected unless
EDITA_A11Y=1 asks for screen readers explicitly, and each case's note on standard error says which
happened (never "the accessibility bus could not be reached" for it). Each run on a session bus
of its own (dbus-run-session), the dialog left with Escape."""
import os
import shutil
import subprocess
import unittest

from desktop import PATIENCE, Desktop

EDITA = os.environ["EDITA_PROGRAM"]
SERVING = "AT-SPI: NO_AT_BRIDGE is set, but EDITA_A11Y=1 asks for screen readers: serving them"
UNREACHABLE = "the accessibility bus could not be reached"


@unittest.skipUnless(shutil.which("dbus-run-session"), "dbus-run-session is not installed")
class AccessibilityNotesTest(unittest.TestCase):
    def test_no_at_bridge_and_edita_a11y(self):
        # The environment, the note expected (None: no AT-SPI note at all).
        cases = [
            ({"NO_AT_BRIDGE": "1", "EDITA_A11Y": "1"}, SERVING),
            ({"NO_AT_BRIDGE": "1", "EDITA_A11Y": "0"}, None),
            ({"EDITA_A11Y": "1"}, None),
        ]
        for settings, note in cases:
            with self.subTest(settings=settings):
                desktop = Desktop()
                self.addCleanup(desktop.stop)
                environment = dict(desktop.environment, **settings)
                if "NO_AT_BRIDGE" not in settings:
                    environment.pop("NO_AT_BRIDGE", None)
                dialog = subprocess.Popen(["dbus-run-session", "--", EDITA, "--title", "Notes"], env=environment,
                                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                window = desktop.window("Notes")
                desktop.run(["xdotool", "windowactivate", "--sync", str(window)], check=False)
                desktop.run(["xdotool", "key", "Escape"])
                _, err = dialog.communicate(timeout=PATIENCE)
                notes = [line for line in err.splitlines() if "AT-SPI" in line]
                self.assertEqual(dialog.returncode, 1, err)
                self.assertNotIn(UNREACHABLE, err)
                self.assertEqual(notes, ["edita: " + note] if note else [], err)
                desktop.stop()


if __name__ == "__main__":
    unittest.main()
