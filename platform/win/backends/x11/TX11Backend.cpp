// The x11 backend's connection, its windows and how frames are presented on them; the frames'
// memory is in X11Frames.cpp, input in X11Input.cpp.
#include "backends/x11/TX11Backend.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "backends/common/FrameCopy.h"
#include "backends/common/Scale.h"
#include "backends/common/TNoSigpipe.h"
#include "backends/common/XErrors.h"
#include "backends/x11/X11Atoms.h"
#include "win/Application.h"
#include "win/Codepage.h"

namespace Win {
namespace {

// The scale a desktop asks its programs for (Xft.dpi), else the one the monitor's physical
// size gives.
double ScaleFromDisplay(Display* display, int widthPixels, int widthMm) {
  if (const char* resources = XResourceManagerString(display)) {
    XrmDatabase db = XrmGetStringDatabase(resources);
    char* type = nullptr;
    XrmValue value{};
    double dpi = 0;
    if (db != nullptr && XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr)
      dpi = std::strtod(value.addr, nullptr);
    if (db != nullptr) XrmDestroyDatabase(db);
    if (std::isfinite(dpi) && dpi > 0) return ScaleForDpi(dpi);
  }
  if (widthPixels <= 0 || widthMm <= 0) return 1.0;
  return ScaleForDpi(widthPixels / (widthMm / 25.4));
}

// Window titles in the Latin-1 the old WM_NAME property holds; the rest as '?'.
std::string Latin1Title(std::string_view utf8) {
  std::string out;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const char32_t cp = DecodeUtf8(utf8, pos);
    out.push_back(cp < 0x100 ? static_cast<char>(cp) : '?');
  }
  return out;
}

// The X window a request's parent names ("0x2a00004" or decimal); 0 for none. Anything else is
// the host's mistake, named.
unsigned long ParentWindowId(const std::string& parent) {
  if (parent.empty()) return 0;
  const std::optional<unsigned long> id = XWindowIdOf(parent);
  if (!id)
    throw std::runtime_error("the parent window '" + parent +
                             "' is not an X window id (0x2a00004 or decimal)");
  return *id;
}

void SetProperty(Display* display, Window window, Atom property, Atom type, int format, const void* data,
                 int count) {
  XChangeProperty(display, window, property, type, format, PropModeReplace, static_cast<const unsigned char*>(data),
                  count);
}

}  // namespace

// -- Connection -----------------------------------------------------------------------------

TX11Backend::TX11Backend(TX11Options options) {
  const TNoSigpipe noSigpipe;
  const char* name = std::getenv("DISPLAY");
  FDisplay = XOpenDisplay(nullptr);
  if (FDisplay == nullptr)
    throw std::runtime_error(std::string("cannot open the X display \"") + (name ? name : "") + "\"");
  WatchXErrors(FDisplay);
  FDisplayName = XDisplayDescription(FDisplay);
  FScreen = DefaultScreen(FDisplay);
  FRoot = RootWindow(FDisplay, FScreen);
  try {
    ChooseVisual();
  } catch (...) {
    UnwatchXErrors(FDisplay);
    XCloseDisplay(FDisplay);
    throw;
  }

  FAtoms.resize(kAtomCount);
  XInternAtoms(FDisplay, const_cast<char**>(kAtomNames), kAtomCount, False, FAtoms.data());
  if (const int screen = DefaultScreen(FDisplay); screen != 0)
    FAtoms[kEditaDialog] =
        XInternAtom(FDisplay, ("_EDITA_DIALOG_S" + std::to_string(screen)).c_str(), False);
  QueryExtensions(options);

  FMonitor = PrimaryMonitor();
  FScale = ScaleFromDisplay(FDisplay, FMonitor.Width, FMonitor.WidthMm);
}

namespace {

int BitsPerPixelOfDepth(Display* display, int depth) {
  int count = 0;
  int bits = 0;
  if (XPixmapFormatValues* formats = XListPixmapFormats(display, &count)) {
    for (int i = 0; i < count; ++i)
      if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
    XFree(formats);
  }
  return bits;
}

}  // namespace

// Frames are 32-bit words 0x00RRGGBB: a visual that takes them as they are is used where there
// is one; any other true-colour visual of 15 to 32 bits gets them converted.
void TX11Backend::ChooseVisual() {
  const auto layoutOf = [this](const Visual* visual, int depth) {
    return TPixelLayout{visual->red_mask, visual->green_mask, visual->blue_mask,
                        BitsPerPixelOfDepth(FDisplay, depth), ImageByteOrder(FDisplay) == MSBFirst};
  };
  Visual* visual = DefaultVisual(FDisplay, FScreen);
  FDepth = DefaultDepth(FDisplay, FScreen);
  FColormap = DefaultColormap(FDisplay, FScreen);
  const bool defaultTrueColour = visual->c_class == TrueColor && FDepth >= 15 && FDepth <= 32;
  if (!defaultTrueColour || !TPixelConverter::IsFrameLayout(layoutOf(visual, FDepth))) {
    XVisualInfo info{};
    const bool direct = XMatchVisualInfo(FDisplay, FScreen, 24, TrueColor, &info) &&
                        TPixelConverter::IsFrameLayout(layoutOf(info.visual, 24));
    if (direct) {
      visual = info.visual;
      FDepth = 24;
      FColormap = XCreateColormap(FDisplay, FRoot, visual, AllocNone);
    } else if (defaultTrueColour) {
      FConverter = std::make_unique<TPixelConverter>(layoutOf(visual, FDepth));
    } else {
      bool found = false;
      for (const int depth : {32, 30, 24, 16, 15})
        if (!found && XMatchVisualInfo(FDisplay, FScreen, depth, TrueColor, &info)) found = true;
      if (!found)
        throw std::runtime_error(FDisplayName + " offers no true-colour visual of 15 to 32 bits");
      visual = info.visual;
      FDepth = info.depth;
      FConverter = std::make_unique<TPixelConverter>(layoutOf(visual, FDepth));
      FColormap = XCreateColormap(FDisplay, FRoot, visual, AllocNone);
    }
  }
  FVisual = visual;
  const std::uint32_t surround = kSurroundPixel;
  FSurroundPixel = FConverter     ? FConverter->Pixel(static_cast<std::uint8_t>(surround >> 16),
                                                      static_cast<std::uint8_t>(surround >> 8),
                                                      static_cast<std::uint8_t>(surround))
                   : FDepth >= 32 ? surround
                                  : surround & ((1ul << FDepth) - 1);
}

void TX11Backend::QueryExtensions(const TX11Options& options) {
  int event = 0, error = 0;
  int opcode = 0;
  // Asked for by name first: Xlib's own query prints a line where the server has no MIT-SHM,
  // and frames over the connection are a normal way to run.
  if (options.SharedMemory && XQueryExtension(FDisplay, "MIT-SHM", &opcode, &event, &error)) {
    int major = 0, minor = 0;
    Bool pixmaps = False;
    FShmAvailable = XShmQueryVersion(FDisplay, &major, &minor, &pixmaps) == True;
  }

  if (XQueryExtension(FDisplay, "XInputExtension", &opcode, &event, &error)) {
    int xiMajor = 2, xiMinor = 2;
    if (XIQueryVersion(FDisplay, &xiMajor, &xiMinor) == Success && (xiMajor > 2 || (xiMajor == 2 && xiMinor >= 2)))
      FXiOpcode = opcode;
  }
  // A held key repeats as presses alone, without a release before each.
  XkbSetDetectableAutoRepeat(FDisplay, True, nullptr);
}

TX11Backend::~TX11Backend() {
  const TNoSigpipe noSigpipe;
  if (FLost || XServerGone(FDisplay)) {
    // The server took the windows, the cursor and the segments' attachments with it; the
    // frames' own memory goes with FWindows. Closed while it still survives its server: what
    // closing sends fails at once, and Xlib lets go of the connection's memory.
    XCloseDisplay(FDisplay);
    UnwatchXErrors(FDisplay);
    return;
  }
  for (auto& [window, state] : FWindows) {
    ReleaseStore(state);
    XDestroyWindow(FDisplay, state.Native);
  }
  if (FWaitCursor != 0) XFreeCursor(FDisplay, FWaitCursor);
  if (FGc != nullptr) XFreeGC(FDisplay, static_cast<GC>(FGc));
  if (FColormap != DefaultColormap(FDisplay, FScreen)) XFreeColormap(FDisplay, FColormap);
  XCloseDisplay(FDisplay);
  UnwatchXErrors(FDisplay);
}

bool TX11Backend::ConnectionLost() {
  if (!FLost && XServerGone(FDisplay)) {
    FLost = true;
    FLostMessage = XConnectionLoss(FDisplay);
    // Whatever a press or a key held belonged to went with the windows.
    FTouch.Forget();
    FKeys.Forget();
  }
  return FLost;
}

void TX11Backend::CheckConnection() {
  if (ConnectionLost()) ReportLost();
}

void TX11Backend::ReportLost() {
  throw EDisplayLost(FLostMessage.empty() ? XConnectionLoss(FDisplay) : FLostMessage);
}

TX11Backend::TMonitor TX11Backend::PrimaryMonitor() {
  TMonitor whole{0, 0, DisplayWidth(FDisplay, FScreen), DisplayHeight(FDisplay, FScreen),
                 DisplayWidthMM(FDisplay, FScreen)};
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(FDisplay, &event, &error) || !XRRQueryVersion(FDisplay, &major, &minor) ||
      (major == 1 && minor < 5))
    return whole;
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(FDisplay, FRoot, True, &count);
  if (monitors == nullptr) return whole;
  // The primary monitor, else the first: a dialog on a two-screen till opens on the till's.
  const XRRMonitorInfo* chosen = count > 0 ? &monitors[0] : nullptr;
  for (int i = 0; i < count; ++i)
    if (monitors[i].primary) chosen = &monitors[i];
  TMonitor result = whole;
  if (chosen != nullptr && chosen->width > 0 && chosen->height > 0)
    result = {chosen->x, chosen->y, chosen->width, chosen->height, chosen->mwidth};
  XRRFreeMonitors(monitors);
  return result;
}

TDisplayFacts TX11Backend::Screen() {
  const TNoSigpipe noSigpipe;
  CheckConnection();
  const TMonitor monitor = PrimaryMonitor();
  CheckConnection();
  FMonitor = monitor;
  return {.DeviceWidth = FMonitor.Width, .DeviceHeight = FMonitor.Height, .Scale = FScale};
}

// -- Windows --------------------------------------------------------------------------------

void TX11Backend::OpenWindow(HWND window, const TWindowRequest& request) {
  const TNoSigpipe noSigpipe;
  CheckConnection();
  FWindows.RequireClosed(window);
  const double scale = request.Scale > 0 ? request.Scale : FScale;
  const int width = std::max(1, DevicePixels(request.Width, scale));
  const int height = std::max(1, DevicePixels(request.Height, scale));
  const int x = FMonitor.X + DevicePixels(request.Left, scale);
  const int y = FMonitor.Y + DevicePixels(request.Top, scale);
  const unsigned long parent = ParentWindowId(request.Parent);  // before there is a window to leak
  const bool claim = CheckDialogFree();
  const unsigned long native = CreateNativeWindow(x, y, width, height);
  if (claim) ClaimDialog(native);
  DescribeToWindowManager(native, request, parent, x, y, width, height);

  if (FXiOpcode >= 0) {
    // Touches come as touches, so two fingers are told apart; the server then sends no
    // pointer events made up from them.
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_TouchBegin);
    XISetMask(bits, XI_TouchUpdate);
    XISetMask(bits, XI_TouchEnd);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(FDisplay, native, &mask, 1);
  }
  if (FGc == nullptr) {
    // Its foreground paints the surround of a frame in a window larger than it.
    XGCValues values{};
    values.foreground = FSurroundPixel;
    FGc = XCreateGC(FDisplay, native, GCForeground, &values);
  }

  TWindowState& state = FWindows.Add(window, native);
  state.Native = native;
  state.Shield = parent != 0 ? ShieldParent(parent) : 0;
  state.Scale = scale;
  state.Width = width;
  state.Height = height;
  SetTitle(window, request.TitleUtf8);
  SetCursor(FCursorShape);
}

// One dialog a display: the open dialog's window owns the display's selection _EDITA_DIALOG_S<n>.
// The server lets go of it when that window goes, also with its process killed, so nothing can be
// left stale. True when this window is to take it (no window of ours holds it already).
bool TX11Backend::CheckDialogFree() {
  const Window holder = XGetSelectionOwner(FDisplay, FAtoms[kEditaDialog]);
  if (holder == None) return true;
  if (FWindows.WindowOf(holder) != NullWindow) return false;
  throw EDisplayBusy(DialogOpenMessage(holder));
}

void TX11Backend::ClaimDialog(unsigned long native) {
  XSetSelectionOwner(FDisplay, FAtoms[kEditaDialog], native, CurrentTime);
  const Window holder = XGetSelectionOwner(FDisplay, FAtoms[kEditaDialog]);
  if (holder == native) return;
  // Another process took it between the look and the claim.
  XDestroyWindow(FDisplay, native);
  XFlush(FDisplay);
  throw EDisplayBusy(DialogOpenMessage(holder));
}

std::string TX11Backend::DialogOpenMessage(unsigned long holder) const {
  char id[24];
  std::snprintf(id, sizeof id, "%#lx", holder);
  return "a dialog is already open on " + FDisplayName + " (window " + id + " of another program)";
}

// A window manager keeps the keyboard in a modal dialog but lets the pointer's presses through to
// its host, whose toolkit knows nothing of our dialog: an input-only child above the host's own
// children, as large as X allows (its parent clips it), takes them instead and drops them.
unsigned long TX11Backend::ShieldParent(unsigned long parent) {
  XSetWindowAttributes attributes{};
  attributes.event_mask = ButtonPressMask | ButtonReleaseMask;
  const unsigned long shield = XCreateWindow(FDisplay, parent, 0, 0, 0x7FFF, 0x7FFF, 0, 0,
                                             InputOnly, CopyFromParent, CWEventMask, &attributes);
  if (shield == 0) return 0;
  AllowWindowToVanish(FDisplay, shield);
  XMapRaised(FDisplay, shield);
  return shield;
}

unsigned long TX11Backend::CreateNativeWindow(int x, int y, int width, int height) {
  XSetWindowAttributes attributes{};
  // No background: until the first frame arrives the window shows what was beneath, never a
  // blank rectangle.
  attributes.background_pixmap = None;
  attributes.border_pixel = 0;
  attributes.colormap = FColormap;
  attributes.bit_gravity = NorthWestGravity;
  attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                          ButtonReleaseMask | Button1MotionMask | FocusChangeMask |
                          StructureNotifyMask | VisibilityChangeMask | KeymapStateMask;
  const unsigned long native =
      XCreateWindow(FDisplay, FRoot, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                    FDepth, InputOutput, static_cast<Visual*>(FVisual),
                    CWBackPixmap | CWBorderPixel | CWColormap | CWBitGravity | CWEventMask, &attributes);
  if (native == 0) throw std::runtime_error("cannot create an X window");
  AllowWindowToVanish(FDisplay, native);
  return native;
}

void TX11Backend::DescribeToWindowManager(unsigned long native, const TWindowRequest& request,
                                          unsigned long parent, int x, int y, int width,
                                          int height) {
  // Placed where asked and of one fixed size, also under a window manager.
  XSizeHints* size = XAllocSizeHints();
  size->flags = PPosition | USPosition | PMinSize | PMaxSize;
  size->x = x;
  size->y = y;
  size->min_width = size->max_width = width;
  size->min_height = size->max_height = height;
  XWMHints* hints = XAllocWMHints();
  hints->flags = InputHint | StateHint;
  hints->input = True;
  hints->initial_state = NormalState;
  std::string instance =
      request.InstanceName.empty() ? std::string(ApplicationName()) : request.InstanceName;
  std::string windowClass =
      request.ClassName.empty() ? std::string(WindowClass()) : request.ClassName;
  XClassHint* classHint = XAllocClassHint();
  classHint->res_name = instance.data();
  classHint->res_class = windowClass.data();
  XSetWMProperties(FDisplay, native, nullptr, nullptr, nullptr, 0, size, hints, classHint);
  XFree(size);
  XFree(hints);
  XFree(classHint);

  Atom protocols[] = {FAtoms[kWmDeleteWindow], FAtoms[kNetWmPing]};
  XSetWMProtocols(FDisplay, native, protocols, 2);
  const long pid = static_cast<long>(getpid());
  SetProperty(FDisplay, native, FAtoms[kNetWmPid], XA_CARDINAL, 32, &pid, 1);
  if (request.Borderless) {
    // Flags = decorations given, decorations = none.
    const long motif[5] = {2, 0, 0, 0, 0};
    SetProperty(FDisplay, native, FAtoms[kMotifWmHints], FAtoms[kMotifWmHints], 32, motif, 5);
  }
  // A dialog: window managers that fill the screen with their windows (a kiosk's) keep one at
  // its own size. Above the others while it is open, so a tap on the window behind it cannot
  // bury it out of reach. Window managers that know no dialogs take it as a normal window.
  const long types[] = {static_cast<long>(FAtoms[kNetWmWindowTypeDialog]),
                        static_cast<long>(FAtoms[kNetWmWindowTypeNormal])};
  SetProperty(FDisplay, native, FAtoms[kNetWmWindowType], XA_ATOM, 32, types, 2);
  // Modal to the host's window where the host named one: window managers then keep the keyboard
  // in the dialog and stack it with its host. A parent that is gone is no error of ours.
  long states[] = {static_cast<long>(FAtoms[kNetWmStateAbove]),
                   static_cast<long>(FAtoms[kNetWmStateModal])};
  if (parent != 0) {
    AllowWindowToVanish(FDisplay, parent);
    XSetTransientForHint(FDisplay, native, parent);
  }
  SetProperty(FDisplay, native, FAtoms[kNetWmState], XA_ATOM, 32, states, parent != 0 ? 2 : 1);
}

void TX11Backend::CloseWindow(HWND window) {
  const TNoSigpipe noSigpipe;
  std::optional<TWindowState> state = FWindows.Take(window);
  if (!state) return;
  if (ConnectionLost()) {
    // The window went with the server; only our own memory is left to let go of.
    state->Store.reset();
    FPending.Forget(window);
    FTouch.ForgetWindow(window);
    return;
  }
  // Off the screen first; the frame's segment is let go of after that. A window another
  // client destroyed is gone already.
  if (!state->Destroyed) {
    if (state->Shield != 0) XDestroyWindow(FDisplay, state->Shield);
    XDestroyWindow(FDisplay, state->Native);
    XFlush(FDisplay);
    ForgetVanishingWindow(FDisplay, state->Native);
  }
  ReleaseStore(*state);
  FPending.Forget(window);
  FTouch.ForgetWindow(window);
  // Off the screen now, while whatever follows is being prepared, not at the next wait.
  XFlush(FDisplay);
}

void TX11Backend::SetTitle(HWND window, std::string_view titleUtf8) {
  const TNoSigpipe noSigpipe;
  TWindowState* state = FWindows.Find(window);
  if (state == nullptr || state->Destroyed || ConnectionLost()) return;
  const std::string utf8(titleUtf8);
  SetProperty(FDisplay, state->Native, FAtoms[kNetWmName], FAtoms[kUtf8String], 8, utf8.data(),
              static_cast<int>(utf8.size()));
  const std::string latin1 = Latin1Title(utf8);
  SetProperty(FDisplay, state->Native, XA_WM_NAME, XA_STRING, 8, latin1.data(), static_cast<int>(latin1.size()));
}

unsigned long TX11Backend::NativeWindow(HWND window) const {
  const TWindowState* state = FWindows.Find(window);
  return state == nullptr ? 0 : state->Native;
}

std::optional<TPoint> TX11Backend::WindowOrigin(HWND window) {
  TWindowState* state = FWindows.Find(window);
  if (state == nullptr || !state->Shown || state->Destroyed || ConnectionLost())
    return std::nullopt;
  // Asked of the server each time: a window manager's frame or a move by another client is
  // known to it, not to us.
  int x = 0, y = 0;
  Window child = 0;
  Bool same = False;
  const int error = CheckedXRequests(FDisplay, [&] {
    same = XTranslateCoordinates(FDisplay, state->Native, FRoot, 0, 0, &x, &y, &child);
  });
  if (error != 0 || same == False) return std::nullopt;
  return TPoint{x + state->OffsetX, y + state->OffsetY};
}

void TX11Backend::Focus(TWindowState& state) {
  // With no window manager (as on many kiosks) nothing else gives the dialog the keyboard.
  if (!state.Destroyed) XSetInputFocus(FDisplay, state.Native, RevertToParent, CurrentTime);
}

namespace {

// The window a 32-bit window property names, or 0.
Window WindowProperty(Display* display, Window window, Atom property) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window named = 0;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr && format == 32 && count == 1)
    named = *reinterpret_cast<const unsigned long*>(data);
  if (data != nullptr) XFree(data);
  return named;
}

}  // namespace

bool TX11Backend::WindowManagerRunning(const TWindowState& state) {
  // A reparenting window manager has put the window into a frame of its own.
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(FDisplay, state.Native, &root, &parent, &children, &count) != 0) {
    if (children != nullptr) XFree(children);
    if (parent != FRoot) return true;
  }
  // The others say so on the root window (EWMH): a window of theirs that names itself, which
  // is gone with a window manager that has ended.
  const Window check = WindowProperty(FDisplay, FRoot, FAtoms[kNetSupportingWmCheck]);
  if (check == 0) return false;
  Window self = 0;
  const int error = CheckedXRequests(
      FDisplay, [&] { self = WindowProperty(FDisplay, check, FAtoms[kNetSupportingWmCheck]); });
  return error == 0 && self == check;
}

bool TX11Backend::Raise(HWND window, TWindowState& state, bool managed) {
  if (!FRaiseLimiter.Allow(NowMs())) {
    // Another program answers every raise with one of its own: raising stops for a while, tried
    // again once the pause is over, and meanwhile the dialog keeps the keyboard.
    FRaiseDue = window;
    if (!managed) Focus(state);
    return false;
  }
  FRaiseDue = NullWindow;
  if (!managed) {
    // Nothing else gives the keyboard back: a program that raised itself over the dialog may
    // have taken it.
    Focus(state);
  } else {
    // Asked back to the front as a pager would ask (source 2), which window managers grant
    // without their focus-stealing rules.
    XClientMessageEvent activate{};
    activate.type = ClientMessage;
    activate.window = state.Native;
    activate.message_type = FAtoms[kNetActiveWindow];
    activate.format = 32;
    activate.data.l[0] = 2;
    activate.data.l[1] = CurrentTime;
    XSendEvent(FDisplay, FRoot, False, SubstructureNotifyMask | SubstructureRedirectMask,
               reinterpret_cast<XEvent*>(&activate));
  }
  XRaiseWindow(FDisplay, state.Native);
  XFlush(FDisplay);
  ++FRaises;
  return true;
}

void TX11Backend::KeepInFront(HWND window, TWindowState& state) {
  if (!state.Shown || state.Destroyed || state.Visibility == VisibilityUnobscured) return;
  // Covered while it is open and modal, the person could no longer reach what is hidden, and
  // the host would wait for ever. A window manager stacks the windows its own way (openbox
  // raises a focused full-screen window above every layer): only a dialog hidden whole is
  // asked back. With none, a strip of another window over the keys takes the taps meant for
  // them, so any part covered raises it.
  const bool managed = WindowManagerRunning(state);
  if (managed && state.Visibility != VisibilityFullyObscured) return;
  Raise(window, state, managed);
}

void TX11Backend::SetCursor(TCursorShape shape) {
  const TNoSigpipe noSigpipe;
  FCursorShape = shape;
  if (FWindows.Empty() || ConnectionLost()) return;  // taken when a window opens
  if (shape == TCursorShape::Wait && FWaitCursor == 0) {
    // Loading the themed watch costs about as much as the rest of the first frame: before any
    // window has shown its first frame there is nothing to point at, so it comes right after.
    bool anyShown = false;
    for (const auto& [window, state] : FWindows) anyShown = anyShown || state.Shown;
    if (!anyShown) return;
    FWaitCursor = XCreateFontCursor(FDisplay, XC_watch);
  }
  // The arrow is the desktop's own: the window simply shows no cursor of its own.
  for (auto& [window, state] : FWindows) {
    if (state.Destroyed) continue;
    if (shape == TCursorShape::Wait)
      XDefineCursor(FDisplay, state.Native, FWaitCursor);
    else
      XUndefineCursor(FDisplay, state.Native);
  }
  XFlush(FDisplay);
}

// -- Presenting -----------------------------------------------------------------------------

void TX11Backend::Present(HWND window, const TImageView& image, std::span<const TRect> dirty) {
  const TNoSigpipe noSigpipe;
  CheckConnection();
  if (dirty.empty()) return;
  TWindowState* state = FWindows.Find(window);
  if (state == nullptr || state->Destroyed || image.Data == nullptr || image.Width <= 0 ||
      image.Height <= 0)
    return;
  if (state->FrameWidth != image.Width || state->FrameHeight != image.Height) state->Placed = false;
  state->FrameWidth = image.Width;
  state->FrameHeight = image.Height;
  Resized(*state, state->Width, state->Height);
  EnsureStore(*state, image.Width, image.Height);

  const TRect wholeFrame{0, 0, image.Width, image.Height};
  if (!state->Shown) {
    // Mapped, then the whole frame right behind it: without a window manager the window is
    // viewable as soon as the map is done, so it is never seen empty.
    XMapRaised(FDisplay, state->Native);
    state->ShownSerial = NextRequest(FDisplay);
    FillSurround(*state, {0, 0, state->Width, state->Height});
    Upload(*state, image, wholeFrame);
    state->Placed = true;
    Focus(*state);
    state->Shown = true;
    XSync(FDisplay, False);
    CheckConnection();
    WarmKeyboard();
    if (FCursorShape == TCursorShape::Wait && FWaitCursor == 0) SetCursor(FCursorShape);
    return;
  }
  if (!state->Placed) {
    // The window's size or the frame's changed: the surround and the whole frame again.
    FillSurround(*state, {0, 0, state->Width, state->Height});
    Upload(*state, image, wholeFrame);
    state->Placed = true;
  } else {
    for (const TRect& rect : dirty) {
      const TRect clipped = ClipToFrame(rect, image.Width, image.Height);
      if (!clipped.IsEmpty()) Upload(*state, image, clipped);
    }
  }
  // The server has read the shared frame before the next one is written into it.
  if (state->Store)
    XSync(FDisplay, False);
  else
    XFlush(FDisplay);
  CheckConnection();
}

}  // namespace Win
