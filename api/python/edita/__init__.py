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

A program with a loop of its own (GTK, Qt, asyncio) keeps it running while the dialog is open
with :func:`edit_text_async`, whose :class:`Dialog` is a :class:`concurrent.futures.Future` that
may also be awaited, and whose descriptor (:meth:`Dialog.fileno`) becomes readable when the
dialog has ended::

    dialog = edita.edit_text_async(title="Observação")
    GLib.unix_fd_add_full(GLib.PRIORITY_DEFAULT, dialog.fileno(), GLib.IOCondition.IN,
                          lambda fd, condition: show(dialog.result()) or False)
    # asyncio: result = await edita.edit_text_async(...)

Either call may be made from any thread; one dialog is open at a time in the process, and a call
made while one is open raises :class:`Error` with :attr:`Status.BUSY`. The dialog runs on a
thread of its own and runs nothing of the program's, its loop included.

Signals. :func:`edit_text` runs the dialog on the calling thread. Called from the main thread, a
signal the program handles in Python (SIGINT by default) ends the dialog at once as the window
system's close ends it, and its handler runs as the call returns: Ctrl+C raises
:class:`KeyboardInterrupt` from :func:`edit_text`. No signal is lost: a program's wakeup
descriptor (asyncio's) still gets what came meanwhile. With :func:`edit_text_async` the program's
handlers run as signals come, the dialog staying open (its thread blocks them all).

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

import asyncio
import atexit
import concurrent.futures
import ctypes
import ctypes.util
import dataclasses
import enum
import os
import select
import signal
import sys
import threading

try:
    from . import _layout
except ImportError:  # the source folder itself, which the build has not laid out
    _layout = None

__all__ = ["Ending", "Status", "Result", "Error", "Dialog", "edit_text", "edit_text_async", "finish_speech",
           "set_application_name", "set_window_class", "package_info", "shutdown", "library_version"]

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
        ("speech_rate", ctypes.c_int),
        ("speech_volume", ctypes.c_int),
        ("high_contrast", ctypes.c_int),
        ("parent", ctypes.c_char_p),
        ("close_fd", ctypes.c_int),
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
        library.edita_set_window_class.argtypes = [ctypes.c_char_p]
        library.edita_set_window_class.restype = ctypes.c_int
        library.edita_begin.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.POINTER(_Options),
                                        ctypes.POINTER(ctypes.c_void_p)]
        library.edita_begin.restype = ctypes.c_int
        library.edita_fd.argtypes = [ctypes.c_void_p]
        library.edita_fd.restype = ctypes.c_int
        library.edita_cancel.argtypes = [ctypes.c_void_p]
        library.edita_cancel.restype = ctypes.c_int
        library.edita_end.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_void_p), ctypes.POINTER(ctypes.c_int)]
        library.edita_end.restype = ctypes.c_int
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


def _options(library, backend, script, timeout, speech, parent, speech_rate=None, speech_volume=None,
             high_contrast=None):
    """The call's edita_options, checked as far as Python can."""
    global _speech_used
    options = _Options()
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
    for name, value, low, high in (("speech_rate", speech_rate, 80, 450), ("speech_volume", speech_volume, 1, 200)):
        if value is None:
            continue
        if isinstance(value, bool) or not isinstance(value, int):
            raise TypeError("%s must be a whole number, not %s" % (name, type(value).__name__))
        if not low <= value <= high:
            raise Error(Status.ARGUMENT, "%s is %r: %d to %d" % (name, value, low, high))
        setattr(options, name, value)
    if high_contrast is not None:
        if not isinstance(high_contrast, bool):
            raise TypeError("high_contrast must be True or False, not %s" % type(high_contrast).__name__)
        options.high_contrast = 1 if high_contrast else -1
    if parent is not None:
        if isinstance(parent, bool) or not isinstance(parent, (int, str)):
            raise TypeError("the parent must be an X window id or an exported handle, not %s" % type(parent).__name__)
        options.parent = _utf8(str(parent), "the parent")
    if _speech_asked(speech):
        _speech_used = True
    return options


def _begin(title, text, backend, script, timeout, speech, parent, speech_rate, speech_volume, high_contrast):
    """The handle of a dialog begun on its own thread (edita_begin)."""
    title_bytes = _utf8(title, "the title", none=True)
    text_bytes = _utf8(text, "the text", none=True)
    library = _load()
    options = _options(library, backend, script, timeout, speech, parent, speech_rate, speech_volume, high_contrast)
    handle = ctypes.c_void_p()
    status = library.edita_begin(title_bytes, text_bytes, ctypes.byref(options), ctypes.byref(handle))
    if status != Status.OK:
        _fail(library, status)
    return library, handle


def _answer(library, call):
    """The :class:`Result` of call(result, ending), a call of the library that answers as
    edita_edit_text does; its text released once read."""
    result = ctypes.c_void_p()
    ending = ctypes.c_int(-1)
    status = call(ctypes.byref(result), ctypes.byref(ending))
    if status != Status.OK:
        _fail(library, status)
    try:
        returned = ctypes.string_at(result.value).decode("utf-8")
    finally:
        library.edita_free(result)
    return Result(returned, Ending(ending.value))


def _end(library, handle):
    """The answer of an ended dialog (edita_end, which frees the handle)."""
    return _answer(library, lambda result, ending: library.edita_end(handle, result, ending))


def edit_text(title=None, text=None, backend=None, script=None, timeout=None, speech=None, speech_rate=None,
              speech_volume=None, high_contrast=None, parent=None):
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
    ``speech_rate`` is in words a minute (80 to 450), ``speech_volume`` 1 to 200 (100 as
    espeak-ng makes it); None leaves them to EDITA_SPEECH_RATE and EDITA_SPEECH_VOLUME.
    ``high_contrast`` True or False shows or refuses the high-contrast look; None leaves it to
    EDITA_HIGH_CONTRAST.
    ``parent`` is the program's window the dialog is modal to and stays with: on X its window id
    (an int; GTK: ``GdkX11.X11Window.get_xid(window.get_window())``, Qt: ``int(widget.winId())``),
    on Wayland a handle exported through xdg-foreign (GTK: ``Gdk.Window.export_handle``).

    Raises :class:`Error` when no dialog could be shown or the dialog failed: no display
    (:attr:`Status.NO_DISPLAY`), the package or the library missing (:attr:`Status.PACKAGE`), a
    character of title or text with no Windows-1252 byte (:attr:`Status.ENCODING`), the display
    lost (:attr:`Status.DIALOG`), a dialog already open (:attr:`Status.BUSY`).
    """
    title_bytes = _utf8(title, "the title", none=True)
    text_bytes = _utf8(text, "the text", none=True)
    library = _load()
    options = _options(library, backend, script, timeout, speech, parent, speech_rate, speech_volume, high_contrast)

    def call(result, ending):
        with _SignalsEndTheDialog(options):
            return library.edita_edit_text(title_bytes, text_bytes, ctypes.byref(options), result, ending)

    return _answer(library, call)


_CLOSE_ON_FD = 0x100


class _SignalsEndTheDialog:
    """While the blocking call runs on the main thread, a signal the program handles in Python
    (SIGINT by default) ends the dialog as the window system's close, so its handler runs as the
    call returns (KeyboardInterrupt for Ctrl+C) rather than once the user closes the dialog. The
    interpreter's own signal handler writes the wakeup descriptor, which the dialog watches; the
    bytes it wrote go on to the descriptor the program had set, if any."""

    def __init__(self, options):
        self._options = options
        self._pipe = None
        self._previous = -1

    def __enter__(self):
        if threading.current_thread() is not threading.main_thread():
            return self
        read, write = os.pipe()
        os.set_blocking(read, False)
        os.set_blocking(write, False)
        try:
            self._previous = signal.set_wakeup_fd(write, warn_on_full_buffer=False)
        except ValueError:  # not the main interpreter's main thread after all
            os.close(read)
            os.close(write)
            return self
        self._pipe = read, write
        self._options.flags |= _CLOSE_ON_FD
        self._options.close_fd = read
        return self

    def __exit__(self, *exc):
        if self._pipe is None:
            return False
        read, write = self._pipe
        signal.set_wakeup_fd(self._previous)
        try:
            written = os.read(read, 512)
        except BlockingIOError:
            written = b""
        if written and self._previous >= 0:
            try:
                os.write(self._previous, written)
            except OSError:
                pass
        os.close(read)
        os.close(write)
        return False


class Dialog(concurrent.futures.Future):
    """A dialog open on a thread of its own (:func:`edit_text_async`): a future of its
    :class:`Result` (or of the :class:`Error` it failed with), also awaitable in asyncio.

    :meth:`fileno` is a descriptor that becomes readable, and stays so, once the dialog has ended,
    for a program's own loop to watch; :meth:`result` then returns at once. :meth:`cancel` ends an
    open dialog as the window system's close ends it (:attr:`Ending.CLOSED`, the empty string); the
    future then has that result, it is never cancelled itself.
    """

    def __init__(self, library, handle):
        super().__init__()
        self._library = library
        self._handle = handle
        self._lock = threading.Lock()
        # A descriptor of the Dialog's own, made readable once the future has its result (so that
        # result() returns at once then) and open until the Dialog goes, so that a watch on it
        # outlives the handle's, which edita_end closes.
        self._fd, self._ready = os.pipe()
        self._waiter = threading.Thread(target=self._wait, name="edita dialog", daemon=True)
        self._waiter.start()

    def _wait(self):
        ended = self._library.edita_fd(self._handle)
        select.select([ended], [], [])
        with self._lock:
            handle, self._handle = self._handle, None
        try:
            result = _end(self._library, handle)
        except BaseException as error:  # noqa: B902 - handed to the future's owner
            self.set_exception(error)
        else:
            self.set_result(result)
        os.write(self._ready, b"\1")

    def fileno(self):
        """The descriptor that becomes readable once the dialog has ended; do not read it."""
        return self._fd

    def cancel(self):
        """Ends the dialog, if it is still open, as the window system's close ends it. Returns
        False: the future itself is never cancelled, it gets the dialog's result."""
        with self._lock:
            if self._handle is not None:
                self._library.edita_cancel(self._handle)
        return False

    def __await__(self):
        return asyncio.wrap_future(self).__await__()

    def __del__(self):
        for name in ("_fd", "_ready"):
            fd = getattr(self, name, -1)
            setattr(self, name, -1)
            if fd >= 0:
                os.close(fd)


def edit_text_async(title=None, text=None, backend=None, script=None, timeout=None, speech=None, speech_rate=None,
                    speech_volume=None, high_contrast=None, parent=None):
    """Shows the dialog as :func:`edit_text` does and returns at once with its :class:`Dialog`,
    while the dialog runs on a thread of its own: the caller's loop goes on (its timers, its
    repainting), and nothing of it runs inside the dialog. ``await edit_text_async(...)`` in
    asyncio; ``.result()`` where a thread may wait; ``.fileno()`` for a loop that watches
    descriptors (``GLib.unix_fd_add_full``, ``QSocketNotifier``). What is wrong with the
    arguments raises here; a failure of the dialog (no display, the package) is the future's
    exception. Raises :class:`Error` (:attr:`Status.BUSY`) while another dialog is open."""
    library, handle = _begin(title, text, backend, script, timeout, speech, parent, speech_rate, speech_volume,
                             high_contrast)
    return Dialog(library, handle)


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


def set_window_class(window_class):
    """The class window managers match the dialog's window by (X's WM_CLASS class, Wayland's
    app_id); "edita" by default and for "". Raises :class:`Error` (:attr:`Status.BUSY`) while a
    dialog is open."""
    encoded = _utf8(window_class, "the window class")
    library = _load()
    status = library.edita_set_window_class(encoded)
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
