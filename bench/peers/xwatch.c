/* xwatch: starts one dialog program and times it from outside, as the X server sees it.
 *
 *   xwatch [--label NAME] [--quiet MS] [--timeout MS] [--key KEYSYM] [--keys-before N]
 *          [--trace] [--any-window] [-e NAME=VALUE]... -- command [args...]
 *   xwatch --header
 *
 * Prints one tab-separated line per run (see kColumns). Times are milliseconds on
 * CLOCK_MONOTONIC; "NA" is a step that did not happen within --timeout.
 *
 * The child inherits xwatch's environment plus the -e settings, and XWATCH_T0, the start in the
 * same clock, for phases.so. --trace writes each step and each damage rectangle to standard
 * error, in milliseconds after the start. The window measured is the first top-level one whose
 * _NET_WM_PID is the child's; --any-window takes the first one mapped, for a command that runs
 * the dialog under a wrapper (strace, a shell script).
 *
 *   map_ms        start (just before fork) -> MapNotify of the program's top-level window
 *   paint_ms      start -> the last damage on that window before --quiet ms without any
 *   paint_events  damage events counted up to paint_ms
 *   key_ms        XTestFakeKeyEvent of --key -> the first damage after it (after N unmeasured
 *                 presses of the same key with --keys-before, to see a later key than the first)
 *   key_settle_ms the same key -> the last damage before the next quiet period
 *   key2_ms       the same key once more, once that has settled -> the first damage after it:
 *                 a dialog may do more for the first key of all (edita drops its capitals)
 *   gone_ms       XTestFakeKeyEvent of Return -> the window unmapped or destroyed
 *   exit_ms       XTestFakeKeyEvent of Return -> the process ended (pidfd, then wait4)
 *   hwm_kib       VmHWM of /proc/PID/status, read just before Return
 *   maxrss_kib    ru_maxrss of the child, from wait4 after it ended
 *   cpu_ms        user + system time of the child, from the same wait4
 *   status        the exit status, or 128+signal
 *   output        what the child wrote on standard output, newlines and tabs escaped
 *
 * There is no window manager under a private Xvfb, so the top-level windows are the root's
 * own children: SubstructureNotify on the root sees them created and mapped, and the
 * keyboard focus is given with XSetInputFocus when the window maps, as a kiosk shell would.
 */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static const char kColumns[] =
    "label\tmap_ms\tpaint_ms\tpaint_events\tkey_ms\tkey_settle_ms\tkey2_ms\tgone_ms\texit_ms\t"
    "hwm_kib\tmaxrss_kib\tcpu_ms\tstatus\toutput";

enum { kMaxTracked = 256 };

typedef struct {
  Window window;
  Damage damage;
} TTracked;

static Display* gDisplay;
static Window gRoot;
static int gDamageEvent;
static pid_t gChild;
static Window gTarget;
static double gStart;
static double gMapAt = -1;
static double gGoneAt = -1; /* the target unmapped or destroyed */
static double gLastDamage = -1; /* time of the latest damage on gTarget */
static long gDamageCount;
static TTracked gTracked[kMaxTracked];
static int gTrackedCount;
static Atom gNetWmPid;
static int gTrace;
static int gAnyWindow;

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static void Trace(const char* what, double at) {
  if (gTrace) fprintf(stderr, "%9.2f %s\n", at - gStart, what);
}

/* Windows come and go under us (helper windows, the dialog closing): their errors are expected
 * and say nothing about the measurement. */
static int IgnoreErrors(Display* display, XErrorEvent* error) {
  (void)display;
  (void)error;
  return 0;
}

static long WindowPid(Window window) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = NULL;
  long pid = -1;
  if (XGetWindowProperty(gDisplay, window, gNetWmPid, 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      data != NULL && type == XA_CARDINAL && format == 32 && count == 1)
    pid = (long)*(unsigned long*)data;
  if (data) XFree(data);
  return pid;
}

/* Damage is attached when the window is created, not when it maps: a program that fills its
 * window and maps it in one go would otherwise have painted before we start listening. */
static void Track(Window window) {
  if (gTrackedCount >= kMaxTracked) return;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(gDisplay, window, &attributes) || attributes.class != InputOutput) return;
  Damage damage = XDamageCreate(gDisplay, window, XDamageReportRawRectangles);
  gTracked[gTrackedCount++] = (TTracked){window, damage};
}

static int ChildMatches(Window window) {
  long pid = WindowPid(window);
  if (pid >= 0 && !gAnyWindow) return pid == gChild;
  XWindowAttributes attributes;
  return XGetWindowAttributes(gDisplay, window, &attributes) && !attributes.override_redirect;
}

static void Handle(XEvent* event, double at) {
  if (event->type == CreateNotify && event->xcreatewindow.parent == gRoot) {
    Track(event->xcreatewindow.window);
  } else if (event->type == MapNotify && event->xmap.event == gRoot && gTarget == None) {
    Window window = event->xmap.window;
    int known = 0;
    for (int i = 0; i < gTrackedCount; ++i) known |= gTracked[i].window == window;
    if (!known) Track(window);
    if (ChildMatches(window)) {
      gTarget = window;
      gMapAt = at;
      Trace("mapped", at);
      gLastDamage = -1;
      gDamageCount = 0;
      XSetInputFocus(gDisplay, window, RevertToPointerRoot, CurrentTime);
      XFlush(gDisplay);
    }
  } else if ((event->type == UnmapNotify && event->xunmap.window == gTarget) ||
             (event->type == DestroyNotify && event->xdestroywindow.window == gTarget)) {
    if (gTarget != None && gGoneAt < 0) {
      gGoneAt = at;
      Trace("window gone", at);
    }
  } else if (event->type == gDamageEvent + XDamageNotify) {
    XDamageNotifyEvent* damage = (XDamageNotifyEvent*)event;
    if (gTarget != None && damage->drawable == gTarget) {
      gLastDamage = at;
      ++gDamageCount;
      if (gTrace)
        fprintf(stderr, "%9.2f damage %d,%d %ux%u\n", at - gStart, damage->area.x, damage->area.y,
                damage->area.width, damage->area.height);
    }
  }
}

/* Takes the X events that arrive within waitMs, each stamped when it is read. */
static void Pump(double waitMs) {
  double until = Now() + waitMs;
  for (;;) {
    while (XPending(gDisplay)) {
      XEvent event;
      XNextEvent(gDisplay, &event);
      Handle(&event, Now());
    }
    double left = until - Now();
    if (left <= 0) return;
    struct pollfd fd = {ConnectionNumber(gDisplay), POLLIN, 0};
    int ms = (int)left + 1;
    if (poll(&fd, 1, ms) <= 0) return;
  }
}

/* Leaves the ended child unreaped, so wait4 can still collect its resource usage. */
static int ChildGone(void) {
  siginfo_t info;
  memset(&info, 0, sizeof info);
  return waitid(P_PID, (id_t)gChild, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == gChild;
}

/* Waits until the target shows no new damage for quietMs; returns the time of the last damage,
 * or -1 when none came after `after` or the timeout passed first. */
static double Settle(double after, double quietMs, double timeoutMs) {
  double deadline = Now() + timeoutMs;
  while (Now() < deadline) {
    Pump(5);
    if (ChildGone()) return -1;
    if (gLastDamage > after && Now() - gLastDamage >= quietMs) return gLastDamage;
  }
  return -1;
}

static double FirstDamageAfter(double after, double timeoutMs) {
  double deadline = Now() + timeoutMs;
  while (Now() < deadline) {
    double left = deadline - Now();
    struct pollfd fd = {ConnectionNumber(gDisplay), POLLIN, 0};
    while (XPending(gDisplay)) {
      XEvent event;
      XNextEvent(gDisplay, &event);
      Handle(&event, Now());
      if (gLastDamage > after) return gLastDamage;
    }
    poll(&fd, 1, left < 5 ? (int)left + 1 : 5);
    if (ChildGone()) return -1;
  }
  return -1;
}

static void PressKey(KeySym keysym) {
  KeyCode code = XKeysymToKeycode(gDisplay, keysym);
  XTestFakeKeyEvent(gDisplay, code, True, CurrentTime);
  XTestFakeKeyEvent(gDisplay, code, False, CurrentTime);
  XFlush(gDisplay);
}

static long StatusKib(pid_t pid, const char* field) {
  char path[64], line[256];
  snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
  FILE* file = fopen(path, "r");
  if (file == NULL) return -1;
  long value = -1;
  size_t length = strlen(field);
  while (fgets(line, sizeof line, file))
    if (strncmp(line, field, length) == 0 && line[length] == ':') {
      value = strtol(line + length + 1, NULL, 10);
      break;
    }
  fclose(file);
  return value;
}

static void PrintMs(double ms) {
  if (ms < 0)
    fputs("\tNA", stdout);
  else
    printf("\t%.2f", ms);
}

static void PrintLong(long value) {
  if (value < 0)
    fputs("\tNA", stdout);
  else
    printf("\t%ld", value);
}

/* Waits for the process to end while still reading X events, so the window's unmapping is seen
 * too. A pidfd wakes us the moment the process ends; older kernels fall back to checking every
 * 0.1 ms. Returns the time it ended, or -1 after the timeout. */
static double WaitExit(double timeoutMs) {
  double deadline = Now() + timeoutMs;
  int fd = -1;
#ifdef SYS_pidfd_open
  fd = (int)syscall(SYS_pidfd_open, gChild, 0);
#endif
  double ended = -1;
  while (ended < 0 && Now() < deadline) {
    while (XPending(gDisplay)) {
      XEvent event;
      XNextEvent(gDisplay, &event);
      Handle(&event, Now());
    }
    struct pollfd p[2] = {{ConnectionNumber(gDisplay), POLLIN, 0}, {fd, POLLIN, 0}};
    poll(p, fd >= 0 ? 2 : 1, fd >= 0 ? (int)(deadline - Now()) + 1 : 0);
    if (fd >= 0 ? (p[1].revents & POLLIN) != 0 : ChildGone()) ended = Now();
    if (fd < 0 && ended < 0) {
      struct timespec pause = {0, 100000};
      nanosleep(&pause, NULL);
    }
  }
  if (fd >= 0) close(fd);
  /* A window left to the server is destroyed when it sees the connection close, which may be
   * just after the process has ended. */
  double late = Now() + 100;
  while (ended >= 0 && gGoneAt < 0 && Now() < late) Pump(1);
  return ended;
}

static void Usage(void) {
  fputs("usage: xwatch [--label NAME] [--quiet MS] [--timeout MS] [--key KEYSYM] [--keys-before N]\n"
        "              [--trace] [--any-window] [-e NAME=VALUE]... -- command [args...]\n"
        "       xwatch --header\n",
        stderr);
  exit(2);
}

int main(int argc, char** argv) {
  const char* label = "run";
  const char* keyName = "a";
  double quietMs = 150, timeoutMs = 15000;
  int keysBefore = 0;
  char* settings[64];
  int settingCount = 0;
  int i = 1;
  for (; i < argc; ++i) {
    const char* a = argv[i];
    if (strcmp(a, "--") == 0) {
      ++i;
      break;
    } else if (strcmp(a, "--header") == 0) {
      puts(kColumns);
      return 0;
    } else if (strcmp(a, "--trace") == 0) {
      gTrace = 1;
    } else if (strcmp(a, "--any-window") == 0) {
      gAnyWindow = 1;
    } else if (i + 1 >= argc) {
      Usage();
    } else if (strcmp(a, "--label") == 0) {
      label = argv[++i];
    } else if (strcmp(a, "--quiet") == 0) {
      quietMs = atof(argv[++i]);
    } else if (strcmp(a, "--timeout") == 0) {
      timeoutMs = atof(argv[++i]);
    } else if (strcmp(a, "--key") == 0) {
      keyName = argv[++i];
    } else if (strcmp(a, "--keys-before") == 0) {
      keysBefore = atoi(argv[++i]);
    } else if (strcmp(a, "-e") == 0 && settingCount < 64) {
      settings[settingCount++] = argv[++i];
    } else {
      Usage();
    }
  }
  if (i >= argc) Usage();
  KeySym key = XStringToKeysym(keyName);
  if (key == NoSymbol) {
    fprintf(stderr, "xwatch: unknown keysym '%s'\n", keyName);
    return 2;
  }

  gDisplay = XOpenDisplay(NULL);
  if (gDisplay == NULL) {
    fputs("xwatch: cannot open the display\n", stderr);
    return 2;
  }
  int damageError, major, minor, ignored;
  if (!XDamageQueryExtension(gDisplay, &gDamageEvent, &damageError) ||
      !XTestQueryExtension(gDisplay, &ignored, &ignored, &major, &minor)) {
    fputs("xwatch: the X server lacks DAMAGE or XTEST\n", stderr);
    return 2;
  }
  XDamageQueryVersion(gDisplay, &major, &minor);
  XSetErrorHandler(IgnoreErrors);
  gRoot = DefaultRootWindow(gDisplay);
  gNetWmPid = XInternAtom(gDisplay, "_NET_WM_PID", False);
  XSelectInput(gDisplay, gRoot, SubstructureNotifyMask);
  XSync(gDisplay, False);

  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return 2;
  gStart = Now();
  gChild = fork();
  if (gChild < 0) return 2;
  if (gChild == 0) {
    char zero[32];
    snprintf(zero, sizeof zero, "%.3f", gStart);
    setenv("XWATCH_T0", zero, 1);
    for (int s = 0; s < settingCount; ++s) putenv(settings[s]);
    dup2(out[1], STDOUT_FILENO);
    execvp(argv[i], argv + i);
    _exit(127);
  }
  close(out[1]);
  fcntl(out[0], F_SETFL, O_NONBLOCK);

  double mapAt = -1, paintAt = -1, keyMs = -1, keySettleMs = -1, key2Ms = -1, exitMs = -1,
         goneMs = -1;
  long paintEvents = -1, hwm = -1;
  double deadline = gStart + timeoutMs;
  while (gTarget == None && Now() < deadline && !ChildGone()) Pump(5);
  mapAt = gMapAt;
  if (gTarget != None) {
    /* The damage of the map itself may come in the same batch as the MapNotify. */
    paintAt = Settle(gStart, quietMs, timeoutMs);
    paintEvents = paintAt >= 0 ? gDamageCount : -1;
  }
  if (paintAt >= 0) {
    Window focus;
    int revert;
    XGetInputFocus(gDisplay, &focus, &revert);
    if (focus != gTarget) {
      XSetInputFocus(gDisplay, gTarget, RevertToPointerRoot, CurrentTime);
      XSync(gDisplay, False);
      Settle(Now(), quietMs, quietMs * 2);
    }
    for (int k = 0; k < keysBefore; ++k) {
      double before = Now();
      PressKey(key);
      Settle(before, quietMs, timeoutMs);
    }
    double pressed = Now();
    PressKey(key);
    Trace("key", pressed);
    double first = FirstDamageAfter(pressed, timeoutMs);
    if (first >= 0) {
      keyMs = first - pressed;
      double settled = Settle(pressed, quietMs, timeoutMs);
      if (settled >= 0) keySettleMs = settled - pressed;
    }
    if (keySettleMs >= 0) {
      double again = Now();
      PressKey(key);
      Trace("key again", again);
      double next = FirstDamageAfter(again, timeoutMs);
      if (next >= 0) {
        key2Ms = next - again;
        Settle(again, quietMs, timeoutMs);
      }
    }
  }
  if (!ChildGone()) {
    hwm = StatusKib(gChild, "VmHWM");
    double pressed = Now();
    PressKey(XK_Return);
    Trace("Return", pressed);
    double ended = WaitExit(timeoutMs);
    if (ended >= 0) exitMs = ended - pressed;
    if (gGoneAt >= pressed) goneMs = gGoneAt - pressed;
    if (exitMs >= 0) Trace("exited", pressed + exitMs);
  }
  if (!ChildGone()) kill(gChild, SIGKILL);
  int status = 0;
  struct rusage usage;
  memset(&usage, 0, sizeof usage);
  wait4(gChild, &status, 0, &usage);
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  double cpuMs = usage.ru_utime.tv_sec * 1000.0 + usage.ru_utime.tv_usec / 1000.0 +
                 usage.ru_stime.tv_sec * 1000.0 + usage.ru_stime.tv_usec / 1000.0;

  char output[256];
  ssize_t length = read(out[0], output, sizeof output - 1);
  if (length < 0) length = 0;
  output[length] = '\0';

  fputs(label, stdout);
  PrintMs(mapAt >= 0 ? mapAt - gStart : -1);
  PrintMs(paintAt >= 0 ? paintAt - gStart : -1);
  PrintLong(paintEvents);
  PrintMs(keyMs);
  PrintMs(keySettleMs);
  PrintMs(key2Ms);
  PrintMs(goneMs);
  PrintMs(exitMs);
  PrintLong(hwm);
  PrintLong(usage.ru_maxrss);
  PrintMs(cpuMs);
  printf("\t%d\t", code);
  for (char* c = output; *c; ++c) {
    if (*c == '\n')
      fputs("\\n", stdout);
    else if (*c == '\t')
      fputs("\\t", stdout);
    else if (*c == '\\')
      fputs("\\\\", stdout);
    else
      putchar(*c);
  }
  putchar('\n');
  XCloseDisplay(gDisplay);
  return 0;
}
