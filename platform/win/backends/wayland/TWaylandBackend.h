// The backend for a Wayland compositor, straight on libwayland-client: xdg-shell toplevels,
// frames in shared memory (wl_shm), the keyboard through the compositor's own keymap
// (xkbcommon). It brings no toolkit: libwayland, xkbcommon and wayland-cursor are all. Built as
// a module of its own (libedita_wayland.so, its symbols hidden but for its entry), loaded only
// by a process that asks for it.
//
// Implemented:
//  - windows of one fixed size (the toplevel's minimum = maximum, so tiling compositors float
//    it), hidden until their first frame; app_id from the request's class name (default "edita"),
//    the parent through xdg-foreign where offered, the title; no decorations of the compositor's
//    when the request says so (xdg-decoration)
//  - a larger size given by the compositor (kiosk shells, cage): the frame painted centred in
//    it, the rest kSurroundPixel, input coordinates following
//  - frames double-buffered in shared memory; only the dirty rectangles copied and damaged
//  - scale: the request's (from PlaceWindow), else the output's (an integer buffer scale, or
//    the fractional one through wp_fractional_scale_v1 and wp_viewporter where offered)
//  - the primary button, touch one finger at a time, keys as virtual keys and Windows-1252
//    text with dead accents and auto-repeat at the compositor's rate; seats and their
//    keyboards, pointers and touch screens coming and going at any time
//  - xdg_toplevel.close as Close; focus loss (keyboard leave, the toplevel deactivated) as
//    Cancel; the wait cursor through the cursor theme (none: the compositor's own stays)
//  - the compositor going away: the wait ends with EDisplayLost naming the display, every
//    later call that needs the display throws it again, and nothing more is sent on the
//    connection
//  - the listeners libwayland calls are noexcept (TWindowListeners, TSeatListeners,
//    TWaylandOutputs, TShmBuffer): what fails in them is kept and thrown once the dispatch that
//    called them has returned
// Missing:
//  - placement: Wayland lets the compositor place windows, so the request's Left/Top go unused
//  - input methods (text-input): text comes from the keymap and dead keys alone
//  - the secondary buttons and the wheel
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "win/Backend.h"
#include "backends/common/TInputQueue.h"
#include "backends/common/TNativeWindows.h"
#include "backends/common/TSingleTouch.h"
#include "backends/wayland/TKeyRepeat.h"
#include "backends/wayland/TWaylandOutputs.h"
#include "backends/wayland/TXkbKeyboard.h"
#include "backends/wayland/WaylandLayout.h"

struct wl_array;
struct wl_display;
struct wl_registry;
struct wl_compositor;
struct wl_shm;
struct wl_seat;
struct wl_output;
struct wl_surface;
struct wl_pointer;
struct wl_keyboard;
struct wl_touch;
struct wl_cursor_theme;
struct xdg_wm_base;
struct xdg_surface;
struct xdg_toplevel;
struct zxdg_decoration_manager_v1;
struct zxdg_toplevel_decoration_v1;
struct zxdg_importer_v2;
struct zxdg_imported_v2;
struct wp_viewporter;
struct wp_viewport;
struct wp_fractional_scale_manager_v1;
struct wp_fractional_scale_v1;

namespace Win {

struct TShmBuffer;

class TWaylandBackend final : public TBackend {
 public:
  // Throws std::runtime_error naming the display when it cannot be reached or lacks what a
  // window needs (wl_compositor, wl_shm, xdg_wm_base).
  TWaylandBackend();
  ~TWaylandBackend() override;
  TWaylandBackend(const TWaylandBackend&) = delete;
  TWaylandBackend& operator=(const TWaylandBackend&) = delete;

  std::string_view Name() const override { return "wayland"; }
  TDisplayFacts Screen() override;
  void OpenWindow(HWND window, const TWindowRequest& request) override;
  void CloseWindow(HWND window) override;
  void SetTitle(HWND window, std::string_view titleUtf8) override;
  void Present(HWND window, const TImageView& image, std::span<const TRect> dirty) override;
  bool WaitInput(TInputEvent& event, int timeoutMs, std::span<pollfd> watched) override;
  using TBackend::WaitInput;
  void SetCursor(TCursorShape shape) override;
  bool DisplayLost() const override { return !FLostMessage.empty(); }

  // For tests: the layout of the window's last frame (empty before its first), and whether
  // the compositor offers fractional scales.
  std::optional<TSurfaceLayout> Layout(HWND window) const;
  bool OffersFractionalScale() const { return FFractional != nullptr && FViewporter != nullptr; }

 private:
  // The listeners' trampolines (TWindowListeners.cpp, TSeatListeners.cpp) call the handlers
  // below.
  friend struct TWindowListeners;
  friend struct TSeatListeners;

  // A seat and the devices it has now; each may come and go with the capabilities.
  struct TSeat {
    TWaylandBackend* Backend = nullptr;
    std::uint32_t Name = 0;  // the global's
    wl_seat* Proxy = nullptr;
    wl_pointer* Pointer = nullptr;
    wl_keyboard* Keyboard = nullptr;
    wl_touch* Touch = nullptr;
    TXkbKeyboard Xkb;
    HWND PointerWindow = NullWindow;
    double PointerX = 0;  // surface-local, compositor units
    double PointerY = 0;
    std::uint32_t PointerSerial = 0;  // of the pointer's entering, for its cursor
    bool ButtonDown = false;
    HWND KeyboardWindow = NullWindow;
    std::vector<std::uint32_t> HeldKeys;  // evdev codes pressed and not yet released
    struct TTouchPoint {
      HWND Window = NullWindow;  // the one it began in
      int X = 0;                 // its last logical point
      int Y = 0;
    };
    std::map<std::int32_t, TTouchPoint> Touches;
  };
  // What a native object's events carry: the window by its handle, so that an event for a
  // window closed meanwhile finds nothing.
  struct TWindowLink {
    TWaylandBackend* Backend = nullptr;
    HWND Window = NullWindow;
  };
  struct TWindowState {
    std::unique_ptr<TWindowLink> Link;
    wl_surface* Surface = nullptr;
    xdg_surface* XdgSurface = nullptr;
    xdg_toplevel* Toplevel = nullptr;
    zxdg_toplevel_decoration_v1* Decoration = nullptr;
    zxdg_imported_v2* Parent = nullptr;  // the host's window, imported through xdg-foreign
    wp_viewport* Viewport = nullptr;
    wp_fractional_scale_v1* Fractional = nullptr;
    double Scale = 1.0;           // device pixels per logical pixel of the window's own frames
    double PreferredScale = 0;    // the compositor's fractional scale for it (0: not told)
    int ConfiguredWidth = 0;      // the compositor's size for it, in its units (0: ours)
    int ConfiguredHeight = 0;
    int PendingWidth = 0;         // of the configure under way
    int PendingHeight = 0;
    bool PendingActivated = false;
    std::uint32_t AckSerial = 0;  // a configure still to acknowledge
    bool Configured = false;
    bool Shown = false;
    bool Activated = false;
    bool Committing = false;                // a frame is on its way (it takes any configure)
    std::optional<TSurfaceLayout> Current;  // what the last commit showed
    double CommittedScale = 0;              // the output scale it was laid out for
    int FrameWidth = 0;                     // of the last frame, device pixels
    int FrameHeight = 0;
    std::vector<std::unique_ptr<TShmBuffer>> Buffers;
    std::vector<wl_output*> Outputs;  // the outputs it is on
    // Made and destroyed where TShmBuffer is complete (WaylandFrames.cpp).
    TWindowState();
    ~TWindowState();
    TWindowState(TWindowState&&) noexcept;
    TWindowState& operator=(TWindowState&&) noexcept;
  };

  // What a listener does, kept from throwing into libwayland's C frames: the first failure is
  // thrown by RethrowFailure once the dispatch has returned.
  template <typename TCall>
  void Guarded(TCall&& call) noexcept {
    try {
      call();
    } catch (...) {
      if (!FFailure) FFailure = std::current_exception();
    }
  }
  void RethrowFailure();

  // Connection and globals (TWaylandBackend.cpp).
  void Connect();
  // One dialog a compositor: while a window of ours is open, this process holds an abstract
  // socket named after the compositor's socket, which the kernel frees with the process
  // however it ends. A second process's is refused (EDisplayBusy).
  void ClaimDisplay();
  void ReleaseDisplay();
  std::string ClaimKey() const;
  void Release();
  void ReleaseGlobals();
  void Global(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version);
  void GlobalRemove(std::uint32_t name);
  void Roundtrip();
  void Dispatch();
  [[noreturn]] void Lost();
  void ThrowIfLost() const;
  void Flush();
  const TWaylandOutputs::TOutput* ScreenOutput();
  double OutputScale(const TWindowState* state);

  // Windows (TWaylandBackend.cpp) and their listeners' handlers.
  void MakeSurface(TWindowState& state);
  void MakeToplevel(TWindowState& state, const TWindowRequest& request);
  void SurfaceEnter(HWND window, wl_output* output);
  void SurfaceLeave(HWND window, wl_output* output);
  void PreferScale(HWND window, std::uint32_t scale120);
  void ToplevelConfigure(HWND window, int width, int height, const wl_array& states);
  void ToplevelClose(HWND window);
  void Configure(HWND window, std::uint32_t serial);
  void RescaleIfMoved(HWND window);
  void DestroyWindow(TWindowState& state);

  // Frames (WaylandFrames.cpp).
  bool AwaitFirstConfigure(HWND window);
  void PrepareSpare(TWindowState& state, const TImageView& image);
  TSurfaceLayout LayoutFor(const TWindowState& state, const TImageView& image);
  TShmBuffer* TargetFor(TWindowState& state, const TImageView& image, TSurfaceLayout& layout);
  void Commit(TWindowState& state, const TImageView& image, std::span<const TRect> dirty);
  void Damage(TWindowState& state, const TImageView& image, const TSurfaceLayout& layout, bool whole,
              std::span<const TRect> dirty);
  void Relay(TWindowState& state, const TSurfaceLayout& layout);
  TShmBuffer* FreeBuffer(TWindowState& state, const TSurfaceLayout& layout);

  // Input (WaylandInput.cpp) and its listeners' handlers.
  void AddSeat(std::uint32_t name, std::uint32_t version);
  void RemoveSeat(std::uint32_t name);
  void SeatCapabilities(TSeat& seat, std::uint32_t capabilities);
  void UpdatePointer(TSeat& seat, bool present);
  void UpdateKeyboard(TSeat& seat, bool present);
  void UpdateTouch(TSeat& seat, bool present);
  void ReleaseSeat(TSeat& seat);
  void ForgetWindow(TSeat& seat, HWND window);
  void PointerEnter(TSeat& seat, std::uint32_t serial, wl_surface* surface, double x, double y);
  void PointerMotion(TSeat& seat, double x, double y);
  void PointerButton(TSeat& seat, std::uint32_t button, bool pressed);
  void KeyboardKeymap(TSeat& seat, std::uint32_t format, int fd, std::uint32_t size);
  void KeyboardEnter(TSeat& seat, wl_surface* surface);
  void KeyboardLeave(TSeat& seat);
  void KeyPressed(TSeat& seat, std::uint32_t key, bool press);
  void ReleaseHeldKeys(TSeat& seat);
  void TouchDown(TSeat& seat, wl_surface* surface, std::int32_t id, double x, double y);
  void TouchUp(TSeat& seat, std::int32_t id);
  void TouchMotion(TSeat& seat, std::int32_t id, double x, double y);
  void CancelTouches(TSeat& seat);
  bool ToLogical(HWND window, double surfaceX, double surfaceY, int& x, int& y);
  void RepeatDue();
  void FocusLost(HWND window);
  void ApplyCursor(TSeat& seat);
  bool LoadCursorTheme(int scale);
  int PollTimeout(int timeoutMs, std::chrono::steady_clock::time_point deadline) const;
  bool WaitOnce(int wait, std::span<pollfd> watched);

  wl_display* FDisplay = nullptr;
  std::string FDisplayName;
  int FClaimingWindows = 0;  // this backend's windows counted in the process's claim
  std::string FLostMessage;  // set once the connection is gone
  std::exception_ptr FFailure;  // of a listener, still to throw
  wl_registry* FRegistry = nullptr;
  wl_compositor* FCompositor = nullptr;
  std::uint32_t FCompositorVersion = 0;
  wl_shm* FShm = nullptr;
  xdg_wm_base* FWmBase = nullptr;
  zxdg_decoration_manager_v1* FDecorations = nullptr;
  zxdg_importer_v2* FImporter = nullptr;  // xdg-foreign, where the compositor offers it
  bool FParentNoted = false;
  wp_viewporter* FViewporter = nullptr;
  wp_fractional_scale_manager_v1* FFractional = nullptr;
  TWaylandOutputs FOutputs;
  std::vector<std::unique_ptr<TSeat>> FSeats;

  TNativeWindows<wl_surface*, TWindowState> FWindows;
  TInputQueue FPending;
  std::vector<pollfd> FWaitFds;  // the compositor and the watched descriptors of one wait
  TSingleTouch FTouch;
  TKeyRepeat FRepeat;
  TSeat* FRepeatSeat = nullptr;
  TCursorShape FCursorShape = TCursorShape::Arrow;
  wl_cursor_theme* FCursorTheme = nullptr;
  int FCursorThemeScale = 0;
  bool FCursorThemeMissing = false;
  wl_surface* FCursorSurface = nullptr;
};

}  // namespace Win
