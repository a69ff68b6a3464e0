"""The README's GUI host examples, run as they are written under Xvfb and openbox: each shows its
window, opens the dialog, and prints what was typed into it once its loop sees the descriptor."""
import os
import re
import subprocess
import unittest

from desktop import PATIENCE, SYSTEM_PYTHON, Desktop

README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")


def examples():
    with open(README, encoding="utf-8") as f:
        text = f.read()
    return dict(re.findall(r"<!-- host example: (\w+) -->\n```python\n(.*?)```", text, re.S))


class ReadmeExamplesTest(unittest.TestCase):
    def test_each_example_takes_the_typed_text(self):
        found = examples()
        self.assertEqual(sorted(found), ["asyncio", "gtk", "qt"])
        for name, code in sorted(found.items()):
            with self.subTest(example=name):
                desktop = Desktop()
                self.addCleanup(desktop.stop)
                environment = dict(desktop.environment, QT_QPA_PLATFORM="xcb")
                preload = os.environ.get("EDITA_TEST_HOST_PRELOAD")
                if preload:
                    environment.update(LD_PRELOAD=preload, ASAN_OPTIONS="detect_leaks=0")
                host = subprocess.Popen([SYSTEM_PYTHON, "-c", code], env=environment, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
                try:
                    window = desktop.window("Observação")
                except AssertionError:
                    host.kill()
                    raise AssertionError("no dialog; the example said %r" % (host.communicate()[1],)) from None
                desktop.run(["xdotool", "windowactivate", "--sync", str(window)], check=False)
                desktop.run(["xdotool", "key", "o", "k", "Return"])
                out, err = host.communicate(timeout=PATIENCE)
                self.assertEqual((out, host.returncode), ("Ok\n", 0), err)
                desktop.stop()


if __name__ == "__main__":
    unittest.main()
