"""What the AT-SPI clients of the tests share: their one way of answering, of waiting, and of
collecting what the program they started printed, and the desktop's accessibility setting."""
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


def x_window(title):
    """The X window of that title, once it is there."""
    return subprocess.run(["xdotool", "search", "--sync", "--name", "^%s$" % title], check=True,
                          capture_output=True, text=True).stdout.split()[0]
