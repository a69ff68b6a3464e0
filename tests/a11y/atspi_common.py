"""What the AT-SPI clients of the tests share: their one way of answering, of waiting, and of
collecting what the program they started printed, and the desktop's accessibility setting."""
import re
import subprocess
import time


def say(what, value):
    print("%s\t%s" % (what, value), flush=True)


def until(find, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = find()
        if found is not None:
            return found
        time.sleep(0.05)
    return None


def turn_on(setting="IsEnabled"):
    """Turns on the desktop's accessibility (IsEnabled) or its screen reader setting
    (ScreenReaderEnabled) on the session bus's accessibility launcher."""
    subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                    "--method", "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", setting, "<true>"],
                   check=True, stdout=subprocess.DEVNULL)


def finish(process, seconds):
    """What process printed on its standard output once it ended, ended by force when it has
    not within seconds."""
    try:
        out, _ = process.communicate(timeout=seconds)
    except subprocess.TimeoutExpired:
        process.kill()
        out, _ = process.communicate()
    return out


def dialog(title):
    """The window of that name among the accessibility bus's applications, or None."""
    import pyatspi
    for app in pyatspi.Registry.getDesktop(0):
        if app is None:
            continue
        for window in app:
            if window is not None and window.name == title:
                return window
    return None


def pump(seconds):
    """Lets the events come in for a while: the default main context run, without blocking,
    for that long."""
    from gi.repository import GLib
    context = GLib.MainContext.default()
    end = GLib.get_monotonic_time() + int(seconds * 1e6)
    while GLib.get_monotonic_time() < end:
        context.iteration(False)
        GLib.usleep(10000)


def x_window(title, seconds=10):
    """The X window of that title, once it is there. Read from the server's tree, which names a
    window by its WM_NAME whatever its type: xdotool's search passes over one typed UTF8_STRING,
    as SDL sets it."""
    line = re.compile(r'^\s*(0x[0-9a-f]+) "(.*)": ')
    end = time.monotonic() + seconds
    while True:
        tree = subprocess.run(["xwininfo", "-root", "-tree"], check=True, capture_output=True, text=True).stdout
        for found in map(line.match, tree.splitlines()):
            if found and found.group(2) == title:
                return found.group(1)
        if time.monotonic() > end:
            raise RuntimeError("no X window titled %r" % title)
        time.sleep(0.05)
