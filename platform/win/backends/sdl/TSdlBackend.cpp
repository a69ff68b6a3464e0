#include "backends/sdl/TSdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>

#include "win/Codepage.h"
#include "backends/sdl/XErrors.h"

namespace Win {
namespace {

std::runtime_error SdlFailure(const std::string& what) {
  return std::runtime_error(what + ": " + SDL_GetError());
}

double ScaleFromDisplay() {
  float diagonal = 0;
  if (SDL_GetDisplayDPI(0, &diagonal, nullptr, nullptr) != 0 || !(diagonal > 0)) return 1.0;
  const double quarters = std::round(diagonal / 96.0 * 4.0) / 4.0;
  return std::clamp(quarters, 1.0, 4.0);
}

TRect Clip(const TRect& rect, int width, int height) {
  return {std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, width),
          std::min(rect.Bottom, height)};
}

// Layout-aware: the key's meaning on the user's keyboard, as Windows reports it.
std::uint16_t VirtualKeyFromSym(SDL_Keycode sym) {
  if (sym >= 'a' && sym <= 'z') return static_cast<std::uint16_t>(sym - 'a' + 'A');
  if (sym >= '0' && sym <= '9') return static_cast<std::uint16_t>(sym);
  if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9)
    return static_cast<std::uint16_t>(VK_NUMPAD0 + 1 + (sym - SDLK_KP_1));
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return static_cast<std::uint16_t>(VK_F1 + (sym - SDLK_F1));
  if (sym >= SDLK_F13 && sym <= SDLK_F24)
    return static_cast<std::uint16_t>(VK_F1 + 12 + (sym - SDLK_F13));
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_TAB: return VK_TAB;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_HOME: return VK_HOME;
    case SDLK_END: return VK_END;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_SLASH: return VK_OEM_2;
    case SDLK_SEMICOLON: return VK_OEM_1;
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_BACKQUOTE: return VK_OEM_3;
    case SDLK_LEFTBRACKET: return VK_OEM_4;
    case SDLK_BACKSLASH: return VK_OEM_5;
    case SDLK_RIGHTBRACKET: return VK_OEM_6;
    case SDLK_QUOTE: return VK_OEM_7;
    default: return 0;
  }
}

// For keys whose symbol on this layout has no virtual key (a letter such as 'ç'): the key at
// that position on a US keyboard, which is what Windows falls back to as well.
std::uint16_t VirtualKeyFromScancode(SDL_Scancode code) {
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
    return static_cast<std::uint16_t>('A' + (code - SDL_SCANCODE_A));
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
    return static_cast<std::uint16_t>('1' + (code - SDL_SCANCODE_1));
  switch (code) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
    case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
    case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH: return VK_OEM_2;
    case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
    case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
    case SDL_SCANCODE_GRAVE: return VK_OEM_3;
    case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
    case SDL_SCANCODE_BACKSLASH: return VK_OEM_5;
    case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
    case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
    default: return 0;
  }
}

std::uint16_t VirtualKey(const SDL_Keysym& keysym) {
  const std::uint16_t key = VirtualKeyFromSym(keysym.sym);
  return key != 0 ? key : VirtualKeyFromScancode(keysym.scancode);
}

SDL_Surface* WindowSurface(SDL_Window* native) {
  if (SDL_Surface* surface = SDL_GetWindowSurface(native)) return surface;
  // Drivers with no software framebuffer of their own (Wayland, KMSDRM) can only show pixels
  // through a GPU texture; there the context is the price of showing anything at all.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
  SDL_Surface* surface = SDL_GetWindowSurface(native);
  if (surface == nullptr) throw SdlFailure("SDL cannot give the window a surface");
  return surface;
}

bool IsXrgbWordLayout(Uint32 format) {
  return format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_XRGB8888;
}

}  // namespace

TSdlBackend::TSdlBackend() {
  // Without this SDL probes for an accelerated framebuffer by creating an OpenGL context,
  // which costs more time and memory than the whole dialog.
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
  const std::optional<double> requested = ScaleFromEnvironment();
  FScale = requested ? *requested : ScaleFromDisplay();
}

TSdlBackend::~TSdlBackend() {
  for (auto& [window, state] : FWindows) SDL_DestroyWindow(state.Native);
  if (FArrowCursor != nullptr) SDL_FreeCursor(FArrowCursor);
  if (FWaitCursor != nullptr) SDL_FreeCursor(FWaitCursor);
  // Reference-counted, so a replacement backend created before this one is destroyed keeps
  // its video subsystem; only the last one shuts SDL down.
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

TScreenInfo TSdlBackend::Screen() {
  SDL_Rect bounds{};
  if (SDL_GetDisplayBounds(0, &bounds) != 0) throw SdlFailure("SDL cannot measure the screen");
  return {static_cast<int>(std::lround(bounds.w / FScale)),
          static_cast<int>(std::lround(bounds.h / FScale)), FScale};
}

void TSdlBackend::OpenWindow(HWND window, const TWindowRequest& request) {
  if (FWindows.contains(window)) throw std::runtime_error("the window is already open");
  SDL_Rect bounds{};
  SDL_GetDisplayBounds(0, &bounds);
  auto device = [this](int logical) { return static_cast<int>(std::lround(logical * FScale)); };
  SDL_Window* native = SDL_CreateWindow(
      request.TitleUtf8.c_str(), bounds.x + device(request.Left), bounds.y + device(request.Top),
      std::max(1, device(request.Width)), std::max(1, device(request.Height)),
      SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
  if (native == nullptr) throw SdlFailure("SDL cannot create a window");
  TWindowState& state = FWindows[window];
  state.Native = native;
  FByNativeId[SDL_GetWindowID(native)] = window;
  FOpenOrder.push_back(window);
  SDL_StartTextInput();
}

void TSdlBackend::CloseWindow(HWND window) {
  auto found = FWindows.find(window);
  if (found == FWindows.end()) return;
  FByNativeId.erase(SDL_GetWindowID(found->second.Native));
  SDL_DestroyWindow(found->second.Native);
  FWindows.erase(found);
  std::erase(FOpenOrder, window);
  std::erase_if(FPending, [window](const TInputEvent& e) { return e.Window == window; });
  FTouch.ForgetWindow(window);
  // Takes the X server's answers (unmap, focus moving on) now, so the window is off the screen
  // while whatever follows is being prepared rather than at the next wait.
  SDL_PumpEvents();
}

void TSdlBackend::SetTitle(HWND window, std::string_view titleUtf8) {
  if (TWindowState* state = Find(window)) SDL_SetWindowTitle(state->Native, std::string(titleUtf8).c_str());
}

TSdlBackend::TWindowState* TSdlBackend::Find(HWND window) {
  auto found = FWindows.find(window);
  return found == FWindows.end() ? nullptr : &found->second;
}

HWND TSdlBackend::WindowOf(std::uint32_t nativeId) const {
  auto found = FByNativeId.find(nativeId);
  return found == FByNativeId.end() ? NullWindow : found->second;
}

std::uint32_t TSdlBackend::NativeWindowId(HWND window) const {
  auto found = FWindows.find(window);
  return found == FWindows.end() ? 0 : SDL_GetWindowID(found->second.Native);
}

void TSdlBackend::BlitToSurface(SDL_Surface* surface, const TImageView& image, const TRect& rect) {
  if (IsXrgbWordLayout(surface->format->format)) {
    // Our frames are opaque, so cairo's premultiplied words are already the surface's words.
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
      throw SdlFailure("SDL cannot lock the window surface");
    const std::size_t rowBytes = static_cast<std::size_t>(rect.Width()) * 4;
    auto* target = static_cast<std::uint8_t*>(surface->pixels);
    for (int y = rect.Top; y < rect.Bottom; ++y)
      std::memcpy(target + static_cast<std::size_t>(y) * surface->pitch + rect.Left * 4,
                  image.Data + static_cast<std::size_t>(y) * image.Stride + rect.Left * 4, rowBytes);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return;
  }
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.Data), image.Width,
                                                           image.Height, 32, image.Stride, SDL_PIXELFORMAT_ARGB8888);
  if (source == nullptr) throw SdlFailure("SDL cannot wrap the frame");
  SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
  SDL_Rect from{rect.Left, rect.Top, rect.Width(), rect.Height()};
  SDL_Rect to = from;
  const int result = SDL_BlitSurface(source, &from, surface, &to);
  SDL_FreeSurface(source);
  if (result != 0) throw SdlFailure("SDL cannot convert the frame for the window");
}

SDL_Surface* TSdlBackend::FillWhole(TWindowState& state, const TImageView& image) {
  SDL_Surface* surface = WindowSurface(state.Native);
  const TRect whole = Clip({0, 0, image.Width, image.Height}, surface->w, surface->h);
  if (!whole.IsEmpty()) BlitToSurface(surface, image, whole);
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
  if (dirty.empty()) return;
  TWindowState* state = Find(window);
  if (state == nullptr || image.Data == nullptr || image.Width <= 0 || image.Height <= 0) return;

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
    const TRect clipped = Clip(Clip(rect, image.Width, image.Height), surface->w, surface->h);
    if (clipped.IsEmpty()) continue;
    BlitToSurface(surface, image, clipped);
    upload.push_back({clipped.Left, clipped.Top, clipped.Width(), clipped.Height()});
  }
  if (upload.empty()) return;
  if (SDL_UpdateWindowSurfaceRects(state->Native, upload.data(), static_cast<int>(upload.size())) != 0)
    UploadWhole(*state, image);
}

void TSdlBackend::ToLogical(const TWindowState& state, int windowX, int windowY, int& x,
                            int& y) const {
  // Window coordinates are points where the platform separates them from pixels.
  int pointsW = 0, pointsH = 0, pixelsW = 0, pixelsH = 0;
  SDL_GetWindowSize(state.Native, &pointsW, &pointsH);
  SDL_GetWindowSizeInPixels(state.Native, &pixelsW, &pixelsH);
  const double ratioX = pointsW > 0 && pixelsW > 0 ? static_cast<double>(pixelsW) / pointsW : 1.0;
  const double ratioY = pointsH > 0 && pixelsH > 0 ? static_cast<double>(pixelsH) / pointsH : 1.0;
  x = static_cast<int>(std::floor(windowX * ratioX / FScale));
  y = static_cast<int>(std::floor(windowY * ratioY / FScale));
}

void TSdlBackend::Queue(TInputEvent::TKind kind, HWND window, int x, int y) {
  FPending.push_back({.Kind = kind, .Window = window, .X = x, .Y = y});
}

void TSdlBackend::Translate(const SDL_Event& sdlEvent) {
  using TKind = TInputEvent::TKind;
  switch (sdlEvent.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const HWND window = WindowOf(sdlEvent.key.windowID);
      const std::uint16_t key = VirtualKey(sdlEvent.key.keysym);
      if (window == NullWindow || key == 0) return;
      TInputEvent event;
      event.Kind = sdlEvent.type == SDL_KEYDOWN ? TKind::KeyDown : TKind::KeyUp;
      event.Window = window;
      event.Key = key;
      event.Repeat = sdlEvent.key.repeat != 0;
      FPending.push_back(event);
      return;
    }
    case SDL_TEXTINPUT: {
      const HWND window = WindowOf(sdlEvent.text.windowID);
      if (window == NullWindow) return;
      for (const char byte : Utf8ToAnsi(sdlEvent.text.text, TUnmappable::Drop).Ansi)
        FPending.push_back({.Kind = TKind::Char, .Window = window, .Char = static_cast<std::uint8_t>(byte)});
      return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (sdlEvent.button.which == SDL_TOUCH_MOUSEID || sdlEvent.button.button != SDL_BUTTON_LEFT)
        return;
      const HWND window = WindowOf(sdlEvent.button.windowID);
      const TWindowState* state = Find(window);
      if (state == nullptr) return;
      int x = 0, y = 0;
      ToLogical(*state, sdlEvent.button.x, sdlEvent.button.y, x, y);
      Queue(sdlEvent.type == SDL_MOUSEBUTTONDOWN ? TKind::PointerDown : TKind::PointerUp, window, x, y);
      return;
    }
    case SDL_MOUSEMOTION: {
      if (sdlEvent.motion.which == SDL_TOUCH_MOUSEID || (sdlEvent.motion.state & SDL_BUTTON_LMASK) == 0)
        return;
      const HWND window = WindowOf(sdlEvent.motion.windowID);
      const TWindowState* state = Find(window);
      if (state == nullptr) return;
      int x = 0, y = 0;
      ToLogical(*state, sdlEvent.motion.x, sdlEvent.motion.y, x, y);
      Queue(TKind::PointerMove, window, x, y);
      return;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
      const SDL_TouchFingerEvent& finger = sdlEvent.tfinger;
      const TSingleTouch::TId id{finger.touchId, finger.fingerId};
      if (sdlEvent.type != SDL_FINGERDOWN && !FTouch.IsActive(id)) return;
      const HWND window = sdlEvent.type != SDL_FINGERDOWN ? FTouch.Window()
                          : finger.windowID != 0          ? WindowOf(finger.windowID)
                          : FOpenOrder.empty()            ? NullWindow
                                                          : FOpenOrder.back();
      const TWindowState* state = Find(window);
      if (state == nullptr) return;
      int pixelsW = 0, pixelsH = 0;
      SDL_GetWindowSizeInPixels(state->Native, &pixelsW, &pixelsH);
      const int x = static_cast<int>(std::floor(finger.x * pixelsW / FScale));
      const int y = static_cast<int>(std::floor(finger.y * pixelsH / FScale));
      if (sdlEvent.type == SDL_FINGERDOWN)
        FTouch.Begin(id, window, x, y, FPending);
      else if (sdlEvent.type == SDL_FINGERMOTION)
        FTouch.Move(id, x, y, FPending);
      else
        FTouch.End(id, x, y, FPending);
      return;
    }
    case SDL_WINDOWEVENT: {
      const HWND window = WindowOf(sdlEvent.window.windowID);
      TWindowState* state = Find(window);
      if (state == nullptr) return;
      switch (sdlEvent.window.event) {
        case SDL_WINDOWEVENT_CLOSE: Queue(TKind::Close, window, 0, 0); return;
        case SDL_WINDOWEVENT_SIZE_CHANGED: state->SurfaceStale = true; return;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          FTouch.Forget();
          Queue(TKind::Cancel, window, 0, 0);
          return;
        case SDL_WINDOWEVENT_EXPOSED:
          // The surface still holds the frame unless SDL re-created it; then the window
          // itself must paint again.
          if (!state->Shown) return;
          if (!state->SurfaceStale && WindowSurface(state->Native) == state->Surface &&
              SDL_UpdateWindowSurface(state->Native) == 0)
            return;
          state->SurfaceStale = true;
          Queue(TKind::Expose, window, 0, 0);
          return;
        default: return;
      }
    }
    case SDL_QUIT:
      if (!FOpenOrder.empty()) Queue(TKind::Close, FOpenOrder.back(), 0, 0);
      return;
    default: return;
  }
}

bool TSdlBackend::WaitInput(TInputEvent& event, int timeoutMs) {
  const Uint64 start = SDL_GetTicks64();
  for (;;) {
    if (!FPending.empty()) {
      event = FPending.front();
      FPending.pop_front();
      return true;
    }
    SDL_Event sdlEvent;
    if (timeoutMs < 0) {
      if (SDL_WaitEvent(&sdlEvent) == 0) throw SdlFailure("SDL cannot wait for input");
    } else {
      const Uint64 elapsed = SDL_GetTicks64() - start;
      const int remaining = elapsed >= static_cast<Uint64>(timeoutMs)
                                ? 0
                                : timeoutMs - static_cast<int>(elapsed);
      // Once the time is up, what is already queued is still taken, but nothing is awaited.
      const int got = remaining == 0 ? SDL_PollEvent(&sdlEvent)
                                     : SDL_WaitEventTimeout(&sdlEvent, remaining);
      if (got == 0) return false;
    }
    Translate(sdlEvent);
  }
}

void TSdlBackend::SetCursor(TCursorShape shape) {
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
