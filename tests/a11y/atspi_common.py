"""What the AT-SPI clients of the tests share: their one way of answering and of waiting."""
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
