#include "backends/sdl/TSdlBackend.h"

#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "backends/common/FrameCopy.h"
#include "backends/common/Scale.h"
#include "backends/common/TNoSigpipe.h"
#include "backends/common/XErrors.h"
#include "backends/sdl/SdlKeys.h"
#include "backends/sdl/SdlX11.h"
#include "win/Windows.h"

namespace Win {
namespace {

// The longest SDL waits at a time while the pump has descriptors of a module to serve.
constexpr int kServeSliceMs = 5;

std::runtime_error SdlFailure(const std::string& what) {
  return std::runtime_error(what + ": " + SDL_GetError());
}

// Set once SDL's X connection has lost its server. SDL keeps that connection for the process's
// life (its teardown would write to it), so every SDL backend made afterwards reports the same.
std::string& LostDisplay() {
  static std::string& message = *new std::string;
  return message;
}

double ScaleFromDisplay() {
  float diagonal = 0;
  if (SDL_GetDisplayDPI(0, &diagonal, nullptr, nullptr) != 0 || !(diagonal > 0)) return 1.0;
  return ScaleForDpi(diagonal);
}

// Drivers with no software framebuffer of their own (Wayland, KMSDRM) show pixels only through
// a GPU texture. SDL decides once, at the first window surface of the process, whether to try
// that path, so it is chosen before then: there the context is the price of showing anything.
bool NeedsTextureFramebuffer(const char* driver) {
  return driver != nullptr && (std::strcmp(driver, "wayland") == 0 || std::strcmp(driver, "kmsdrm") == 0);
}

SDL_Surface* WindowSurface(SDL_Window* native) {
  if (SDL_Surface* surface = SDL_GetWindowSurface(native)) return surface;
  const char* error = SDL_GetError();
  const char* driver = SDL_GetCurrentVideoDriver();
  throw std::runtime_error(
      std::string("SDL cannot give the window a surface: ") +
      (error != nullptr && *error != '\0'
           ? error
           : "its '" + std::string(driver != nullptr ? driver : "unknown") +
                 "' video driver has no framebuffer of its own and no accelerated renderer could draw one"));
}

bool IsXrgbWordLayout(Uint32 format) {
  return format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_XRGB8888;
}

}  // namespace

TSdlBackend::TSdlBackend() {
  const TNoSigpipe noSigpipe;
  if (!LostDisplay().empty()) throw EDisplayLost(LostDisplay());
  // Without this SDL probes for an accelerated framebuffer by creating an OpenGL context,
  // which costs more time and memory than the whole dialog; only drivers that have no other
  // way to show pixels are let do it (NeedsTextureFramebuffer).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A dialog must not make a compositing desktop drop its compositor while it is open.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // A touch must be exactly one press: fingers are handled as fingers, and mouse events are
  // never turned into touches or the reverse.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // Closing the last window is answered by its own close request; a second one as SDL_QUIT
  // would reach the next dialog.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // A tap that activates the dialog is still a press of whatever it landed on.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // The backend outlives its dialogs; it must not keep the screen saver off meanwhile, nor
  // turn the host's Ctrl+C and SIGTERM into window events that nobody may be waiting for.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // Before SDL starts: it keeps the handler it finds and puts it back when it shuts down, just
  // before closing the connection that may still hold the late answer.
  TolerateStaleWakeups();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw SdlFailure("SDL cannot start video");
  // On X11 the X events themselves tell of a window another client destroyed and of keys held
  // from before the window had the keyboard, which SDL's own events do not.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  if (NeedsTextureFramebuffer(SDL_GetCurrentVideoDriver())) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
  // With no display SDL falls back to drivers that show nothing; a dialog there would wait
  // for input no one can give. Only an explicit SDL_VIDEODRIVER may ask for them.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const bool invisible = driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
  if (invisible && (asked == nullptr || std::strcmp(asked, driver) != 0)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    throw std::runtime_error(std::string("SDL found no display (it offers only its '") + driver +
                             "' driver, which shows nothing)");
  }
  FScale = ScaleFromDisplay();
}

TSdlBackend::~TSdlBackend() {
  const TNoSigpipe noSigpipe;
  // SDL's teardown closes its X connections, which on a server that has gone ends the process
  // from Xlib's I/O error handler (SDL's second connection, used for its wake-ups, does not
  // survive the loss). The windows went with the server; SDL is left as it is.
  if (ConnectionLost()) return;
  for (auto& [window, state] : FWindows) SDL_DestroyWindow(state.Native);
  if (FArrowCursor != nullptr) SDL_FreeCursor(FArrowCursor);
  if (FWaitCursor != nullptr) SDL_FreeCursor(FWaitCursor);
  // Reference-counted, so a replacement backend created before this one is destroyed keeps
  // its video subsystem; only the last one shuts SDL down.
  if (FX11Display != nullptr) ForgetXServerLoss(FX11Display);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

bool TSdlBackend::ConnectionLost() {
  if (!FLost && FX11Display != nullptr && XServerGone(FX11Display)) {
    FLost = true;
    FTouch.Forget();
    if (LostDisplay().empty()) LostDisplay() = XConnectionLoss(FX11Display);
  }
  return FLost;
}

void TSdlBackend::CheckConnection() {
  if (ConnectionLost()) throw EDisplayLost(LostDisplay());
}

TDisplayFacts TSdlBackend::Screen() {
  const TNoSigpipe noSigpipe;
  CheckConnection();
  SDL_Rect bounds{};
  if (SDL_GetDisplayBounds(0, &bounds) != 0) throw SdlFailure("SDL cannot measure the screen");
  return {.DeviceWidth = bounds.w, .DeviceHeight = bounds.h, .Scale = FScale};
}

void TSdlBackend::OpenWindow(HWND window, const TWindowRequest& request) {
  const TNoSigpipe noSigpipe;
  CheckConnection();
  FWindows.RequireClosed(window);
  SDL_Rect bounds{};
  SDL_GetDisplayBounds(0, &bounds);
  const double scale = request.Scale > 0 ? request.Scale : FScale;
  const Uint32 border = request.Borderless ? SDL_WINDOW_BORDERLESS : 0;
  SDL_Window* native = SDL_CreateWindow(
      request.TitleUtf8.c_str(), bounds.x + DevicePixels(request.Left, scale),
      bounds.y + DevicePixels(request.Top, scale), std::max(1, DevicePixels(request.Width, scale)),
      std::max(1, DevicePixels(request.Height, scale)),
      border | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
  if (native == nullptr) throw SdlFailure("SDL cannot create a window");
  if (FX11Display == nullptr) {
    FX11Display = SdlX11Display(native);
    // From here on the server going away is reported, not the end of the process.
    SurviveXServerLoss(FX11Display);
  }
  TWindowState& state = FWindows.Add(window, SDL_GetWindowID(native));
  state.Native = native;
  state.Scale = scale;
  state.XWindow = SdlX11Window(native);
  if (FX11Display != nullptr && state.XWindow != 0) AllowWindowToVanish(FX11Display, state.XWindow);
  FOpenOrder.push_back(window);
  SDL_StartTextInput();
}

void TSdlBackend::CloseWindow(HWND window) {
  const TNoSigpipe noSigpipe;
  const std::optional<TWindowState> state = FWindows.Take(window);
  if (!state) return;
  std::erase(FOpenOrder, window);
  FPending.Forget(window);
  FTouch.ForgetWindow(window);
  // The window went with the server: SDL would wait for its unmapping for ever.
  if (ConnectionLost()) return;
  // A window another client destroyed is still SDL's to let go of: whatever SDL's requests fail
  // on (the window, its children, what was made for it) passes silently and is answered before
  // this returns (CheckedXRequests), and the unmapping SDL may wait for is answered beforehand.
  if (state->Destroyed) {
    CheckedXRequests(FX11Display, [&] {
      SdlX11AnswerUnmap(FX11Display, state->XWindow);
      SDL_DestroyWindow(state->Native);
    });
  } else {
    SDL_DestroyWindow(state->Native);
  }
  if (!state->Destroyed && state->XWindow != 0) ForgetVanishingWindow(FX11Display, state->XWindow);
  // Takes the X server's answers (unmap, focus moving on) now, so the window is off the screen
  // while whatever follows is being prepared rather than at the next wait.
  SDL_PumpEvents();
}

void TSdlBackend::SetTitle(HWND window, std::string_view titleUtf8) {
  const TNoSigpipe noSigpipe;
  if (ConnectionLost()) return;
  TWindowState* state = FWindows.Find(window);
  if (state != nullptr && !state->Destroyed)
    SDL_SetWindowTitle(state->Native, std::string(titleUtf8).c_str());
}

std::optional<TPoint> TSdlBackend::WindowOrigin(HWND window) {
  TWindowState* state = FWindows.Find(window);
  // Only X says where a window is; SDL's own idea of it lags behind the server's moves.
  if (state == nullptr || !state->Shown || state->Destroyed || state->XWindow == 0 ||
      FX11Display == nullptr || ConnectionLost())
    return std::nullopt;
  int x = 0, y = 0;
  bool known = false;
  const int error = CheckedXRequests(
      FX11Display, [&] { known = SdlX11WindowOrigin(FX11Display, state->XWindow, x, y); });
  if (error != 0 || !known) return std::nullopt;
  return TPoint{x + state->OffsetX, y + state->OffsetY};
}

std::uint32_t TSdlBackend::NativeWindowId(HWND window) const {
  const TWindowState* state = FWindows.Find(window);
  return state == nullptr ? 0 : SDL_GetWindowID(state->Native);
}

void TSdlBackend::BlitToSurface(SDL_Surface* surface, const TImageView& image, const TRect& rect,
                                int offsetX, int offsetY) {
  if (IsXrgbWordLayout(surface->format->format)) {
    // Our frames are opaque, so cairo's premultiplied words are already the surface's words.
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
      throw SdlFailure("SDL cannot lock the window surface");
    auto* origin = static_cast<std::uint8_t*>(surface->pixels) +
                   static_cast<std::ptrdiff_t>(offsetY) * surface->pitch +
                   static_cast<std::ptrdiff_t>(offsetX) * 4;
    CopyFrameRect(image, origin, surface->pitch, rect);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return;
  }
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.Data), image.Width,
                                                           image.Height, 32, image.Stride, SDL_PIXELFORMAT_ARGB8888);
  if (source == nullptr) throw SdlFailure("SDL cannot wrap the frame");
  SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
  SDL_Rect from{rect.Left, rect.Top, rect.Width(), rect.Height()};
  SDL_Rect to{rect.Left + offsetX, rect.Top + offsetY, rect.Width(), rect.Height()};
  const int result = SDL_BlitSurface(source, &from, surface, &to);
  SDL_FreeSurface(source);
  if (result != 0) throw SdlFailure("SDL cannot convert the frame for the window");
}

SDL_Surface* TSdlBackend::FillWhole(TWindowState& state, const TImageView& image) {
  SDL_Surface* surface = WindowSurface(state.Native);
  // A surface larger than the frame (the window manager made the window so) shows it centred
  // in the surround colour.
  const TFramePlacement placement = CentreFrame(surface->w, surface->h, image.Width, image.Height);
  state.OffsetX = placement.X;
  state.OffsetY = placement.Y;
  if (surface->w > image.Width || surface->h > image.Height) {
    const std::uint32_t surround = kSurroundPixel;
    SDL_FillRect(surface, nullptr,
                 SDL_MapRGB(surface->format, static_cast<Uint8>(surround >> 16),
                            static_cast<Uint8>(surround >> 8), static_cast<Uint8>(surround)));
  }
  const TRect whole = ClipToFrame({0, 0, image.Width, image.Height}, surface->w - placement.X,
                                  surface->h - placement.Y);
  if (!whole.IsEmpty()) BlitToSurface(surface, image, whole, placement.X, placement.Y);
  state.Surface = surface;
  state.SurfaceWidth = surface->w;
  state.SurfaceHeight = surface->h;
  state.SurfaceStale = false;
  return surface;
}

void TSdlBackend::UploadWhole(TWindowState& state, const TImageView& image) {
  FillWhole(state, image);
  if (SDL_UpdateWindowSurface(state.Native) == 0) return;
  // A resize arriving in between invalidates the surface; once more with the re-created one
  // is enough, as resizes come from the window manager, not from a loop.
  FillWhole(state, image);
  if (SDL_UpdateWindowSurface(state.Native) != 0) throw SdlFailure("SDL cannot show the frame");
}

void TSdlBackend::Present(HWND window, const TImageView& image, std::span<const TRect> dirty) {
  const TNoSigpipe noSigpipe;
  CheckConnection();
  if (dirty.empty()) return;
  TWindowState* state = FWindows.Find(window);
  if (state == nullptr || state->Destroyed || image.Data == nullptr || image.Width <= 0 ||
      image.Height <= 0)
    return;

  const bool resized = state->FrameWidth != image.Width || state->FrameHeight != image.Height;
  state->FrameWidth = image.Width;
  state->FrameHeight = image.Height;

  if (!state->Shown) {
    // Pixels first, then the window: it is never seen empty.
    FillWhole(*state, image);
    SDL_ShowWindow(state->Native);
    SDL_RaiseWindow(state->Native);
    // With no window manager nothing else would give the dialog the keyboard.
    SDL_SetWindowInputFocus(state->Native);
    state->Shown = true;
    if (SDL_UpdateWindowSurface(state->Native) != 0) UploadWhole(*state, image);
    CheckConnection();
    return;
  }
  SDL_Surface* surface = WindowSurface(state->Native);
  if (resized || state->SurfaceStale || surface != state->Surface ||
      surface->w != state->SurfaceWidth || surface->h != state->SurfaceHeight) {
    UploadWhole(*state, image);
    return;
  }
  std::vector<SDL_Rect> upload;
  for (const TRect& rect : dirty) {
    const TRect clipped = ClipToFrame(ClipToFrame(rect, image.Width, image.Height),
                                      surface->w - state->OffsetX, surface->h - state->OffsetY);
    if (clipped.IsEmpty()) continue;
    BlitToSurface(surface, image, clipped, state->OffsetX, state->OffsetY);
    upload.push_back({clipped.Left + state->OffsetX, clipped.Top + state->OffsetY, clipped.Width(),
                      clipped.Height()});
  }
  if (upload.empty()) return;
  if (SDL_UpdateWindowSurfaceRects(state->Native, upload.data(), static_cast<int>(upload.size())) != 0)
    UploadWhole(*state, image);
  CheckConnection();
}

void TSdlBackend::ToLogical(const TWindowState& state, int windowX, int windowY, int& x,
                            int& y) const {
  // Window coordinates are points where the platform separates them from pixels.
  int pointsW = 0, pointsH = 0, pixelsW = 0, pixelsH = 0;
  SDL_GetWindowSize(state.Native, &pointsW, &pointsH);
  SDL_GetWindowSizeInPixels(state.Native, &pixelsW, &pixelsH);
  const double ratioX = pointsW > 0 && pixelsW > 0 ? static_cast<double>(pixelsW) / pointsW : 1.0;
  const double ratioY = pointsH > 0 && pixelsH > 0 ? static_cast<double>(pixelsH) / pointsH : 1.0;
  x = LogicalPixel(windowX * ratioX - state.OffsetX, state.Scale);
  y = LogicalPixel(windowY * ratioY - state.OffsetY, state.Scale);
}

void TSdlBackend::Translate(const SDL_Event& sdlEvent) {
  using TKind = TInputEvent::TKind;
  switch (sdlEvent.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT: TranslateKey(sdlEvent); return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const SDL_MouseButtonEvent& button = sdlEvent.button;
      if (button.which == SDL_TOUCH_MOUSEID || button.button != SDL_BUTTON_LEFT) return;
      TranslatePointer(sdlEvent.type == SDL_MOUSEBUTTONDOWN ? TKind::PointerDown : TKind::PointerUp, button.windowID,
                       button.x, button.y);
      return;
    }
    case SDL_MOUSEMOTION: {
      const SDL_MouseMotionEvent& motion = sdlEvent.motion;
      if (motion.which == SDL_TOUCH_MOUSEID || (motion.state & SDL_BUTTON_LMASK) == 0) return;
      TranslatePointer(TKind::PointerMove, motion.windowID, motion.x, motion.y);
      return;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: TranslateFinger(sdlEvent); return;
    case SDL_WINDOWEVENT: TranslateWindowEvent(sdlEvent); return;
    case SDL_SYSWMEVENT: TranslateX11(sdlEvent); return;
    case SDL_QUIT:
      if (!FOpenOrder.empty()) FPending.Push(TKind::Close, FOpenOrder.back());
      return;
    default: return;
  }
}

void TSdlBackend::TranslateKey(const SDL_Event& sdlEvent) {
  using TKind = TInputEvent::TKind;
  // SDL's events made of the X event of a key held from before are not the window's.
  if (FDropKey) return;
  if (sdlEvent.type == SDL_TEXTINPUT) {
    const HWND window = FWindows.WindowOf(sdlEvent.text.windowID);
    if (window != NullWindow) FPending.PushText(window, AnsiOfSdlText(sdlEvent.text.text));
    return;
  }
  const HWND window = FWindows.WindowOf(sdlEvent.key.windowID);
  const std::uint16_t key = VirtualKeyOfSdlKey(
      sdlEvent.key.keysym.sym, sdlEvent.key.keysym.scancode, sdlEvent.key.keysym.mod);
  if (window == NullWindow || key == 0) return;
  FPending.PushKey(sdlEvent.type == SDL_KEYDOWN ? TKind::KeyDown : TKind::KeyUp, window, key,
                   sdlEvent.key.repeat != 0);
}

void TSdlBackend::TranslatePointer(TInputEvent::TKind kind, std::uint32_t nativeId, int windowX, int windowY) {
  const HWND window = FWindows.WindowOf(nativeId);
  const TWindowState* state = FWindows.Find(window);
  if (state == nullptr) return;
  int x = 0, y = 0;
  ToLogical(*state, windowX, windowY, x, y);
  FPending.Push(kind, window, x, y);
}

void TSdlBackend::TranslateFinger(const SDL_Event& sdlEvent) {
  const SDL_TouchFingerEvent& finger = sdlEvent.tfinger;
  const TSingleTouch::TId id{finger.touchId, finger.fingerId};
  if (sdlEvent.type != SDL_FINGERDOWN && !FTouch.IsActive(id)) return;
  const HWND window = sdlEvent.type != SDL_FINGERDOWN ? FTouch.Window()
                      : finger.windowID != 0          ? FWindows.WindowOf(finger.windowID)
                      : FOpenOrder.empty()            ? NullWindow
                                                      : FOpenOrder.back();
  const TWindowState* state = FWindows.Find(window);
  if (state == nullptr) return;
  int pixelsW = 0, pixelsH = 0;
  SDL_GetWindowSizeInPixels(state->Native, &pixelsW, &pixelsH);
  const int x = LogicalPixel(finger.x * pixelsW - state->OffsetX, state->Scale);
  const int y = LogicalPixel(finger.y * pixelsH - state->OffsetY, state->Scale);
  if (sdlEvent.type == SDL_FINGERDOWN)
    FTouch.Begin(id, window, x, y, FPending);
  else if (sdlEvent.type == SDL_FINGERMOTION)
    FTouch.Move(id, x, y, FPending);
  else
    FTouch.End(id, x, y, FPending);
}

void TSdlBackend::TranslateWindowEvent(const SDL_Event& sdlEvent) {
  using TKind = TInputEvent::TKind;
  const HWND window = FWindows.WindowOf(sdlEvent.window.windowID);
  TWindowState* state = FWindows.Find(window);
  if (state == nullptr) return;
  switch (sdlEvent.window.event) {
    case SDL_WINDOWEVENT_CLOSE: FPending.Push(TKind::Close, window); return;
    case SDL_WINDOWEVENT_SIZE_CHANGED: state->SurfaceStale = true; return;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      FTouch.Forget();
      FXKeys.Forget();
      FPending.Push(TKind::Cancel, window);
      return;
    case SDL_WINDOWEVENT_EXPOSED:
      // The surface still holds the frame unless SDL re-created it; then the window itself
      // must paint again.
      if (!state->Shown) return;
      if (!state->SurfaceStale && WindowSurface(state->Native) == state->Surface &&
          SDL_UpdateWindowSurface(state->Native) == 0)
        return;
      state->SurfaceStale = true;
      FPending.Push(TKind::Expose, window);
      return;
    default: return;
  }
}

void TSdlBackend::TranslateX11(const SDL_Event& sdlEvent) {
  using TKind = TSdlX11Event::TKind;
  const TSdlX11Event x = SdlX11EventOf(sdlEvent);
  FDropKey = false;
  switch (x.Kind) {
    case TKind::Destroyed:
      // Another client destroyed the window (its owner destroys it only in CloseWindow, after
      // which it is no longer ours): the window system closed it.
      for (auto& [window, state] : FWindows)
        if (state.XWindow == x.Window && !state.Destroyed) {
          state.Destroyed = true;
          FTouch.ForgetWindow(window);
          FPending.Push(TInputEvent::TKind::Close, window);
        }
      return;
    case TKind::KeysHeld:
      // Sent right after a window gets the keyboard: the keys down then whose press it did not
      // see were pressed for another window (Return held across the dialog's opening).
      FXKeys.NoteHeld(x.Keys);
      return;
    case TKind::Pressed:
    case TKind::Released: {
      bool repeat = false;
      FDropKey = !FXKeys.Take(x.Keycode, x.Kind == TKind::Pressed, repeat);
      return;
    }
    case TKind::Other: return;
  }
}

bool TSdlBackend::WaitInput(TInputEvent& event, int timeoutMs, std::span<pollfd> watched) {
  const TNoSigpipe noSigpipe;
  if (watched.empty()) return WaitSdlInput(event, timeoutMs);
  // SDL cannot wait on other descriptors: with some to serve the wait is cut into slices, they
  // are looked at after each, and the pump serves them between two.
  if (timeoutMs < 0 || timeoutMs > kServeSliceMs) timeoutMs = kServeSliceMs;
  const bool input = WaitSdlInput(event, timeoutMs);
  if (poll(watched.data(), watched.size(), 0) < 0)
    for (pollfd& fd : watched) fd.revents = 0;
  return input;
}

bool TSdlBackend::WaitSdlInput(TInputEvent& event, int timeoutMs) {
  const Uint64 start = SDL_GetTicks64();
  for (;;) {
    // A display that has gone ends the wait before anything still queued from it.
    CheckConnection();
    if (FPending.Pop(event)) return true;
    int remaining = -1;
    if (timeoutMs >= 0) {
      const Uint64 elapsed = SDL_GetTicks64() - start;
      remaining = elapsed >= static_cast<Uint64>(timeoutMs) ? 0 : timeoutMs - static_cast<int>(elapsed);
    }
    SDL_Event sdlEvent;
    if (FX11Display != nullptr) {
      if (!WaitX11Event(sdlEvent, remaining)) return false;
    } else if (remaining == 0) {
      // Once the time is up, what is already queued is still taken, but nothing is awaited.
      if (SDL_PollEvent(&sdlEvent) == 0) return false;
    } else if (remaining < 0) {
      if (SDL_WaitEvent(&sdlEvent) == 0) throw SdlFailure("SDL cannot wait for input");
    } else if (SDL_WaitEventTimeout(&sdlEvent, remaining) == 0) {
      return false;
    }
    Translate(sdlEvent);
  }
}

bool TSdlBackend::WaitX11Event(SDL_Event& sdlEvent, int timeoutMs) {
  // SDL's own wait, once its server has gone, also returns at once and tries again for as
  // long as it was asked to wait. Events pushed from other threads do not wake a wait on the
  // connection: it looks at SDL's queue every 50 ms.
  constexpr int kSliceMs = 50;
  using TClock = std::chrono::steady_clock;
  const TClock::time_point deadline = TClock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  for (;;) {
    CheckConnection();
    SDL_PumpEvents();
    if (SDL_PeepEvents(&sdlEvent, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return true;
    CheckConnection();
    int wait = kSliceMs;
    if (timeoutMs >= 0) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now()).count();
      if (left <= 0) return false;
      wait = static_cast<int>(std::min<long long>(left, kSliceMs));
    }
    pollfd connection{SdlX11Socket(FX11Display), POLLIN | POLLRDHUP, 0};
    if (poll(&connection, 1, wait) < 0 && errno != EINTR)
      throw std::runtime_error(std::string("cannot wait for X input: ") + std::strerror(errno));
  }
}

void TSdlBackend::SetCursor(TCursorShape shape) {
  const TNoSigpipe noSigpipe;
  if (ConnectionLost()) return;
  SDL_Cursor*& cursor = shape == TCursorShape::Wait ? FWaitCursor : FArrowCursor;
  if (cursor == nullptr)
    cursor = SDL_CreateSystemCursor(shape == TCursorShape::Wait ? SDL_SYSTEM_CURSOR_WAIT
                                                                : SDL_SYSTEM_CURSOR_ARROW);
  if (cursor != nullptr) SDL_SetCursor(cursor);
}

std::unique_ptr<TBackend> CreateSdlBackend() { return std::make_unique<TSdlBackend>(); }

}  // namespace Win

// The module's entry, found by name when the SDL backend is asked for.
extern "C" __attribute__((visibility("default"))) Win::TBackend* EditaCreateSdlBackend() {
  return Win::CreateSdlBackend().release();
}
