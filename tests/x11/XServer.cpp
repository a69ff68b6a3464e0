/*
 * Answers a test's questions to the X server and changes server state for it, over connections
 * separate from the backend's own. The query functions open a TConnection, make their requests and
 * close it again, while TOtherWindow keeps one connection for its life and guards its window
 * requests with a TTrap. TDesktopDpi and TMonitors make their change over one connection and undo
 * it over another. Errors meet in lastError through a process-wide handler, and since Xlib
 * delivers them late, a sync has to come before that variable is read.
 */
#include "XServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>

namespace {

// A connection whose errors (asking about a window not created yet) are noted instead of
// ending the process, as Xlib's own handler would.
int lastError = 0;
int NoteError(Display*, XErrorEvent* error) {
  lastError = error->error_code;
  return 0;
}

class TConnection {
 public:
  TConnection() : FDisplay(XOpenDisplay(nullptr)), FPrevious(XSetErrorHandler(&NoteError)) { lastError = 0; }
  ~TConnection() {
    if (FDisplay != nullptr) {
      XSync(FDisplay, False);
      XCloseDisplay(FDisplay);
    }
    // Restored last: requests still queued, such as the deletions made by ~TDesktopDpi and
    // ~TMonitors, are answered during the sync and close above, and their errors must still reach
    // NoteError.
    XSetErrorHandler(FPrevious);
  }
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;
  Display* operator*() const { return FDisplay; }
  // True when every request so far succeeded.
  bool Ok() {
    // The round trip brings in errors of requests that are only buffered so far. It needs an open
    // display, so callers test for null first.
    XSync(FDisplay, False);
    return lastError == 0;
  }

 private:
  Display* FDisplay;
  XErrorHandler FPrevious;
};

// While an object lives, errors of the test's long-lived connection are noted too.
class TTrap {
 public:
  TTrap() : FPrevious(XSetErrorHandler(&NoteError)) { lastError = 0; }
  ~TTrap() { XSetErrorHandler(FPrevious); }
  TTrap(const TTrap&) = delete;
  TTrap& operator=(const TTrap&) = delete;

 private:
  XErrorHandler FPrevious;
};

}  // namespace

std::optional<TOnScreen> OnScreen(unsigned long window) {
  TConnection display;
  if (*display == nullptr) return std::nullopt;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(*display, window, &attributes) || !display.Ok()) return std::nullopt;
  int x = 0, y = 0;
  Window child = 0;
  // Maps the window's own origin, which lies inside its border, to root coordinates. The window
  // may vanish after the attributes were read, hence the second check.
  XTranslateCoordinates(*display, window, DefaultRootWindow(*display), 0, 0, &x, &y, &child);
  if (!display.Ok()) return std::nullopt;
  return TOnScreen{x, y, attributes.width, attributes.height, attributes.border_width,
                      attributes.map_state == IsViewable};
}

std::optional<TProperty> PropertyOf(unsigned long window, const char* name) {
  TConnection display;
  if (*display == nullptr) return std::nullopt;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, so at most 262144 bytes are read, and a longer value is cut
  // there.
  const int status = XGetWindowProperty(*display, window, XInternAtom(*display, name, False), 0, 1 << 16, False,
                                        AnyPropertyType, &type, &format, &count, &after, &data);
  // A property the window lacks still returns Success, with type None (0), so the status alone
  // does not tell.
  if (status != Success || !display.Ok() || type == 0) {
    if (data != nullptr) XFree(data);
    return std::nullopt;
  }
  TProperty property;
  if (char* typeName = XGetAtomName(*display, type)) {
    property.Type = typeName;
    XFree(typeName);
  }
  // The explicit count keeps embedded NULs, such as the one between the two strings of WM_CLASS.
  if (format == 8) property.Bytes.assign(reinterpret_cast<const char*>(data), count);
  // Xlib hands 32-bit items back as longs.
  if (format == 32) {
    const auto* values = reinterpret_cast<const long*>(data);
    property.Values.assign(values, values + count);
  }
  XFree(data);
  return property;
}

TOtherWindow::TOtherWindow(int x, int y, int width, int height, unsigned long rgb) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  FDisplay = display;
  TTrap trap;
  XSetWindowAttributes attributes{};
  // Used as a raw pixel value, without conversion to the visual's layout.
  attributes.background_pixel = rgb;
  const Window window = XCreateWindow(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                      CWBackPixel, &attributes);
  XMapRaised(display, window);
  XSync(display, False);
  // After a failure FWindow stays 0 while FDisplay stays set, so Valid() is false but the
  // destructor still closes the connection.
  if (lastError == 0) FWindow = window;
}

TOtherWindow::~TOtherWindow() {
  if (FDisplay == nullptr) return;
  TTrap trap;
  auto* display = static_cast<Display*>(FDisplay);
  if (FWindow != 0) XDestroyWindow(display, FWindow);
  XSync(display, False);
  XCloseDisplay(display);
}

void TOtherWindow::TakeFocus() {
  if (FWindow == 0) return;
  TTrap trap;
  auto* display = static_cast<Display*>(FDisplay);
  XSetInputFocus(display, FWindow, RevertToPointerRoot, CurrentTime);
  XSync(display, False);
}

unsigned long TOtherWindow::FocusNow() const {
  if (FDisplay == nullptr) return 0;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(static_cast<Display*>(FDisplay), &focus, &revert);
  return focus;
}

bool EnableAutoRepeat() {
  TConnection display;
  if (*display == nullptr) return false;
  XKeyboardControl control{};
  control.auto_repeat_mode = AutoRepeatModeOn;
  XChangeKeyboardControl(*display, KBAutoRepeatMode, &control);
  XKeyboardState state{};
  XGetKeyboardControl(*display, &state);
  return display.Ok() && state.global_auto_repeat == AutoRepeatModeOn;
}

TDesktopDpi::TDesktopDpi(const char* dpi) {
  TConnection display;
  if (*display == nullptr) return;
  const std::string resources = std::string("Xft.dpi:\t") + dpi + "\n";
  // The property belongs to the root window, so it outlasts this connection as long as the server
  // does not reset when its last client leaves. Replace mode drops any resources set before.
  XChangeProperty(*display, DefaultRootWindow(*display), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
  FValid = display.Ok();
}

TDesktopDpi::~TDesktopDpi() {
  TConnection display;
  if (*display != nullptr) XDeleteProperty(*display, DefaultRootWindow(*display), XA_RESOURCE_MANAGER);
}

TMonitors::TMonitors(const std::vector<TMonitorArea>& areas) {
  TConnection display;
  if (*display == nullptr) return;
  const Window root = DefaultRootWindow(*display);
  for (const TMonitorArea& area : areas) {
    // Numbered from TEST-0 and recorded before the request, so the destructor also covers a
    // constructor that returns early.
    FNames.push_back("TEST-" + std::to_string(FNames.size()));
    XRRMonitorInfo* monitor = XRRAllocateMonitor(*display, 0);
    if (monitor == nullptr) return;
    monitor->name = XInternAtom(*display, FNames.back().c_str(), False);
    monitor->primary = area.Primary;
    monitor->automatic = False;
    monitor->x = area.X;
    monitor->y = area.Y;
    monitor->width = area.Width;
    monitor->height = area.Height;
    // 96 dpi, so the scale stays 1.
    monitor->mwidth = area.Width * 254 / 960;
    // Whole millimetres, rounded down: 800 pixels give 800 * 254 / 960 = 211.
    monitor->mheight = area.Height * 254 / 960;
    XRRSetMonitor(*display, root, monitor);
    XRRFreeMonitors(monitor);
  }
  FValid = display.Ok();
}

TMonitors::~TMonitors() {
  TConnection display;
  if (*display == nullptr) return;
  for (const std::string& name : FNames)
    XRRDeleteMonitor(*display, DefaultRootWindow(*display), XInternAtom(*display, name.c_str(), False));
}

unsigned long CursorSerialAt(int x, int y) {
  TConnection display;
  if (*display == nullptr) return 0;
  // With no source window the move is unconditional and the coordinates are the root's. The
  // pointer stays there afterwards.
  XWarpPointer(*display, None, DefaultRootWindow(*display), 0, 0, 0, 0, x, y);
  XSync(*display, False);
  XFixesCursorImage* image = XFixesGetCursorImage(*display);
  if (image == nullptr) return 0;
  const unsigned long serial = image->cursor_serial;
  XFree(image);
  return serial;
}
