"""A private X desktop for the host tests: an Xvfb and a window manager the test starts, each
stopped by its process id, and what the tests read off the screen (windows by name, pixels)."""
import os
import random
import subprocess
import sys
import time

# How long a step may take before the test gives up on it: patience, never a measurement.
PATIENCE = 30.0
# The interpreter of the Debian packages the hosts use (python3-gi, python3-pyqt5).
SYSTEM_PYTHON = os.environ.get("EDITA_TEST_SYSTEM_PYTHON", "/usr/bin/python3")


def wait_for(condition, what, patience=PATIENCE):
    """Polls condition until it is true; fails naming what was awaited."""
    deadline = time.monotonic() + patience
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.02)
    raise AssertionError("gave up waiting for %s" % what)


class Desktop:
    """Xvfb on a display of its own, with openbox (or no window manager) on it."""

    def __init__(self, window_manager=("openbox", "--sm-disable"), size="1280x1024x24"):
        self.processes = []
        # A display number of its own, far from the low ones servers pick for themselves: on a
        # machine shared with other test runs, a server found through its abstract socket may
        # be another run's.
        for _ in range(20):
            number = str(random.randrange(2000, 30000))
            read, write = os.pipe()
            self.server = subprocess.Popen(["Xvfb", ":" + number, "-displayfd", str(write), "-screen", "0", size,
                                            "-nolisten", "tcp", "-noreset"], pass_fds=[write],
                                           stderr=subprocess.DEVNULL)
            os.close(write)
            with os.fdopen(read) as displayfd:
                ready = displayfd.readline().strip()
            if ready == number:
                break
            self.server.wait()
        else:
            raise AssertionError("Xvfb did not start on any display tried")
        self.display = ":" + number
        self.environment = dict(os.environ, DISPLAY=self.display)
        for name in ("WAYLAND_DISPLAY", "EDITA_BACKEND", "EDITA_A11Y"):
            self.environment.pop(name, None)
        if window_manager:
            self.processes.append(subprocess.Popen(list(window_manager), env=self.environment,
                                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            # Named on the root, and done with its start (the client list is set once the windows
            # there before it are managed).
            wait_for(lambda: "window id #" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
                     and "_NET_CLIENT_LIST(WINDOW)" in self.run(["xprop", "-root", "_NET_CLIENT_LIST"], check=False),
                     "the window manager on " + self.display)

    def run(self, command, check=True):
        done = subprocess.run(command, env=self.environment, capture_output=True, text=True, timeout=PATIENCE)
        if check and done.returncode != 0:
            raise AssertionError("%s failed (%d): %s" % (" ".join(command), done.returncode, done.stderr))
        return done.stdout

    def windows(self, name):
        """The ids of the visible windows whose name is name."""
        done = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % name],
                              env=self.environment, capture_output=True, text=True, timeout=PATIENCE)
        return [int(line) for line in done.stdout.split()]

    def window(self, name):
        return wait_for(lambda: self.windows(name), "a window named %r" % name)[0]

    def property(self, window, name):
        return self.run(["xprop", "-id", str(window), name]).strip()

    def pixels(self, x, y, width, height):
        """The distinct colours of a rectangle of the screen, as (r, g, b) tuples."""
        out = self.run([SYSTEM_PYTHON, os.path.join(os.path.dirname(__file__), "grab.py"),
                        str(x), str(y), str(width), str(height)])
        return {tuple(int(c) for c in line.split(",")) for line in out.split()}

    def stop(self):
        for process in reversed(self.processes + [self.server]):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=PATIENCE)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
