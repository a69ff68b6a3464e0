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
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "win/Application.h"
#include "win/Codepage.h"
#include "backends/common/FrameCopy.h"
#include "backends/common/Scale.h"
#include "backends/common/XErrors.h"
#include "backends/x11/X11Atoms.h"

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

// X's class of a window is its instance name with a capital initial, as "Edita" for "edita".
std::string ClassOfInstance(const std::string& instance) {
  std::string result = instance;
  if (!result.empty() && result[0] >= 'a' && result[0] <= 'z') result[0] = static_cast<char>(result[0] - 'a' + 'A');
  return result;
}

void SetProperty(Display* display, Window window, Atom property, Atom type, int format, const void* data,
                 int count) {
  XChangeProperty(display, window, property, type, format, PropModeReplace, static_cast<const unsigned char*>(data),
                  count);
}

}  // namespace

// -- Connection -----------------------------------------------------------------------------

TX11Backend::TX11Backend(TX11Options options) {
  const char* name = std::getenv("DISPLAY");
  FDisplay = XOpenDisplay(nullptr);
  if (FDisplay == nullptr)
    throw std::runtime_error(std::string("cannot open the X display \"") + (name ? name : "") + "\"");
  WatchXErrors(FDisplay);
  FScreen = DefaultScreen(FDisplay);
  FRoot = RootWindow(FDisplay, FScreen);
  ChooseVisual(name);

  FAtoms.resize(kAtomCount);
  XInternAtoms(FDisplay, const_cast<char**>(kAtomNames), kAtomCount, False, FAtoms.data());
  QueryExtensions(options);

  FMonitor = PrimaryMonitor();
  const std::optional<double> requested = ScaleFromEnvironment();
  FScale = requested ? *requested : ScaleFromDisplay(FDisplay, FMonitor.Width, FMonitor.WidthMm);
}

// Frames are 32-bit words 0x00RRGGBB: the visual must take them as they are.
void TX11Backend::ChooseVisual(const char* displayName) {
  Visual* visual = DefaultVisual(FDisplay, FScreen);
  FDepth = DefaultDepth(FDisplay, FScreen);
  FColormap = DefaultColormap(FDisplay, FScreen);
  const bool defaultFits = (FDepth == 24 || FDepth == 32) && visual->c_class == TrueColor &&
                           visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 &&
                           visual->blue_mask == 0xFF;
  if (!defaultFits) {
    XVisualInfo info{};
    if (!XMatchVisualInfo(FDisplay, FScreen, 24, TrueColor, &info) || info.red_mask != 0xFF0000 ||
        info.green_mask != 0xFF00 || info.blue_mask != 0xFF) {
      UnwatchXErrors(FDisplay);
      XCloseDisplay(FDisplay);
      throw std::runtime_error(std::string("the X display \"") + (displayName ? displayName : "") +
                               "\" offers no 24-bit true-colour visual");
    }
    visual = info.visual;
    FDepth = 24;
    FColormap = XCreateColormap(FDisplay, FRoot, visual, AllocNone);
  }
  FVisual = visual;
}

void TX11Backend::QueryExtensions(const TX11Options& options) {
  int major = 0, minor = 0;
  Bool pixmaps = False;
  FShmAvailable = options.SharedMemory && XShmQueryVersion(FDisplay, &major, &minor, &pixmaps) == True;

  int event = 0, error = 0;
  int opcode = 0;
  if (XQueryExtension(FDisplay, "XInputExtension", &opcode, &event, &error)) {
    int xiMajor = 2, xiMinor = 2;
    if (XIQueryVersion(FDisplay, &xiMajor, &xiMinor) == Success && (xiMajor > 2 || (xiMajor == 2 && xiMinor >= 2)))
      FXiOpcode = opcode;
  }
  // A held key repeats as presses alone, without a release before each.
  XkbSetDetectableAutoRepeat(FDisplay, True, nullptr);
}

TX11Backend::~TX11Backend() {
  if (XServerGone(FDisplay)) {
    // The server took the windows, the cursor and the segments' attachments with it; the
    // frames' own memory goes with FWindows. The connection is left as it is: closing it
    // would flush it first.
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
  UnwatchXErrors(FDisplay);
  XCloseDisplay(FDisplay);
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

TScreenInfo TX11Backend::Screen() {
  FMonitor = PrimaryMonitor();
  return {LogicalLength(FMonitor.Width, FScale), LogicalLength(FMonitor.Height, FScale), FScale};
}

// -- Windows --------------------------------------------------------------------------------

void TX11Backend::OpenWindow(HWND window, const TWindowRequest& request) {
  FWindows.RequireClosed(window);
  const int width = std::max(1, DevicePixels(request.Width, FScale));
  const int height = std::max(1, DevicePixels(request.Height, FScale));
  const int x = FMonitor.X + DevicePixels(request.Left, FScale);
  const int y = FMonitor.Y + DevicePixels(request.Top, FScale);
  const unsigned long native = CreateNativeWindow(x, y, width, height);
  DescribeToWindowManager(native, request, x, y, width, height);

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
  if (FGc == nullptr) FGc = XCreateGC(FDisplay, native, 0, nullptr);

  FWindows.Add(window, native).Native = native;
  SetTitle(window, request.TitleUtf8);
  SetCursor(FCursorShape);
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
                          ButtonReleaseMask | Button1MotionMask | FocusChangeMask | StructureNotifyMask;
  const unsigned long native =
      XCreateWindow(FDisplay, FRoot, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                    FDepth, InputOutput, static_cast<Visual*>(FVisual),
                    CWBackPixmap | CWBorderPixel | CWColormap | CWBitGravity | CWEventMask, &attributes);
  if (native == 0) throw std::runtime_error("cannot create an X window");
  return native;
}

void TX11Backend::DescribeToWindowManager(unsigned long native, const TWindowRequest& request, int x, int y,
                                          int width, int height) {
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
  std::string instance = request.ClassName.empty() ? std::string(ApplicationName()) : request.ClassName;
  std::string windowClass = ClassOfInstance(instance);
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
  const long type = static_cast<long>(FAtoms[kNetWmWindowTypeNormal]);
  SetProperty(FDisplay, native, FAtoms[kNetWmWindowType], XA_ATOM, 32, &type, 1);
}

void TX11Backend::CloseWindow(HWND window) {
  std::optional<TWindowState> state = FWindows.Take(window);
  if (!state) return;
  // Off the screen first; the frame's segment is let go of after that.
  XDestroyWindow(FDisplay, state->Native);
  XFlush(FDisplay);
  ReleaseStore(*state);
  FPending.Forget(window);
  FTouch.ForgetWindow(window);
  // Off the screen now, while whatever follows is being prepared, not at the next wait.
  XFlush(FDisplay);
}

void TX11Backend::SetTitle(HWND window, std::string_view titleUtf8) {
  TWindowState* state = FWindows.Find(window);
  if (state == nullptr) return;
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

void TX11Backend::Focus(TWindowState& state) {
  // With no window manager (as on many kiosks) nothing else gives the dialog the keyboard.
  XSetInputFocus(FDisplay, state.Native, RevertToParent, CurrentTime);
}

void TX11Backend::SetCursor(TCursorShape shape) {
  FCursorShape = shape;
  if (FWindows.Empty()) return;  // taken when a window opens
  if (shape == TCursorShape::Wait && FWaitCursor == 0) FWaitCursor = XCreateFontCursor(FDisplay, XC_watch);
  // The arrow is the desktop's own: the window simply shows no cursor of its own.
  for (auto& [window, state] : FWindows) {
    if (shape == TCursorShape::Wait)
      XDefineCursor(FDisplay, state.Native, FWaitCursor);
    else
      XUndefineCursor(FDisplay, state.Native);
  }
  XFlush(FDisplay);
}

// -- Presenting -----------------------------------------------------------------------------

void TX11Backend::Present(HWND window, const TImageView& image, std::span<const TRect> dirty) {
  if (dirty.empty()) return;
  TWindowState* state = FWindows.Find(window);
  if (state == nullptr || image.Data == nullptr || image.Width <= 0 || image.Height <= 0) return;
  state->FrameWidth = image.Width;
  state->FrameHeight = image.Height;
  EnsureStore(*state, image.Width, image.Height);

  if (!state->Shown) {
    // Mapped, then the whole frame right behind it: without a window manager the window is
    // viewable as soon as the map is done, so it is never seen empty.
    XMapRaised(FDisplay, state->Native);
    state->ShownSerial = NextRequest(FDisplay);
    Upload(*state, image, {0, 0, image.Width, image.Height});
    Focus(*state);
    state->Shown = true;
    XSync(FDisplay, False);
    WarmKeyboard();
    return;
  }
  for (const TRect& rect : dirty) {
    const TRect clipped = ClipToFrame(rect, image.Width, image.Height);
    if (!clipped.IsEmpty()) Upload(*state, image, clipped);
  }
  // The server has read the shared frame before the next one is written into it.
  if (state->Store)
    XSync(FDisplay, False);
  else
    XFlush(FDisplay);
}

}  // namespace Win
