"""The private desktops of the host tests, each process of them started by the test and stopped
by its process id: an Xvfb with a window manager, sway headless, and a session bus with the
accessibility bus for either; what the tests read off the screen (windows by name, the focus,
pixels) and the keys they type, the same calls on each."""
import json
import os
import pwd
import random
import shutil
import subprocess
import tempfile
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

    KIND = "x11"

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

    def focused(self):
        return int(self.run(["xdotool", "getwindowfocus"]))

    def command(self, program):
        """How a program is run on this desktop: as it is."""
        return list(program)

    def on_screen(self, x, y):
        """Where a point a host reported of its window is on the screen: X gives screen positions."""
        return x, y

    def type_into(self, window, keys):
        self.run(["xdotool", "windowactivate", "--sync", str(window)], check=False)
        for key in keys:
            self.run(["xdotool", "key", key])

    def property(self, window, name):
        return self.run(["xprop", "-id", str(window), name]).strip()

    def pixels(self, x, y, width, height):
        """The distinct colours of a rectangle of the screen, as (r, g, b) tuples."""
        out = self.run([SYSTEM_PYTHON, os.path.join(os.path.dirname(__file__), "grab.py"),
                        str(x), str(y), str(width), str(height)])
        return {tuple(int(c) for c in line.split(",")) for line in out.split()}

    def stop(self):
        stop_all(self.processes + [self.server])


def stop_all(processes):
    """Ends the processes given, the last started first, each by its own id."""
    for process in reversed(processes):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(timeout=PATIENCE)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
    del processes[:]



# sway's tree reduced to its clients' windows, each node with "at": the position and size of what
# the client draws, its borders left out.
def _sway_windows(node, into):
    if node.get("type") in ("con", "floating_con") and node.get("pid"):
        rect, inner = node["rect"], node.get("window_rect") or {"x": 0, "y": 0}
        node["at"] = (rect["x"] + inner["x"], rect["y"] + inner["y"], inner.get("width", rect["width"]),
                      inner.get("height", rect["height"]))
        into.append(node)
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        _sway_windows(child, into)
    return into


class SwayDesktop:
    """sway headless on a socket in a runtime folder of its own, as a Wayland kiosk runs. sway
    refuses to run as root, so a test run as root starts it, and the programs it shows, as the
    existing user nobody (setpriv). The hosts' window floats at the output's top left, as it
    stands under openbox, clear of the dialog centred on the output."""
    KIND = "wayland"
    MISSING = [tool for tool in ("sway", "swaymsg", "wtype", "grim", "setpriv") if not shutil.which(tool)]

    def __init__(self, size=(1280, 1024)):
        self.processes = []
        self.runtime = tempfile.mkdtemp(prefix="edita-hosts-")
        os.chmod(self.runtime, 0o700)
        self.user = ["setpriv", "--pdeathsig", "KILL"]
        if os.geteuid() == 0:
            nobody = pwd.getpwnam("nobody")
            os.chown(self.runtime, nobody.pw_uid, nobody.pw_gid)
            self.user += ["--reuid=%d" % nobody.pw_uid, "--regid=%d" % nobody.pw_gid, "--clear-groups"]
        config = os.path.join(self.runtime, "sway.config")
        with open(config, "w") as out:
            out.write("output HEADLESS-1 mode %dx%d\nxwayland disable\ndefault_border none\n"
                      "default_floating_border none\npopup_during_fullscreen leave_fullscreen\n"
                      'for_window [title="^Host window$"] floating enable, move position 0 0\n' % size)
        self.processes.append(subprocess.Popen(
            self.user + ["env", "-i", "PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + self.runtime,
                         "XDG_RUNTIME_DIR=" + self.runtime, "WLR_BACKENDS=headless", "WLR_RENDERER=pixman",
                         "WLR_LIBINPUT_NO_DEVICES=1", "sway", "-c", config],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        self.environment = dict(os.environ, HOME=self.runtime, XDG_RUNTIME_DIR=self.runtime)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK", "EDITA_BACKEND", "EDITA_A11Y"):
            self.environment.pop(name, None)

        def up():
            if self.processes[0].poll() is not None:
                raise AssertionError("sway ended at once (%s)" % self.processes[0].returncode)
            names = os.listdir(self.runtime)
            sockets = [n for n in names if n.startswith("wayland-") and "." not in n]
            ipc = [n for n in names if n.startswith("sway-ipc.")]
            if not sockets or not ipc:
                return False
            self.environment.update(WAYLAND_DISPLAY=sockets[0], SWAYSOCK=os.path.join(self.runtime, ipc[0]))
            return subprocess.run(self.command(["swaymsg", "-t", "get_version"]), env=self.environment,
                                  capture_output=True).returncode == 0

        try:
            wait_for(up, "sway in " + self.runtime)
        except AssertionError:
            self.stop()
            raise
        self.display = self.environment["WAYLAND_DISPLAY"]

    def command(self, program):
        """How a program is run on this desktop: as the compositor's user."""
        return self.user + list(program)

    def run(self, command, check=True, text=True):
        done = subprocess.run(self.command(command), env=self.environment, capture_output=True, text=text,
                              timeout=PATIENCE)
        if check and done.returncode != 0:
            raise AssertionError("%s failed (%d): %s" % (" ".join(command), done.returncode, done.stderr))
        return done.stdout

    def _windows(self):
        return _sway_windows(json.loads(self.run(["swaymsg", "-t", "get_tree"])), [])

    def _window(self, window):
        found = [node for node in self._windows() if node["id"] == window]
        if not found:
            raise AssertionError("no window %s in sway's tree" % window)
        return found[0]

    def windows(self, name):
        """The sway ids of the windows whose title is name."""
        return [node["id"] for node in self._windows() if node.get("name") == name]

    def window(self, name):
        return wait_for(lambda: self.windows(name), "a window named %r" % name)[0]

    def focused(self):
        return next((node["id"] for node in self._windows() if node.get("focused")), None)

    def fullscreen(self, window):
        return self._window(window).get("fullscreen_mode") != 0

    def app_id(self, window):
        return self._window(window).get("app_id")

    def on_screen(self, x, y):
        """Where a point a host reported of its window is on the output: Wayland gives a client
        positions in its own window only, which sway places."""
        at = self._window(self.window("Host window"))["at"]
        return at[0] + x, at[1] + y

    def type_into(self, window, keys):
        # wtype's virtual keyboard types into whichever window has the keyboard, after a pause for
        # its keymap to reach the client.
        if self.focused() != window:
            self.run(["swaymsg", "[con_id=%d] focus" % window])
        wait_for(lambda: self.focused() == window, "the keyboard in window %s" % window)
        arguments = ["wtype", "-s", "300"]
        for key in keys:
            arguments += ["-k", key]
        self.run(arguments)

    def pixels(self, x, y, width, height):
        """The distinct colours of a rectangle of the output, as (r, g, b) tuples, shot with grim."""
        shot = self.run(["grim", "-g", "%d,%d %dx%d" % (x, y, width, height), "-t", "ppm", "-"], text=False)
        magic, columns, rows, depth, data = shot.split(maxsplit=4)
        if magic != b"P6" or depth != b"255":
            raise AssertionError("grim gave no 8-bit PPM: %r" % shot[:20])
        pixels = data[:int(columns) * int(rows) * 3]
        return {tuple(pixels[at:at + 3]) for at in range(0, len(pixels), 3)}

    def stop(self):
        stop_all(self.processes)
        shutil.rmtree(self.runtime, ignore_errors=True)


class AccessibilityBus:
    """A session bus of the test's own with the accessibility bus launcher on it (which starts the
    accessibility bus and its registry), the desktop's accessibility turned on; its settings
    kept in memory, so the machine's are neither read nor written."""
    MISSING = [tool for tool in ("/usr/bin/dbus-daemon", "/usr/libexec/at-spi-bus-launcher", "/usr/bin/gdbus")
               if not os.access(tool, os.X_OK)]

    def __init__(self, environment):
        self.processes = []
        read, write = os.pipe()
        self.processes.append(subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                                "--print-address=%d" % write], pass_fds=[write],
                                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL))
        os.close(write)
        with os.fdopen(read) as printed:
            address = printed.readline().strip()
        if not address:
            self.stop()
            raise AssertionError("dbus-daemon gave no address")
        # The accessibility bus's socket goes in a runtime folder of the bus's own, where no
        # other run's can be.
        self.runtime = tempfile.mkdtemp(prefix="edita-hosts-bus-")
        self.environment = dict(environment, DBUS_SESSION_BUS_ADDRESS=address, GSETTINGS_BACKEND="memory",
                                XDG_RUNTIME_DIR=self.runtime)
        self.environment.pop("NO_AT_BRIDGE", None)
        # Started here rather than by the bus on the first call to it, so that it is stopped by its
        # id (it stops the accessibility bus it started), and with the accessibility bus up at
        # once, as on a desktop: Qt 5 looks for that bus as it starts (the X root's AT_SPI_BUS)
        # and, not finding it, stays off it.
        self.processes.append(subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                               env=self.environment, stdin=subprocess.DEVNULL,
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        try:
            self._turn_on_when_launched()
        except (AssertionError, subprocess.CalledProcessError):
            self.stop()
            raise

    def _turn_on_when_launched(self):
        """The desktop's accessibility turned on once the launcher owns its name."""
        wait_for(lambda: "true" in subprocess.run(
            ["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
             "--method", "org.freedesktop.DBus.NameHasOwner", "org.a11y.Bus"],
            env=self.environment, capture_output=True, text=True).stdout, "the accessibility bus launcher")
        subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                        "--method", "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "IsEnabled",
                        "<true>"], env=self.environment, check=True, stdout=subprocess.DEVNULL)

    def stop(self):
        stop_all(self.processes)
        if hasattr(self, "runtime"):
            shutil.rmtree(self.runtime, ignore_errors=True)
