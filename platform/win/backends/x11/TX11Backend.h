// The backend for an X display, straight on Xlib: frames go to the server through shared
// memory where it can be had, input comes back as the window system's messages. It needs
// nothing the drawing libraries do not already bring, so a dialog on X opens with no toolkit
// and no audio, D-Bus or Wayland libraries in the process.
//
// Implemented:
//  - windows placed where asked on the primary monitor (RandR), of one fixed size, hidden
//    until their first frame; borderless (Motif hints) when the request says so; WM_CLASS,
//    UTF-8 and Latin-1 titles, WM_DELETE_WINDOW and _NET_WM_PING for the window manager; a
//    dialog (_NET_WM_WINDOW_TYPE_DIALOG) of minimum = maximum size, above other windows
//    (_NET_WM_STATE_ABOVE) while it is open, and brought back to the front when a window
//    covers it whole (a full-screen application tapped behind it, which some window managers
//    raise above every other layer while it has the focus); with no window manager, raised
//    when any part of it is covered or it is pressed, a few times a second at most
//    (TRaiseLimiter), keeping the keyboard while it stops raising
//  - a window another client destroys (xdotool windowclose) is a close request, and nothing
//    more is sent to it
//  - a window the window manager makes larger than asked shows its frame centred, the rest
//    in kSurroundPixel; input follows the frame
//  - frames through a shared-memory segment the window paints into directly (FrameBuffer),
//    over the connection otherwise; only the dirty rectangles are sent; on a true-colour
//    visual of another layout (RGB565, 15 to 32 bits) the dirty rectangles are converted as
//    they are presented
//  - exposures answered from the shared frame, without repainting the window
//  - the display's own scale from Xft.dpi, else the monitor's physical size; a window's own
//    scale where its request gives one (EDITA_SCALE's or what fits: PlaceWindow)
//  - the server going away: the calls report EDisplayLost, nothing more is sent, and neither
//    Xlib's exit() nor SIGPIPE reaches the process
//  - keys as virtual keys and Windows-1252 text (common/Keysyms), dead accents, auto-repeat;
//    a key already held when the window gets the keyboard is not the window's: its repeats
//    and its release are dropped
//  - the primary button; XInput 2.2 touch on touch screens, one finger at a time
//  - the keyboard taken with no window manager; focus loss ends a held press
//  - the wait cursor (the arrow is the desktop's own)
//  - where a shown window's frame is on the screen (WindowOrigin: XTranslateCoordinates to the
//    root), wherever the window manager or another client moved it
// Missing:
//  - resizing, minimising, maximising: windows are of the size the form asks
//  - input methods (XIM): text comes from the keyboard layout and dead keys alone
//  - the secondary buttons and the wheel; touchpads move the pointer only
//  - pseudo-colour and grey-scale visuals; monitors other than the primary
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backends/common/Keysyms.h"
#include "backends/common/THeldKeys.h"
#include "backends/common/TInputQueue.h"
#include "backends/common/TNativeWindows.h"
#include "backends/common/TRaiseLimiter.h"
#include "backends/common/TSingleTouch.h"
#include "backends/x11/X11Pixels.h"
#include "win/Backend.h"

struct _XDisplay;
union _XEvent;

namespace Win {

struct TX11Options {
  // Frames through a shared-memory segment where the server offers it; false sends them over
  // the connection, as to a server on another machine.
  bool SharedMemory = true;
};

class TX11Backend final : public TBackend {
 public:
  // Throws std::runtime_error naming the display when it cannot be opened or used.
  explicit TX11Backend(TX11Options options = {});
  ~TX11Backend() override;
  TX11Backend(const TX11Backend&) = delete;
  TX11Backend& operator=(const TX11Backend&) = delete;

  std::string_view Name() const override { return "x11"; }
  TDisplayFacts Screen() override;
  void OpenWindow(HWND window, const TWindowRequest& request) override;
  void CloseWindow(HWND window) override;
  void SetTitle(HWND window, std::string_view titleUtf8) override;
  void Present(HWND window, const TImageView& image, std::span<const TRect> dirty) override;
  bool WaitInput(TInputEvent& event, int timeoutMs, std::span<pollfd> watched) override;
  using TBackend::WaitInput;
  void SetCursor(TCursorShape shape) override;
  std::shared_ptr<std::uint8_t> FrameBuffer(HWND window, int width, int height, int& stride) override;

  bool DisplayLost() const override { return FLost; }
  std::optional<TPoint> WindowOrigin(HWND window) override;

  // The X window behind a window (0 when it is not open), whether frames travel through
  // shared memory, and whether they are converted to the visual's pixels; for tests.
  unsigned long NativeWindow(HWND window) const;
  bool UsesSharedMemory() const { return FShmAvailable; }
  bool ConvertsPixels() const { return FConverter != nullptr; }
  // How many times the windows have raised themselves, for tests.
  int Raises() const { return FRaises; }

 private:
  struct TFrameStore;  // the window's shared-memory image, when it has one (X11Frames.cpp)
  struct TWindowState {
    unsigned long Native = 0;
    std::shared_ptr<TFrameStore> Store;
    int FrameWidth = 0;
    int FrameHeight = 0;
    double Scale = 1.0;  // the window's own
    // The window's size as the window manager made it, and where the frame sits in it.
    int Width = 0;
    int Height = 0;
    int OffsetX = 0;
    int OffsetY = 0;
    bool Placed = false;  // the surround and the frame are where they belong
    bool Shown = false;
    // Requests after this serial were made once the whole frame was on the window: an
    // exposure the server reported before that needs nothing.
    unsigned long ShownSerial = 0;
    bool Focused = false;
    int Visibility = 0;      // VisibilityUnobscured, ...PartiallyObscured or ...FullyObscured
    bool Destroyed = false;  // by another client: nothing is sent to it any more
    // Over the host's window the dialog is modal to, an input-only child of it that takes the
    // pointer's presses, so none reaches the host while the dialog is open; 0 for none.
    unsigned long Shield = 0;
  };
  struct TMonitor {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    int WidthMm = 0;
  };

  // Connection and windows (TX11Backend.cpp).
  void ChooseVisual();
  // The server has gone: true once found, after which the windows are let go of without a
  // request. CheckConnection throws EDisplayLost then.
  bool ConnectionLost();
  void CheckConnection();
  [[noreturn]] void ReportLost();
  void QueryExtensions(const TX11Options& options);
  TMonitor PrimaryMonitor();
  unsigned long CreateNativeWindow(int x, int y, int width, int height);
  unsigned long ShieldParent(unsigned long parent);
  bool CheckDialogFree();
  void ClaimDialog(unsigned long native);
  std::string DialogOpenMessage(unsigned long holder) const;
  void DescribeToWindowManager(unsigned long native, const TWindowRequest& request,
                               unsigned long parent, int x, int y, int width, int height);
  void Focus(TWindowState& state);
  // A window manager runs on the screen (EWMH's check window), or has reparented the window.
  bool WindowManagerRunning(const TWindowState& state);
  // Brings the window to the front if the limiter allows; false when it does not.
  bool Raise(HWND window, TWindowState& state, bool managed);
  // Raises a window that is shown and covered where that is the rule: any part covered with
  // no window manager, the whole of it under one.
  void KeepInFront(HWND window, TWindowState& state);

  // Frames (X11Frames.cpp).
  void Upload(TWindowState& state, const TImageView& image, const TRect& rect);
  void UploadStored(TWindowState& state, const TRect& rect);
  // The window's size changed: where the frame sits follows. True when it moved.
  bool Resized(TWindowState& state, int width, int height);
  // Paints the part of `area` (window pixels) outside the frame in the surround colour.
  void FillSurround(TWindowState& state, const TRect& area);
  void ReleaseStore(TWindowState& state);
  bool EnsureStore(TWindowState& state, int width, int height);

  // Input (X11Input.cpp).
  void Translate(_XEvent& event);
  void TranslateKey(_XEvent& event, HWND window);
  void TranslatePointer(_XEvent& event, HWND window, TWindowState& state);
  void TranslateTouch(_XEvent& event);
  void TranslateExpose(_XEvent& event, HWND window, TWindowState& state);
  void TranslateFocusOut(_XEvent& event, HWND window, TWindowState& state);
  void TranslateClientMessage(_XEvent& event, HWND window);
  void TranslateConfigure(_XEvent& event, HWND window, TWindowState& state);
  void TranslateVisibility(_XEvent& event, HWND window, TWindowState& state);
  void TranslateDestroy(HWND window, TWindowState& state);
  // A raise refused while raising was paused is tried again once the pause is over.
  void RaiseWhenDue();
  // How long the next poll may wait: until the deadline (none for a timeout below 0), or the
  // end of a pause in raising with a raise due.
  int WaitTimeout(int timeoutMs, std::int64_t deadlineMs);
  // Waits for the display or a watched descriptor; true when a watched one is ready.
  bool PollDisplay(int waitMs, std::span<pollfd> watched);
  bool IsTouchScreen(int device);
  void WarmKeyboard();

  _XDisplay* FDisplay = nullptr;
  std::string FDisplayName;  // as messages name it
  bool FLost = false;
  std::string FLostMessage;  // what ended the connection, once it has
  int FScreen = 0;
  unsigned long FRoot = 0;
  void* FVisual = nullptr;  // Visual*
  int FDepth = 0;
  unsigned long FColormap = 0;
  void* FGc = nullptr;  // GC
  double FScale = 1.0;                          // the display's own
  std::unique_ptr<TPixelConverter> FConverter;  // for a visual not of the frames' layout
  unsigned long FSurroundPixel = 0;
  bool FShmAvailable = false;
  bool FKeyboardWarm = false;
  int FXiOpcode = -1;  // XInput 2.2 touch, when the server has it
  TMonitor FMonitor;
  std::vector<unsigned long> FAtoms;  // indexed by TAtom (X11Atoms.h)
  TNativeWindows<unsigned long, TWindowState> FWindows;
  TInputQueue FPending;
  std::vector<pollfd> FWaitFds;  // the display and the watched descriptors of one wait
  TSingleTouch FTouch;
  std::map<int, bool> FTouchScreens;  // by XInput device: a direct-touch screen or not
  TKeyText FKeyText;
  THeldKeys FKeys;
  TRaiseLimiter FRaiseLimiter;
  HWND FRaiseDue = NullWindow;  // a window still covered when the raises paused
  int FRaises = 0;
  TCursorShape FCursorShape = TCursorShape::Arrow;
  unsigned long FWaitCursor = 0;
};

}  // namespace Win
