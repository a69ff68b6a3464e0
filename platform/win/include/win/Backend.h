// The one interface between the window system and a display technology. A backend presents
// images and hands back input; it knows nothing of components or messages.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <poll.h>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "win/WinTypes.h"

namespace Win {

// A frame in device pixels: cairo's ARGB32 layout (premultiplied, native-endian 32-bit words).
// Frames are opaque.
struct TImageView {
  const std::uint8_t* Data = nullptr;
  int Width = 0;
  int Height = 0;
  int Stride = 0;  // bytes per row
};

enum class TCursorShape { Arrow, Wait };

// Input as a backend reports it. Coordinates are in the window's logical (96-dpi) client
// pixels, already divided by the scale factor.
struct TInputEvent {
  enum class TKind {
    None,
    PointerDown,  // primary button or a touch begins at (X, Y)
    PointerUp,    // ... ends at (X, Y)
    PointerMove,
    KeyDown,      // Key: virtual-key code; Repeat set for auto-repeat
    KeyUp,
    Char,         // Char: one Windows-1252 byte of typed text (control keys such as Return
                  // and Backspace come as KeyDown only)
    Close,        // the window system asks the window to close
    Expose,       // what the window showed is lost: it must present a whole frame again
    Cancel,       // the window lost the pointer (focus went elsewhere): a held press ends
                  // without a click
  };
  TKind Kind = TKind::None;
  HWND Window = NullWindow;
  int X = 0;
  int Y = 0;
  std::uint16_t Key = 0;
  std::uint8_t Char = 0;
  bool Repeat = false;
};

struct TWindowRequest {
  // From the screen's top left corner, in logical pixels of the window's scale (device pixels
  // divided by Scale, or by the display's own where Scale is 0).
  int Left = 0;
  int Top = 0;
  int Width = 0;  // logical client size
  int Height = 0;
  std::string TitleUtf8;
  // What window managers know the window by: X's WM_CLASS is (InstanceName, ClassName), Wayland's
  // app_id ClassName. Empty: ApplicationName() and WindowClass() ("edita").
  std::string InstanceName{};
  std::string ClassName{};
  // No frame, title bar or border of the window manager's around it, as the window's owner
  // decides; a request that does not say gets none.
  bool Borderless = true;
  // Device pixels per logical pixel for this window, as the window's owner chose it
  // (PlaceWindow: EDITA_SCALE's, or what fits the monitor); 0: the display's own
  // (TDisplayFacts::Scale). A backend sizes the window and divides its input by it.
  double Scale = 0;
  // The host's window this one is modal to and stacked with: an X window id as text (x11, sdl on
  // X), a handle exported through xdg-foreign (wayland); empty: none.
  std::string Parent{};
};

// What a backend knows of the monitor a window opens on, and nothing decided from it: the scale
// the window takes and the screen's logical size are the window system's (win/Screen.h).
struct TDisplayFacts {
  int DeviceWidth = 0;  // the monitor's size in device pixels
  int DeviceHeight = 0;
  double Scale = 1.0;  // the display's own device pixels per logical pixel (Xft.dpi, the
                       // monitor's resolution, the compositor's scale)
};

// Where a frame sits in a native window the window manager made larger than asked (a kiosk
// window manager filling the screen): centred, the rest a plain dark colour; input minus the
// offset. A window no larger than its frame shows it at 0,0.
struct TFramePlacement {
  int X = 0;  // device pixels from the window's left
  int Y = 0;
};
TFramePlacement CentreFrame(int windowWidth, int windowHeight, int frameWidth, int frameHeight);
// The colour around a centred frame, as a frame pixel (ARGB32).
inline constexpr std::uint32_t kSurroundPixel = 0xFF202020;

class TBackend {
 public:
  virtual ~TBackend() = default;

  virtual std::string_view Name() const = 0;
  // The monitor windows open on, as the display reports it; what EDITA_SCALE asks for is applied
  // above the backends (ScreenOf).
  virtual TDisplayFacts Screen() = 0;

  // Creates the native window hidden; it is shown by its first Present, so it never appears
  // blank.
  virtual void OpenWindow(HWND window, const TWindowRequest& request) = 0;
  virtual void CloseWindow(HWND window) = 0;
  virtual void SetTitle(HWND window, std::string_view titleUtf8) = 0;

  // Presents the whole image; only the dirty rectangles (device pixels) changed since the last
  // Present of this window, so a backend may upload just those.
  virtual void Present(HWND window, const TImageView& image, std::span<const TRect> dirty) = 0;

  // Waits for the next input event. timeoutMs < 0 waits without limit. Also wakes when one of
  // `watched` (descriptors the pump serves beside the display, each with the events wanted) is
  // ready: their revents are set as poll sets them, whatever ended the wait. Returns false when
  // the time ran out or a watched descriptor became ready with no input.
  virtual bool WaitInput(TInputEvent& event, int timeoutMs, std::span<pollfd> watched) = 0;
  // The same with nothing watched beside the display.
  bool WaitInput(TInputEvent& event, int timeoutMs) { return WaitInput(event, timeoutMs, {}); }

  virtual void SetCursor(TCursorShape shape) = 0;

  // Milliseconds on the clock timers run by: a monotonic clock, or a backend's own (the
  // headless backend's virtual time). Only differences mean anything.
  virtual std::int64_t NowMs();

  // Memory the backend shows the window's frames from, for frames of this size and layout
  // (TImageView's), so the window can paint straight into it and Present copies nothing:
  // stride is set to its bytes per row. It is the window's until the window closes or asks
  // again with another size; holding it past that is safe, but nothing painted there is seen.
  // nullptr where the backend has none: the window then paints into memory of its own.
  virtual std::shared_ptr<std::uint8_t> FrameBuffer(HWND window, int width, int height, int& stride) {
    return nullptr;
  }

  // True once the backend has reported that its display has gone (EDisplayLost).
  virtual bool DisplayLost() const { return false; }

  // Where the shown window's frame is on the screen now, in device pixels from the screen's top
  // left corner, wherever a window manager or another client has put it; nothing where the
  // backend cannot tell (the window not shown, a display that does not say).
  virtual std::optional<TPoint> WindowOrigin(HWND window) { return std::nullopt; }
};

// A backend the window system can create, as the table of Backends() lists it.
struct TBackendInfo {
  std::string_view Name;  // as CreateBackend, EDITA_BACKEND and a host's options name it
  // One line: when it is the one chosen by default, as a help text goes on after its name
  // ("when DISPLAY is set").
  std::string_view Description;
  // False for the backend that needs no display: the one to fall back on.
  bool ShowsWindows = true;
  // Whether a display it can use is named here (the environment only; nothing is opened).
  bool (*CanRun)() = nullptr;
  // Throws std::runtime_error naming the cause when it cannot start.
  std::unique_ptr<TBackend> (*Create)() = nullptr;
};

// Every backend: "headless", "wayland" (libwayland-client; a module loaded on demand), "x11"
// (Xlib), "sdl" (SDL2: X11, Wayland, KMSDRM; a module loaded on demand).
std::span<const TBackendInfo> Backends();
// The backend of that name, or nullptr.
const TBackendInfo* FindBackend(std::string_view name);
// The backends' names as a sentence lists them ("headless, x11 or sdl"), each between quotes.
std::string BackendNameList(std::string_view quote = {});

// A backend that exists but cannot start here (no display, a module missing, a setting of the
// environment it cannot use): the message names the cause and, for a display that cannot be
// used, the backend to use instead.
class EBackendUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The display a backend showed its windows on has gone (its server ended, the connection
// broke); the message names the display. Its windows went with it: the backend lets go of them
// without touching the display, and every call that needs the display reports this again at
// once. CurrentBackend replaces such a backend, at its next use, by a new one of the same name
// where that one can start (a display is back).
class EDisplayLost : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A dialog is open on the display already, shown by another process (x11: the owner of the
// display's _EDITA_DIALOG_S<screen> selection; wayland: the holder of the compositor's abstract
// socket): a second is refused before it is shown, not put beside the first. The message names
// the display.
class EDisplayBusy : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// The process-wide backend. SetBackend replaces it (tests, the host's --backend option);
// CurrentBackend creates the one EDITA_BACKEND names on first use, else the default, and
// replaces one whose display has gone by a new one of the same name when that can start (else
// it keeps the lost one, whose calls report the loss).
void SetBackend(std::unique_ptr<TBackend> backend);
// SetBackend that hands back the backend it replaces (null for none), for a caller that puts it
// back afterwards.
std::unique_ptr<TBackend> ExchangeBackend(std::unique_ptr<TBackend> backend);
TBackend& CurrentBackend();
bool HasBackend();

// Creates a backend by name. Throws EBackendUnavailable when it cannot start, and
// std::runtime_error for a name no backend has.
std::unique_ptr<TBackend> CreateBackend(std::string_view name);
// True where a window can appear: a backend that shows windows can run.
bool DisplayReachable();
// The first backend that shows windows and can run here, else the one that needs no display:
// "wayland" where WAYLAND_DISPLAY names a compositor (also with DISPLAY set), "x11" where DISPLAY
// names an X display, "sdl" for a bare DRM device, else "headless".
std::string_view DefaultBackendName();
// Creates the backend DefaultBackendName names, as CreateBackend does; where that is wayland and
// WAYLAND_DISPLAY names no compositor that answers while DISPLAY names an X display, the x11
// backend instead, after one diagnostic saying why (toolkits fall back the same way).
std::unique_ptr<TBackend> CreateDefaultBackend();
// The backend EDITA_BACKEND names, as it is written ("" when it is unset or empty).
std::string_view BackendNameFromEnvironment();
// The scale factor EDITA_SCALE asks for; nothing when it is unset or empty. Throws
// EBackendUnavailable naming EDITA_SCALE and its value when that is not a number greater than 0
// and at most 8: CreateBackend starts no backend with it.
std::optional<double> ScaleFromEnvironment();
// The same for a value of EDITA_SCALE (null: unset).
std::optional<double> ScaleFromSetting(const char* value);

}  // namespace Win
