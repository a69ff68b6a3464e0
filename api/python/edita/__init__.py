"""edita: the touch-screen text-entry dialog, called from Python.

A thin layer over the C interface of libedita.so.1 (``edita/edita.h``) through ctypes, so there
is nothing to compile. One call shows the dialog and blocks until it closes::

    import edita

    try:
        result = edita.edit_text(title="Observação", text="Pedido 42: ")
    except edita.Error as error:
        print("no dialog:", error)
    else:
        if result.ending is edita.Ending.ENTERED:
            print(result.text)       # "Pedido 42: " followed by what was typed

Headless, driven by a script of input (as ``edita --script`` reads it)::

    edita.edit_text(text="abc", backend="headless", script="/tmp/input.txt")

Call it from the thread that runs the program's user interface, always the same one; a call made
while a dialog is open raises :class:`Error` with :attr:`Status.BUSY`.

The library is looked for in this order: the file ``EDITA_LIBRARY`` names; the folder the
module's ``_layout.py`` names, which the build makes from the install layout (an installed
module finds the installed library, the build tree's copy the build's); then
``ctypes.util.find_library("edita")``; with no ``_layout.py`` (a wheel, a Debian package) last
the loader's own search for ``libedita.so.1``.

The dialog's windows and the platform's diagnostics name the program after the script
(``sys.argv[0]``, without ``.py``) unless :func:`set_application_name` says otherwise. When a
dialog spoke (``speech``), the interpreter waits at exit, up to ten seconds, until the last
announcement has been said.
"""

import atexit
import ctypes
import ctypes.util
import dataclasses
import enum
import os
import sys
import threading

try:
    from . import _layout
except ImportError:  # the source folder itself, which the build has not laid out
    _layout = None

__all__ = ["Ending", "Status", "Result", "Error", "edit_text", "finish_speech", "set_application_name",
           "package_info", "shutdown", "library_version"]

_SONAME = _layout.LIBRARY_FILE if _layout else "libedita.so.1"
# The longest the interpreter waits at exit for the last announcement.
_FINISH_SPEECH_AT_EXIT = 10.0


class Ending(enum.IntEnum):
    """How a dialog ended (edita_ending)."""

    ENTERED = 0
    """Enter: the existing text followed by what was typed."""
    LEFT = 1
    """The exit key or Escape: the existing text, unchanged."""
    CLOSED = 2
    """Closed any other way (the window system's close): the empty string."""
    TIMED_OUT = 3
    """The idle timeout ran out: the existing text, unchanged."""


class Status(enum.IntEnum):
    """Why a call failed (edita_status); see edita.h for each."""

    OK = 0
    ARGUMENT = 1
    NO_DISPLAY = 2
    PACKAGE = 3
    ENCODING = 4
    DIALOG = 5
    BUSY = 6
    SCRIPT = 7
    NO_MEMORY = 8


@dataclasses.dataclass(frozen=True)
class Result:
    """What a dialog gave back: the resulting text and how it ended."""

    text: str
    ending: Ending


class Error(Exception):
    """A call that showed no dialog, or whose dialog failed.

    ``str(error)`` is the library's message; ``status`` the :class:`Status`. A library that cannot
    be found or loaded is :attr:`Status.PACKAGE`, like a dialog package that cannot be.
    """

    def __init__(self, status, message):
        super().__init__(message)
        self.status = status
        self.message = message


class _Options(ctypes.Structure):
    # edita_options, field for field; size tells the library how many of them there are.
    _fields_ = [
        ("size", ctypes.c_size_t),
        ("backend", ctypes.c_char_p),
        ("script", ctypes.c_char_p),
        ("timeout_ms", ctypes.c_int),
        ("speech", ctypes.c_char_p),
        ("reserved", ctypes.c_void_p * 3),
        ("flags", ctypes.c_uint),
    ]


def _candidates():
    """The files the library is looked for in, in order."""
    named = os.environ.get("EDITA_LIBRARY")
    if named:
        return [named]
    if _layout is None:
        return []
    here = os.path.dirname(os.path.abspath(__file__))
    return [os.path.normpath(os.path.join(here, _layout.LIBRARY_FOLDER, _layout.LIBRARY_FILE))]


def _default_application_name():
    """The script's name, as the program's windows and diagnostics are to call it."""
    argv = getattr(sys, "argv", None) or [""]
    name = os.path.basename(argv[0] or "")
    if name.endswith(".py"):
        name = name[:-3]
    return name if name and name != "-c" else "python"


_lock = threading.Lock()
_library = None
# Whether a dialog was asked to speak, so that the exit waits for its last words.
_speech_used = False


def _load():
    """The library, loaded on first use with its functions' types declared."""
    global _library
    with _lock:
        if _library is not None:
            return _library
        candidates = _candidates()
        path = next((c for c in candidates if os.path.exists(c)), None)
        if path is None and not os.environ.get("EDITA_LIBRARY"):
            path = ctypes.util.find_library("edita")
        if path is None and _layout is None and not os.environ.get("EDITA_LIBRARY"):
            # Installed with no layout of a build (a wheel, a Debian package): the loader's own
            # search, LD_LIBRARY_PATH included, which find_library does not read.
            path = _SONAME
        if path is None:
            raise Error(Status.PACKAGE, "cannot find %s (looked for %s; set EDITA_LIBRARY to its file)"
                        % (_SONAME, ", ".join(candidates) or "it with the system's search"))
        try:
            library = ctypes.CDLL(path)
        except OSError as error:
            raise Error(Status.PACKAGE, "cannot load %s: %s" % (path, error)) from None
        library.edita_options_init.argtypes = [ctypes.POINTER(_Options)]
        library.edita_options_init.restype = None
        library.edita_edit_text.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.POINTER(_Options),
                                            ctypes.POINTER(ctypes.c_void_p), ctypes.POINTER(ctypes.c_int)]
        library.edita_edit_text.restype = ctypes.c_int
        library.edita_free.argtypes = [ctypes.c_void_p]
        library.edita_free.restype = None
        library.edita_last_error.argtypes = []
        library.edita_last_error.restype = ctypes.c_char_p
        library.edita_version.argtypes = []
        library.edita_version.restype = ctypes.c_char_p
        library.edita_shutdown.argtypes = []
        library.edita_shutdown.restype = ctypes.c_int
        library.edita_finish_speech.argtypes = [ctypes.c_int]
        library.edita_finish_speech.restype = ctypes.c_int
        library.edita_set_application_name.argtypes = [ctypes.c_char_p]
        library.edita_set_application_name.restype = ctypes.c_int
        library.edita_package_info.argtypes = [ctypes.POINTER(ctypes.c_void_p)]
        library.edita_package_info.restype = ctypes.c_int
        library.edita_set_application_name(_default_application_name().encode("utf-8", "replace"))
        _library = library
        # What the dialog loaded is released before the interpreter tears itself down.
        atexit.register(_at_exit)
        return library


def _utf8(value, what, none=False):
    """value as the C string the library takes; None too where none allows it (NULL)."""
    if value is None and none:
        return None
    if not isinstance(value, str):
        raise TypeError("%s must be a str, not %s" % (what, type(value).__name__))
    if "\0" in value:
        # A C string would end there: what follows would be lost without a word.
        raise ValueError("%s holds a NUL character at %d" % (what, value.index("\0")))
    try:
        return value.encode("utf-8")
    except UnicodeEncodeError as error:
        raise Error(Status.ENCODING, "%s: %s" % (what, error)) from None


def _path(value, what):
    encoded = os.fsencode(value)
    if b"\0" in encoded:
        raise ValueError("%s holds a NUL character at %d" % (what, encoded.index(b"\0")))
    return encoded


def _speech_asked(speech):
    """Whether a call with this speech option speaks: the option, else EDITA_SPEECH."""
    if speech is None:
        return os.environ.get("EDITA_SPEECH", "") not in ("", "0")
    return speech not in (False, "", "0")


def _fail(library, status):
    message = library.edita_last_error().decode("utf-8", "replace")
    try:
        status = Status(status)
    except ValueError:
        pass  # a status newer than this module: kept as the number
    raise Error(status, message)


def edit_text(title=None, text=None, backend=None, script=None, timeout=None, speech=None):
    """Shows the dialog and returns a :class:`Result` when it closes.

    ``title`` is the title line (None or "" keeps the dialog's own), ``text`` the existing text
    (None: empty). A string with a NUL character raises ValueError: C would cut it there.
    ``backend`` names where the window appears: "wayland", "x11", "sdl" or "headless"; None lets the
    library choose (EDITA_BACKEND, else the backend in use, else the first that can show windows
    here). ``script`` is the path of a file of headless input, one action a line (click NAME,
    key KEY, type TEXT, close, wait MS, ...); it implies the "headless" backend. ``timeout`` is
    the idle timeout in seconds: after that long without a key, a touch or a press the dialog
    ends as the exit key ends it, with :attr:`Ending.TIMED_OUT` and the existing text; None or 0:
    none. ``speech`` turns speech output on: True (in the voice of the dialog's language), an
    espeak-ng voice name ("pt-br", "en-us"), or False (off); None leaves it to EDITA_SPEECH.

    Raises :class:`Error` when no dialog could be shown or the dialog failed: no display
    (:attr:`Status.NO_DISPLAY`), the package or the library missing (:attr:`Status.PACKAGE`), a
    character of title or text with no Windows-1252 byte (:attr:`Status.ENCODING`), the display
    lost (:attr:`Status.DIALOG`), a dialog already open (:attr:`Status.BUSY`).
    """
    global _speech_used
    title_bytes = _utf8(title, "the title", none=True)
    text_bytes = _utf8(text, "the text", none=True)
    options = _Options()
    library = _load()
    library.edita_options_init(ctypes.byref(options))
    if backend is not None:
        options.backend = _utf8(backend, "the backend")
    if script is not None:
        options.script = _path(script, "the script")
    if timeout is not None:
        if isinstance(timeout, bool) or not isinstance(timeout, (int, float)):
            raise TypeError("the timeout must be a number of seconds, not %s" % type(timeout).__name__)
        if not 0 <= timeout <= 2**31 // 1000 - 1:
            raise Error(Status.ARGUMENT, "the timeout is %r seconds: 0 (none) to %d" % (timeout, 2**31 // 1000 - 1))
        options.timeout_ms = int(round(timeout * 1000))
    if speech is not None:
        if isinstance(speech, bool):
            options.speech = b"1" if speech else b"0"
        elif isinstance(speech, str):
            options.speech = _utf8(speech, "the speech voice")
        else:
            raise TypeError("speech must be True, False or a voice name, not %s" % type(speech).__name__)
    if _speech_asked(speech):
        _speech_used = True
    result = ctypes.c_void_p()
    ending = ctypes.c_int(-1)
    status = library.edita_edit_text(title_bytes, text_bytes, ctypes.byref(options), ctypes.byref(result),
                                     ctypes.byref(ending))
    if status != Status.OK:
        _fail(library, status)
    try:
        returned = ctypes.string_at(result.value).decode("utf-8")
    finally:
        library.edita_free(result)
    return Result(returned, Ending(ending.value))


def finish_speech(timeout=10.0):
    """Waits, up to ``timeout`` seconds, until everything the dialogs said has been said: for a
    program that ends right after its dialog (done at exit anyway when a dialog spoke). Returns at
    once when nothing is being said. Raises :class:`Error` (:attr:`Status.BUSY`) while a dialog is
    open."""
    if isinstance(timeout, bool) or not isinstance(timeout, (int, float)):
        raise TypeError("the timeout must be a number of seconds, not %s" % type(timeout).__name__)
    if not 0 <= timeout <= 2**31 // 1000 - 1:
        raise Error(Status.ARGUMENT, "the timeout is %r seconds: 0 to %d" % (timeout, 2**31 // 1000 - 1))
    library = _load()
    status = library.edita_finish_speech(int(round(timeout * 1000)))
    if status != Status.OK:
        _fail(library, status)


def set_application_name(name):
    """The name the dialog's windows and the platform's diagnostics give the program (by default
    the script's name). Raises :class:`Error` (:attr:`Status.BUSY`) while a dialog is open."""
    encoded = _utf8(name, "the application name")
    library = _load()
    status = library.edita_set_application_name(encoded)
    if status != Status.OK:
        _fail(library, status)


def package_info():
    """The dialog's package as its version information describes it, one item a line: its name
    and file, its language and code page, its version strings, the packages it requires and the
    units it contains. Loads the package (:attr:`Status.PACKAGE` when it cannot)."""
    library = _load()
    info = ctypes.c_void_p()
    status = library.edita_package_info(ctypes.byref(info))
    if status != Status.OK:
        _fail(library, status)
    try:
        return ctypes.string_at(info.value).decode("utf-8")
    finally:
        library.edita_free(info)


def shutdown():
    """Unloads the dialog's package and releases the display it used; the next call loads them
    again. Raises :class:`Error` (:attr:`Status.BUSY`) while a dialog is open. Done at exit
    anyway."""
    library = _load()
    status = library.edita_shutdown()
    if status != Status.OK:
        _fail(library, status)


def library_version():
    """The version of libedita, "MAJOR.MINOR.PATCH"."""
    return _load().edita_version().decode("ascii")


def _at_exit():
    if _library is None:
        return
    # A dialog still open on another thread makes both busy: left to the exit.
    if _speech_used:
        _library.edita_finish_speech(int(_FINISH_SPEECH_AT_EXIT * 1000))
    _library.edita_shutdown()
