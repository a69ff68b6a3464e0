/* edita.h: the touch-screen text-entry dialog for programs in any language, as a C99 interface
 * of plain types. Link with -ledita (libedita.so.1).
 *
 *   char* text = NULL;
 *   edita_ending ending;
 *   if (edita_edit_text("Observação", "Pedido 42: ", NULL, &text, &ending) == EDITA_OK) {
 *     if (ending == EDITA_ENTERED) use(text);
 *     edita_free(text);
 *   } else {
 *     fprintf(stderr, "%s\n", edita_last_error());
 *   }
 *
 * Strings are UTF-8 both ways. The dialog itself works in Windows-1252, so a title or text with
 * a character that has no Windows-1252 byte is refused (EDITA_ERROR_ENCODING); everything it
 * returns converts back exactly.
 *
 * Threading. edita_edit_text blocks the calling thread until the dialog closes: it runs the
 * dialog's own message loop there. It may be made from any thread, the host's user-interface
 * thread or a worker, one call at a time in the process; so may every other function here. One
 * dialog is open at a time in a process: a call made while one is open (from a signal handler,
 * from another thread, between edita_begin and edita_end) returns EDITA_ERROR_BUSY at once with
 * the message "a dialog is open in this process" and leaves the open dialog alone. Refused so, a
 * call allocates nothing and throws nothing, so a signal handler may make it; edita_last_error is
 * then a fixed string. edita_last_error, edita_version, edita_free, edita_fd and edita_cancel are
 * never refused.
 *
 * A host with a loop of its own (GTK, Qt, an asyncio program) keeps it running with the call
 * that does not block: edita_begin shows the dialog on a thread of its own and returns at once;
 * edita_fd becomes readable when the dialog has ended, for the host's loop to watch
 * (g_unix_fd_add, QSocketNotifier, poll); edita_end takes the result. Nothing of this library
 * runs on the host's threads between the two, and the dialog runs nothing of the host's.
 *
 * No C++ exception ever leaves a function of this header; every failure is a status, with its
 * message in edita_last_error().
 */
#ifndef EDITA_EDITA_H
#define EDITA_EDITA_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define EDITA_API __attribute__((visibility("default")))
#else
#define EDITA_API
#endif

/* What a call did. The values are fixed; new statuses are only ever added. */
typedef enum edita_status {
  EDITA_OK = 0,
  /* A pointer that may not be null was, the options' size is 0 or too small, an option
   * is not one of its values, a backend has no such name, or a script was given for a backend other than
   * "headless". */
  EDITA_ERROR_ARGUMENT = 1,
  /* No display is reachable (neither DISPLAY nor WAYLAND_DISPLAY names one and there is no DRM
   * device), or the backend asked for cannot start here. */
  EDITA_ERROR_NO_DISPLAY = 2,
  /* The dialog's package could not be loaded: not found in the package folders, one of the
   * packages it requires missing, or a file that is not the package. */
  EDITA_ERROR_PACKAGE = 3,
  /* The title or the text is malformed UTF-8 or holds a character with no Windows-1252 byte;
   * the message names the character and its byte offset. */
  EDITA_ERROR_ENCODING = 4,
  /* The dialog failed while open: the display was lost, its window could not be built, or
   * anything else went wrong inside it. The dialog is gone and the next call starts afresh. */
  EDITA_ERROR_DIALOG = 5,
  /* A dialog is already open: in this process ("a dialog is open in this process"), or, shown
   * by another process, on the same display (the message names the display). This call showed
   * nothing. */
  EDITA_ERROR_BUSY = 6,
  /* The script could not be read, has a line that is not an action, or an action failed (a
   * click on a component the window lacks, a screenshot that could not be written); the
   * message names the file and the line. */
  EDITA_ERROR_SCRIPT = 7,
  /* Memory ran out. */
  EDITA_ERROR_NO_MEMORY = 8,
  /* The statuses below come only from a call whose options' flags ask for them. */
  /* EDITA_SCRIPT_STRICT: a script was given and the backend named (by the option or
   * EDITA_BACKEND) is not "headless". Nothing was shown. */
  EDITA_ERROR_SCRIPT_BACKEND = 9,
  /* EDITA_SCRIPT_STRICT: the script ended with the dialog still open; it was closed as by the
   * window system, whose text is the empty string. *result is NULL. */
  EDITA_SCRIPT_LEFT_OPEN = 10,
  /* EDITA_SCRIPT_STRICT: an action of the script failed while the dialog was open (a click on a
   * component the window lacks, a screenshot that could not be written): the rest was dropped
   * and the dialog closed as by the window system (the empty string). *result is NULL; the
   * message is "SCRIPT:LINE: what failed". Without the flag this is EDITA_ERROR_SCRIPT. */
  EDITA_ERROR_SCRIPT_ACTION = 11,
  /* Only from the calls of the edita program: a backend that shows windows failed to start for a
   * reason other than the display being unavailable (which stays EDITA_ERROR_NO_DISPLAY). */
  EDITA_ERROR_BACKEND = 12
} edita_status;

/* How a dialog ended. The values are fixed. */
typedef enum edita_ending {
  EDITA_ENTERED = 0,  /* Enter: the existing text followed by what was typed */
  EDITA_LEFT = 1,     /* the exit key or Escape: the existing text, unchanged */
  EDITA_CLOSED = 2,   /* closed any other way (the window system's close): the empty string */
  EDITA_TIMED_OUT = 3 /* the idle timeout (timeout_ms) ran out: the existing text, unchanged */
} edita_ending;

/* Options of one call. Fields are only ever added at the end: a program sets size to the
 * sizeof it was compiled with (edita_options_init does) and the library reads no field past
 * it, giving the later ones their defaults. Pass NULL for all the defaults. */
typedef struct edita_options {
  size_t size;
  /* Where the window appears: "wayland", "x11", "sdl" or "headless" (no display; the dialog closes at
   * once unless a script drives it). NULL: EDITA_BACKEND, else the backend already in use in
   * this process, else the first that shows windows and can run here (EDITA_ERROR_NO_DISPLAY
   * when none can). */
  const char* backend;
  /* Path of a script of headless input, one action a line, as `edita --script` reads it:
   * click NAME, press X Y, move X Y, release X Y, key KEY, type TEXT, close, screenshot F.png.
   * It implies the "headless" backend, on a screen of its own for this call only. When the
   * script ends with the dialog still open, the dialog is closed as by the window system
   * (EDITA_CLOSED). NULL: none. */
  const char* script;
  /* The idle timeout in milliseconds: after that long without a key, a touch or a pointer press
   * the dialog ends as the exit key ends it (EDITA_TIMED_OUT, the existing text). In the last
   * ten seconds (the last third of a shorter time) the title line counts down, and any input
   * gives the full time back. 0: none. Negative: EDITA_ERROR_ARGUMENT. */
  int timeout_ms;
  /* Speech output (espeak-ng, through the default audio output): the title and the text said as
   * the dialog opens, each key's action as it is pressed, the idle timeout's warning, what
   * Enter or the exit key return. "1": on, in the voice of the dialog's language (Portuguese,
   * English with LANGUAGE=en); another espeak-ng voice name ("pt-br", "en-us": letters, digits,
   * '-', '+', '_', up to 40): on, in that voice; "0" or "": off. NULL: EDITA_SPEECH decides,
   * with the same values (unset: off). No audio output is one note on standard error, never a
   * failure. Anything else: EDITA_ERROR_ARGUMENT. */
  const char* speech;
  /* Reserved, where fields of the edita program's own once were: 0 (edita_options_init sets
   * them so); the library does not read them. */
  const char* reserved[3];
  /* EDITA_CHECK_ONLY, EDITA_SCRIPT_STRICT, or'ed; 0 keeps the behaviour described above. Other
   * bits are reserved: 0. */
  unsigned flags;
  /* How fast speech is, in espeak-ng's words a minute: 80 to 450. 0: EDITA_SPEECH_RATE, else
   * espeak-ng's own (175). Anything else: EDITA_ERROR_ARGUMENT. */
  int speech_rate;
  /* How loud speech is: 1 to 200, 100 as espeak-ng makes it. 0: EDITA_SPEECH_VOLUME, else 100.
   * At the kiosk, keypad + and - change it while the dialog is open. Anything else:
   * EDITA_ERROR_ARGUMENT. */
  int speech_volume;
  /* The high-contrast look (white on black, yellow keys' captions; the layout unchanged): 1 on,
   * -1 off, 0: EDITA_HIGH_CONTRAST decides ("1": on; unset or "0": off). Anything else:
   * EDITA_ERROR_ARGUMENT. */
  int high_contrast;
  /* The host's window the dialog is modal to: window managers keep the keyboard in the dialog and
   * stack it with that window. On X its window id, "0x2a00004" or decimal (GTK:
   * gdk_x11_window_get_xid; Qt: winId()): WM_TRANSIENT_FOR and _NET_WM_STATE_MODAL. On Wayland a
   * handle the host exported through xdg-foreign (GTK: gdk_wayland_window_export_handle), used
   * where the compositor offers xdg-foreign (otherwise one note on standard error and no parent).
   * NULL or "": none. An X id that is not a number: EDITA_ERROR_ARGUMENT. */
  const char* parent;
  /* With the flag EDITA_CLOSE_ON_FD, a descriptor whose becoming readable ends the dialog of
   * edita_edit_text as the window system's close ends it (EDITA_CLOSED); it is watched, never
   * read. For a host whose signal handler writes to a descriptor (Python's set_wakeup_fd, a
   * self-pipe) while the call blocks its thread. edita_cancel ends a dialog begun. */
  int close_fd;
} edita_options;

/* edita_options.flags. */
/* Checks the options, the title, the text and the script, loads the package, and returns
 * EDITA_OK without choosing a backend or showing anything (*result NULL, *ending unwritten). */
#define EDITA_CHECK_ONLY 1u
/* A script overrides no backend named: one named by the option or EDITA_BACKEND must be
 * "headless" (EDITA_ERROR_SCRIPT_BACKEND otherwise, found once the package is loaded), and a
 * script that ends with the dialog open or whose action fails is told apart
 * (EDITA_SCRIPT_LEFT_OPEN, EDITA_ERROR_SCRIPT_ACTION). */
#define EDITA_SCRIPT_STRICT 2u
/* close_fd is a descriptor to watch (edita_edit_text only; edita_begin: EDITA_ERROR_ARGUMENT). */
#define EDITA_CLOSE_ON_FD 0x100u

/* Sets size to sizeof(edita_options) and every option to its default. */
EDITA_API void edita_options_init(edita_options* options);

/* Shows the dialog with the title line (NULL or "": the dialog's own) and the existing text
 * (NULL: empty), and blocks until it closes. On EDITA_OK, *result (if result is not NULL)
 * receives the resulting text as a new UTF-8 string to release with edita_free, and *ending
 * (if not NULL) how the dialog ended. On any other status *result is set to NULL, *ending is
 * not written, and edita_last_error() says what failed.
 *
 * The first call loads the dialog's package PKG_LUM00731 (and the packages it requires) from
 * the folders of EDITA_PACKAGE_PATH (':'-separated) first, then from the packages' folder
 * of an installed tree (<libdir>/edita), the runtime library's folder and the program's; it
 * stays loaded until edita_shutdown. Everything that can be wrong with the arguments is found
 * before the package loads, in this order: the options and the backend's name, the title, the
 * text, the script. */
EDITA_API edita_status edita_edit_text(const char* title, const char* text, const edita_options* options,
                                       char** result, edita_ending* ending);

/* A dialog opened by edita_begin, until edita_end. */
typedef struct edita_dialog edita_dialog;

/* Starts the dialog edita_edit_text would show, with the same arguments, on a thread of its own,
 * and returns at once with *dialog its handle (NULL on any other status than EDITA_OK). The
 * options, the title and the text are copied; the options and the title and text are checked
 * here (EDITA_ERROR_ARGUMENT, EDITA_ERROR_ENCODING), everything else (the package, the display, a
 * script) on the dialog's thread, whose failure edita_end reports. EDITA_ERROR_BUSY while another
 * dialog is open in the process. Every call of this interface but edita_fd, edita_cancel,
 * edita_end and those never refused is EDITA_ERROR_BUSY until edita_end. The dialog's thread
 * blocks every signal that is not raised by its own faults, so a signal sent to the process
 * reaches the host's threads and handlers. */
EDITA_API edita_status edita_begin(const char* title, const char* text, const edita_options* options,
                                   edita_dialog** dialog);

/* A descriptor that becomes readable, and stays so, once the dialog has ended: edita_end then
 * returns at once. It belongs to the handle: do not read or close it; it is closed by edita_end.
 * -1 for NULL. Any thread. */
EDITA_API int edita_fd(const edita_dialog* dialog);

/* Ends the dialog as the window system's close ends it (EDITA_CLOSED, the empty string), if it
 * is still open; nothing once it has ended. Any thread, and async-signal-safe: it only writes to
 * a descriptor, so a signal handler may call it. EDITA_ERROR_ARGUMENT for NULL (no message set). */
EDITA_API edita_status edita_cancel(edita_dialog* dialog);

/* Waits until the dialog has ended (at once when edita_fd is readable), frees the handle and
 * answers as edita_edit_text would have: *result, *ending and edita_last_error() on the calling
 * thread. Call it once for every handle edita_begin gave, from any thread. */
EDITA_API edita_status edita_end(edita_dialog* dialog, char** result, edita_ending* ending);

/* The dialog's package as its version information describes it, as new UTF-8 text to release
 * with edita_free: its name and file, its language and code page, its version strings, the
 * packages it requires and the units it contains, one item a line. Loads the package as
 * edita_edit_text does (EDITA_ERROR_PACKAGE when it cannot). */
EDITA_API edita_status edita_package_info(char** info);

/* The name the dialog's windows and the platform's diagnostics give the program (default: the
 * name of the program's file). EDITA_ERROR_ARGUMENT for NULL. */
EDITA_API edita_status edita_set_application_name(const char* name);

/* The class window managers match the dialog's window by: X's WM_CLASS is (the application name,
 * this class), Wayland's app_id this class. Default (and for ""): "edita", so that the dialog and
 * the host's own windows are told apart. EDITA_ERROR_ARGUMENT for NULL. */
EDITA_API edita_status edita_set_window_class(const char* window_class);

/* Releases a string edita_edit_text or edita_package_info returned; NULL is ignored. Any thread. */
EDITA_API void edita_free(char* text);

/* The message of the last call on this thread that failed, in UTF-8, naming the cause
 * ("cannot load package 'PKG_LUM00731': ..."); "" after a call that succeeded. It stays valid
 * until the next call of this interface on the same thread. Any thread. */
EDITA_API const char* edita_last_error(void);

/* The library's version, "MAJOR.MINOR.PATCH". Any thread. */
EDITA_API const char* edita_version(void);

/* Waits, up to timeout_ms milliseconds, until everything the dialogs said with speech on has
 * been said: for a program that ends right after its dialog, which would cut the last
 * announcement (what Enter returned) short. Returns at once when nothing is being said or
 * speech was never on. EDITA_ERROR_BUSY while a dialog is open. */
EDITA_API edita_status edita_finish_speech(int timeout_ms);

/* Unloads the dialog's package and releases the display backend the calls created, so that a
 * program can finish with nothing of the dialog left; the next edita_edit_text loads them again
 * (and reads EDITA_PACKAGE_PATH again). EDITA_ERROR_BUSY while a dialog is open. Optional: a
 * process may simply exit. */
EDITA_API edita_status edita_shutdown(void);

#ifdef __cplusplus
}
#endif

#endif /* EDITA_EDITA_H */
