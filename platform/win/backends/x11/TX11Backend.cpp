#include "backends/x11/TX11Backend.h"

namespace Win {
namespace {
// Xlib's headers make "Expose" a macro.
constexpr TInputEvent::TKind kExposeKind = TInputEvent::TKind::Expose;
}  // namespace
}  // namespace Win

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <set>
#include <stdexcept>
#include <string>

#include "win/Codepage.h"

namespace Win {

// The window's frame in a segment the X server reads directly. It may outlive its window (a
// form still holding it), so letting go of it touches nothing of the connection: the server's
// side is detached when the window closes.
struct TX11Backend::TFrameStore {
  XImage* Image = nullptr;
  XShmSegmentInfo Segment{};
  bool Mapped = false;

  TFrameStore() = default;
  TFrameStore(const TFrameStore&) = delete;
  TFrameStore& operator=(const TFrameStore&) = delete;
  ~TFrameStore() {
    if (Image != nullptr) {
      Image->data = nullptr;
      XDestroyImage(Image);
    }
    if (Mapped) shmdt(Segment.shmaddr);
  }
};

namespace {

enum TAtom {
  kWmProtocols,
  kWmDeleteWindow,
  kNetWmPing,
  kNetWmName,
  kNetWmPid,
  kUtf8String,
  kMotifWmHints,
  kNetWmWindowType,
  kNetWmWindowTypeNormal,
  kAtomCount
};
const char* const kAtomNames[kAtomCount] = {
    "WM_PROTOCOLS", "WM_DELETE_WINDOW", "_NET_WM_PING",          "_NET_WM_NAME",
    "_NET_WM_PID",  "UTF8_STRING",      "_MOTIF_WM_HINTS",       "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL"};

// -- X errors -------------------------------------------------------------------------------
// Xlib ends the process on any error unless told otherwise. Errors on our connections are
// reported once each and otherwise ignored; other connections of the process keep whatever
// handler they had.

std::set<Display*>& OurDisplays() {
  static std::set<Display*> displays;
  return displays;
}
XErrorHandler previousHandler = nullptr;
bool handlerInstalled = false;
int* trappedError = nullptr;  // set while a request's outcome is being checked

int OnXError(Display* display, XErrorEvent* error) {
  if (!OurDisplays().contains(display)) return previousHandler ? previousHandler(display, error) : 0;
  if (trappedError != nullptr) {
    *trappedError = error->error_code;
    return 0;
  }
  // Giving the keyboard to a window a window manager has not mapped yet: it is given again
  // once the window is mapped.
  if (error->request_code == X_SetInputFocus && error->error_code == BadMatch) return 0;
  static std::set<std::pair<int, int>> reported;
  if (reported.insert({error->request_code, error->error_code}).second) {
    char text[160] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::cerr << "X error ignored: " << text << " (request " << int{error->request_code} << "."
              << int{error->minor_code} << ")\n";
  }
  return 0;
}

void InstallErrorHandler() {
  if (handlerInstalled) return;
  handlerInstalled = true;
  previousHandler = XSetErrorHandler(&OnXError);
}

// Runs `requests` and waits for the server's verdict on them: the X error code, or 0.
template <typename F>
int Checked(Display* display, F&& requests) {
  int error = 0;
  int* const outer = trappedError;
  trappedError = &error;
  requests();
  XSync(display, False);
  trappedError = outer;
  return error;
}

// -- Geometry and scale ---------------------------------------------------------------------

double QuarterSteps(double ratio) { return std::clamp(std::round(ratio * 4.0) / 4.0, 1.0, 4.0); }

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
    if (std::isfinite(dpi) && dpi > 0) return QuarterSteps(dpi / 96.0);
  }
  if (widthPixels <= 0 || widthMm <= 0) return 1.0;
  return QuarterSteps(widthPixels / (widthMm / 25.4) / 96.0);
}

TRect Clip(const TRect& rect, int width, int height) {
  return {std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, width),
          std::min(rect.Bottom, height)};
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

bool IsNativeArgbLayout(const XImage* image) {
  constexpr int kNativeOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  return image->bits_per_pixel == 32 && image->byte_order == kNativeOrder &&
         image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
}

}  // namespace

// -- Connection -----------------------------------------------------------------------------

TX11Backend::TX11Backend(TX11Options options) {
  const char* name = std::getenv("DISPLAY");
  InstallErrorHandler();
  FDisplay = XOpenDisplay(nullptr);
  if (FDisplay == nullptr)
    throw std::runtime_error(std::string("cannot open the X display \"") + (name ? name : "") + "\"");
  OurDisplays().insert(FDisplay);
  FScreen = DefaultScreen(FDisplay);
  FRoot = RootWindow(FDisplay, FScreen);

  // Frames are 32-bit words 0x00RRGGBB: the visual must take them as they are.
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
      OurDisplays().erase(FDisplay);
      XCloseDisplay(FDisplay);
      throw std::runtime_error(std::string("the X display \"") + (name ? name : "") +
                               "\" offers no 24-bit true-colour visual");
    }
    visual = info.visual;
    FDepth = 24;
    FColormap = XCreateColormap(FDisplay, FRoot, visual, AllocNone);
  }
  FVisual = visual;

  FAtoms.resize(kAtomCount);
  XInternAtoms(FDisplay, const_cast<char**>(kAtomNames), kAtomCount, False, FAtoms.data());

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

  FMonitor = PrimaryMonitor();
  const std::optional<double> requested = ScaleFromEnvironment();
  FScale = requested ? *requested : ScaleFromDisplay(FDisplay, FMonitor.Width, FMonitor.WidthMm);
}

TX11Backend::~TX11Backend() {
  for (auto& [window, state] : FWindows) {
    ReleaseStore(state);
    XDestroyWindow(FDisplay, state.Native);
  }
  if (FWaitCursor != 0) XFreeCursor(FDisplay, FWaitCursor);
  if (FGc != nullptr) XFreeGC(FDisplay, static_cast<GC>(FGc));
  if (FColormap != DefaultColormap(FDisplay, FScreen)) XFreeColormap(FDisplay, FColormap);
  OurDisplays().erase(FDisplay);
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
  return {static_cast<int>(std::lround(FMonitor.Width / FScale)),
          static_cast<int>(std::lround(FMonitor.Height / FScale)), FScale};
}

// -- Windows --------------------------------------------------------------------------------

void TX11Backend::OpenWindow(HWND window, const TWindowRequest& request) {
  if (FWindows.contains(window)) throw std::runtime_error("the window is already open");
  auto device = [this](int logical) { return static_cast<int>(std::lround(logical * FScale)); };
  const int width = std::max(1, device(request.Width));
  const int height = std::max(1, device(request.Height));
  const int x = FMonitor.X + device(request.Left);
  const int y = FMonitor.Y + device(request.Top);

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
  XClassHint* classHint = XAllocClassHint();
  classHint->res_name = const_cast<char*>("edita");
  classHint->res_class = const_cast<char*>("Edita");
  XSetWMProperties(FDisplay, native, nullptr, nullptr, nullptr, 0, size, hints, classHint);
  XFree(size);
  XFree(hints);
  XFree(classHint);

  Atom protocols[] = {FAtoms[kWmDeleteWindow], FAtoms[kNetWmPing]};
  XSetWMProtocols(FDisplay, native, protocols, 2);
  const long pid = static_cast<long>(getpid());
  XChangeProperty(FDisplay, native, FAtoms[kNetWmPid], XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  // Borderless: flags = decorations given, decorations = none.
  const long motif[5] = {2, 0, 0, 0, 0};
  XChangeProperty(FDisplay, native, FAtoms[kMotifWmHints], FAtoms[kMotifWmHints], 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(motif), 5);
  const long type = static_cast<long>(FAtoms[kNetWmWindowTypeNormal]);
  XChangeProperty(FDisplay, native, FAtoms[kNetWmWindowType], XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&type), 1);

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

  TWindowState& state = FWindows[window];
  state.Native = native;
  FByNative[native] = window;
  SetTitle(window, request.TitleUtf8);
  SetCursor(FCursorShape);
}

void TX11Backend::CloseWindow(HWND window) {
  auto found = FWindows.find(window);
  if (found == FWindows.end()) return;
  const unsigned long native = found->second.Native;
  // Off the screen first; the frame's segment is let go of after that.
  XDestroyWindow(FDisplay, native);
  XFlush(FDisplay);
  ReleaseStore(found->second);
  FByNative.erase(native);
  FWindows.erase(found);
  std::erase_if(FPending, [window](const TInputEvent& e) { return e.Window == window; });
  FTouch.ForgetWindow(window);
  // Off the screen now, while whatever follows is being prepared, not at the next wait.
  XFlush(FDisplay);
}

void TX11Backend::SetTitle(HWND window, std::string_view titleUtf8) {
  TWindowState* state = Find(window);
  if (state == nullptr) return;
  const std::string utf8(titleUtf8);
  XChangeProperty(FDisplay, state->Native, FAtoms[kNetWmName], FAtoms[kUtf8String], 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
  const std::string latin1 = Latin1Title(utf8);
  XChangeProperty(FDisplay, state->Native, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(latin1.data()), static_cast<int>(latin1.size()));
}

TX11Backend::TWindowState* TX11Backend::Find(HWND window) {
  auto found = FWindows.find(window);
  return found == FWindows.end() ? nullptr : &found->second;
}

HWND TX11Backend::WindowOf(unsigned long native) const {
  auto found = FByNative.find(native);
  return found == FByNative.end() ? NullWindow : found->second;
}

unsigned long TX11Backend::NativeWindow(HWND window) const {
  auto found = FWindows.find(window);
  return found == FWindows.end() ? 0 : found->second.Native;
}

void TX11Backend::Focus(TWindowState& state) {
  // With no window manager (as on many kiosks) nothing else gives the dialog the keyboard.
  XSetInputFocus(FDisplay, state.Native, RevertToParent, CurrentTime);
}

// -- Frames ---------------------------------------------------------------------------------

void TX11Backend::ReleaseStore(TWindowState& state) {
  if (!state.Store) return;
  XShmDetach(FDisplay, &state.Store->Segment);
  state.Store.reset();
}

bool TX11Backend::EnsureStore(TWindowState& state, int width, int height) {
  if (state.Store && state.Store->Image->width == width && state.Store->Image->height == height) return true;
  ReleaseStore(state);
  if (!FShmAvailable || width <= 0 || height <= 0) return false;
  auto store = std::make_shared<TFrameStore>();
  store->Image = XShmCreateImage(FDisplay, static_cast<Visual*>(FVisual), static_cast<unsigned>(FDepth), ZPixmap,
                                 nullptr, &store->Segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (store->Image == nullptr || !IsNativeArgbLayout(store->Image)) return false;
  const std::size_t bytes = static_cast<std::size_t>(store->Image->bytes_per_line) * height;
  store->Segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (store->Segment.shmid < 0) return false;
  void* address = shmat(store->Segment.shmid, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    shmctl(store->Segment.shmid, IPC_RMID, nullptr);
    return false;
  }
  store->Mapped = true;
  store->Segment.shmaddr = store->Image->data = static_cast<char*>(address);
  store->Segment.readOnly = False;
  const int error = Checked(FDisplay, [&] { XShmAttach(FDisplay, &store->Segment); });
  // Marked for removal now: it goes when both sides let go, also if we end abruptly.
  shmctl(store->Segment.shmid, IPC_RMID, nullptr);
  if (error != 0) {
    FShmAvailable = false;  // a server on another machine: frames go over the wire
    return false;
  }
  state.Store = std::move(store);
  return true;
}

std::shared_ptr<std::uint8_t> TX11Backend::FrameBuffer(HWND window, int width, int height, int& stride) {
  TWindowState* state = Find(window);
  if (state == nullptr || !EnsureStore(*state, width, height)) return nullptr;
  stride = state->Store->Image->bytes_per_line;
  return {state->Store, reinterpret_cast<std::uint8_t*>(state->Store->Image->data)};
}

void TX11Backend::Present(HWND window, const TImageView& image, std::span<const TRect> dirty) {
  if (dirty.empty()) return;
  TWindowState* state = Find(window);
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
    const TRect clipped = Clip(rect, image.Width, image.Height);
    if (!clipped.IsEmpty()) Upload(*state, image, clipped);
  }
  // The server has read the shared frame before the next one is written into it.
  if (state->Store)
    XSync(FDisplay, False);
  else
    XFlush(FDisplay);
}

void TX11Backend::Upload(TWindowState& state, const TImageView& image, const TRect& rect) {
  if (state.Store) {
    XImage* target = state.Store->Image;
    const std::size_t rowBytes = static_cast<std::size_t>(rect.Width()) * 4;
    // A window that paints into the store itself needs nothing copied.
    if (image.Data != reinterpret_cast<const std::uint8_t*>(target->data))
      for (int y = rect.Top; y < rect.Bottom; ++y)
      std::memcpy(target->data + static_cast<std::size_t>(y) * target->bytes_per_line + rect.Left * 4,
                  image.Data + static_cast<std::size_t>(y) * image.Stride + rect.Left * 4, rowBytes);
    UploadStored(state, rect);
    return;
  }
  // Over the wire, straight from the frame; Xlib converts where the server's order differs.
  XImage* wrap = XCreateImage(FDisplay, static_cast<Visual*>(FVisual), static_cast<unsigned>(FDepth), ZPixmap, 0,
                              const_cast<char*>(reinterpret_cast<const char*>(image.Data)),
                              static_cast<unsigned>(image.Width), static_cast<unsigned>(image.Height), 32,
                              image.Stride);
  if (wrap == nullptr) throw std::runtime_error("cannot describe the frame to the X server");
  wrap->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  XPutImage(FDisplay, state.Native, static_cast<GC>(FGc), wrap, rect.Left, rect.Top, rect.Left, rect.Top,
            static_cast<unsigned>(rect.Width()), static_cast<unsigned>(rect.Height()));
  wrap->data = nullptr;
  XDestroyImage(wrap);
}

void TX11Backend::UploadStored(TWindowState& state, const TRect& rect) {
  XShmPutImage(FDisplay, state.Native, static_cast<GC>(FGc), state.Store->Image, rect.Left, rect.Top, rect.Left,
               rect.Top, static_cast<unsigned>(rect.Width()), static_cast<unsigned>(rect.Height()), False);
}

// -- Input ----------------------------------------------------------------------------------

void TX11Backend::WarmKeyboard() {
  if (FKeyboardWarm) return;
  FKeyboardWarm = true;
  // Xlib fetches the keyboard's mapping from the server when a key is first looked up; done
  // here, once the first frame is on the screen, it is not paid by the first key typed.
  XKeyEvent key{};
  key.type = KeyPress;
  key.display = FDisplay;
  key.window = FRoot;
  key.keycode = XKeysymToKeycode(FDisplay, XK_a);
  char buffer[16];
  KeySym typed = NoSymbol;
  if (key.keycode != 0) {
    XLookupString(&key, buffer, sizeof buffer, &typed, nullptr);
    XLookupKeysym(&key, 0);
  }
}

int TX11Backend::Logical(double device) const { return static_cast<int>(std::floor(device / FScale)); }

void TX11Backend::Queue(TInputEvent::TKind kind, HWND window, int x, int y) {
  FPending.push_back({.Kind = kind, .Window = window, .X = x, .Y = y});
}

bool TX11Backend::IsTouchScreen(int device) {
  const auto known = FTouchScreens.find(device);
  if (known != FTouchScreens.end()) return known->second;
  // A touchpad's fingers move the pointer; only a screen's touches press what they land on.
  bool direct = false;
  int count = 0;
  if (XIDeviceInfo* info = XIQueryDevice(FDisplay, device, &count)) {
    for (int i = 0; i < info->num_classes; ++i)
      if (info->classes[i]->type == XITouchClass &&
          reinterpret_cast<const XITouchClassInfo*>(info->classes[i])->mode == XIDirectTouch)
        direct = true;
    XIFreeDeviceInfo(info);
  }
  FTouchScreens[device] = direct;
  return direct;
}

void TX11Backend::TranslateTouch(XEvent& event) {
  XGenericEventCookie& cookie = event.xcookie;
  if (cookie.type != GenericEvent || cookie.extension != FXiOpcode || !XGetEventData(FDisplay, &cookie)) return;
  if (cookie.evtype == XI_TouchBegin || cookie.evtype == XI_TouchUpdate || cookie.evtype == XI_TouchEnd) {
    const auto* touch = static_cast<const XIDeviceEvent*>(cookie.data);
    const HWND window = WindowOf(touch->event);
    const TSingleTouch::TId id{touch->sourceid, touch->detail};
    const int x = Logical(touch->event_x);
    const int y = Logical(touch->event_y);
    if (cookie.evtype == XI_TouchBegin) {
      if (window != NullWindow && IsTouchScreen(touch->sourceid)) FTouch.Begin(id, window, x, y, FPending);
    } else if (cookie.evtype == XI_TouchUpdate) {
      FTouch.Move(id, x, y, FPending);
    } else {
      FTouch.End(id, x, y, FPending);
    }
  }
  XFreeEventData(FDisplay, &cookie);
}

void TX11Backend::Translate(XEvent& event) {
  using TKind = TInputEvent::TKind;
  if (event.type == GenericEvent) {
    TranslateTouch(event);
    return;
  }
  if (event.type == MappingNotify) {
    // A layout change, or a tool binding a symbol to a spare key: the symbols must be fresh.
    XRefreshKeyboardMapping(&event.xmapping);
    return;
  }
  const HWND window = WindowOf(event.xany.window);
  TWindowState* state = Find(window);
  if (state == nullptr) return;
  switch (event.type) {
    case KeyPress: {
      XKeyEvent& key = event.xkey;
      const bool repeat = key.keycode < FKeysDown.size() && FKeysDown.test(key.keycode);
      if (key.keycode < FKeysDown.size()) FKeysDown.set(key.keycode);
      char buffer[16];
      KeySym typed = NoSymbol;
      XLookupString(&key, buffer, sizeof buffer, &typed, nullptr);
      const std::uint16_t virtualKey = VirtualKeyOf(XLookupKeysym(&key, 0), typed, key.keycode);
      if (virtualKey != 0) {
        TInputEvent down;
        down.Kind = TKind::KeyDown;
        down.Window = window;
        down.Key = virtualKey;
        down.Repeat = repeat;
        FPending.push_back(down);
      }
      // Ctrl with a letter is a command, not text.
      if ((key.state & ControlMask) != 0) return;
      for (const char byte : FKeyText.Press(typed))
        FPending.push_back({.Kind = TKind::Char, .Window = window, .Char = static_cast<std::uint8_t>(byte)});
      return;
    }
    case KeyRelease: {
      XKeyEvent& key = event.xkey;
      if (key.keycode < FKeysDown.size()) FKeysDown.reset(key.keycode);
      KeySym typed = NoSymbol;
      char buffer[16];
      XLookupString(&key, buffer, sizeof buffer, &typed, nullptr);
      const std::uint16_t virtualKey = VirtualKeyOf(XLookupKeysym(&key, 0), typed, key.keycode);
      if (virtualKey == 0) return;
      TInputEvent up;
      up.Kind = TKind::KeyUp;
      up.Window = window;
      up.Key = virtualKey;
      FPending.push_back(up);
      return;
    }
    case ButtonPress:
    case ButtonRelease:
      if (event.xbutton.button != Button1) return;
      Queue(event.type == ButtonPress ? TKind::PointerDown : TKind::PointerUp, window, Logical(event.xbutton.x),
            Logical(event.xbutton.y));
      return;
    case MotionNotify:
      if ((event.xmotion.state & Button1Mask) == 0) return;
      Queue(TKind::PointerMove, window, Logical(event.xmotion.x), Logical(event.xmotion.y));
      return;
    case Expose: {
      if (!state->Shown || event.xexpose.serial < state->ShownSerial) return;
      const XExposeEvent& exposed = event.xexpose;
      if (state->Store) {
        const TRect rect = Clip({exposed.x, exposed.y, exposed.x + exposed.width, exposed.y + exposed.height},
                                state->FrameWidth, state->FrameHeight);
        if (!rect.IsEmpty()) UploadStored(*state, rect);
        if (exposed.count == 0) XSync(FDisplay, False);
        return;
      }
      // No copy of the frame here: the window paints it again.
      if (exposed.count == 0) Queue(kExposeKind, window, 0, 0);
      return;
    }
    case MapNotify:
      if (!state->Focused) Focus(*state);
      return;
    case FocusIn:
      if (event.xfocus.detail != NotifyPointer) state->Focused = true;
      return;
    case FocusOut:
      if (event.xfocus.detail == NotifyInferior || event.xfocus.detail == NotifyPointer) return;
      if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab) return;
      state->Focused = false;
      FTouch.Forget();
      FKeysDown.reset();
      FKeyText.Reset();
      Queue(TKind::Cancel, window, 0, 0);
      return;
    case ClientMessage: {
      XClientMessageEvent& message = event.xclient;
      if (message.message_type != FAtoms[kWmProtocols] || message.format != 32) return;
      const auto protocol = static_cast<unsigned long>(message.data.l[0]);
      if (protocol == FAtoms[kWmDeleteWindow]) {
        Queue(TKind::Close, window, 0, 0);
      } else if (protocol == FAtoms[kNetWmPing]) {
        // Still alive: the window manager must not offer to kill the dialog.
        message.window = FRoot;
        XSendEvent(FDisplay, FRoot, False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
        XFlush(FDisplay);
      }
      return;
    }
    default: return;
  }
}

bool TX11Backend::WaitInput(TInputEvent& event, int timeoutMs) {
  using TClock = std::chrono::steady_clock;
  const TClock::time_point deadline = TClock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  for (;;) {
    if (!FPending.empty()) {
      event = FPending.front();
      FPending.pop_front();
      return true;
    }
    if (XPending(FDisplay) > 0) {
      XEvent xEvent;
      XNextEvent(FDisplay, &xEvent);
      Translate(xEvent);
      continue;
    }
    int wait = -1;
    if (timeoutMs >= 0) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now()).count();
      if (left <= 0) return false;
      wait = static_cast<int>(left);
    }
    pollfd connection{ConnectionNumber(FDisplay), POLLIN, 0};
    const int ready = poll(&connection, 1, wait);
    if (ready < 0 && errno != EINTR) throw std::runtime_error(std::string("cannot wait for X input: ") + std::strerror(errno));
    if (ready > 0 && (connection.revents & (POLLERR | POLLHUP)) != 0)
      throw std::runtime_error("the connection to the X display was lost");
  }
}

void TX11Backend::SetCursor(TCursorShape shape) {
  FCursorShape = shape;
  if (FWindows.empty()) return;  // taken when a window opens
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

}  // namespace Win
