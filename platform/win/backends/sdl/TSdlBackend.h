// The backend for a real display, through SDL2: software surfaces only, so a dialog opens
// without creating a GPU context. Built as a module of its own (libedita_sdl.so), loaded
// only by a process that asks for it.
//
// Implemented:
//  - windows on Wayland, X11 and the bare framebuffer (KMSDRM), placed where asked on the
//    first display, hidden until their first frame; borderless when the request says so
//  - frames blitted into the window surface, only the dirty rectangles updated; a surface
//    SDL re-creates (a resize) gets the whole frame
//  - exposures answered from the surface where it still holds the frame
//  - a window made larger than asked shows its frame centred, the rest in kSurroundPixel;
//    input follows the frame
//  - the display's own scale from its resolution; HiDPI windows (points and pixels); a window's
//    own scale where its request gives one (EDITA_SCALE's or what fits: PlaceWindow)
//  - on X11, the server going away: the calls report EDisplayLost, SDL is not called again
//    (its teardown would write to the dead connection), and a backend created later in the
//    process reports the same; neither Xlib's exit() nor SIGPIPE reaches the process
//  - keys as virtual keys by symbol, else by position (SdlKeys); text from SDL's text input
//    in Windows-1252, SDL's input methods and dead keys included; on X11 a key already held
//    when the window gets the keyboard is not the window's: its repeats and its release are
//    dropped, with their text
//  - on X11, a window another client destroys (xdotool windowclose) is a close request, and
//    nothing more is sent to it
//  - on X11, where a shown window is on the screen (WindowOrigin), asked of the server
//  - the left button; touch fingers, one at a time; focus loss ends a held press
//  - the arrow and the wait cursor
// Missing:
//  - the window class: SDL names windows after the executable (SDL_VIDEO_X11_WMCLASS)
//  - resizing, minimising, maximising: windows are of the size the form asks
//  - painting straight into the surface (FrameBuffer): each Present copies the dirty part
//  - the secondary buttons and the wheel; displays other than the first
//  - an X server that goes away before the first window exists (SDL's connection is learnt
//    from it) or while SDL reads its events still ends the process through Xlib or SDL; on
//    X11 an event pushed from another thread is seen within 50 ms, not at once
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "backends/common/THeldKeys.h"
#include "backends/common/TInputQueue.h"
#include "backends/common/TNativeWindows.h"
#include "backends/common/TSingleTouch.h"
#include "win/Backend.h"

struct _XDisplay;
struct SDL_Window;
struct SDL_Cursor;
struct SDL_Surface;
union SDL_Event;

namespace Win {

class TSdlBackend final : public TBackend {
 public:
  // Throws std::runtime_error when SDL's video subsystem cannot start.
  TSdlBackend();
  ~TSdlBackend() override;
  TSdlBackend(const TSdlBackend&) = delete;
  TSdlBackend& operator=(const TSdlBackend&) = delete;

  std::string_view Name() const override { return "sdl"; }
  TDisplayFacts Screen() override;
  void OpenWindow(HWND window, const TWindowRequest& request) override;
  void CloseWindow(HWND window) override;
  void SetTitle(HWND window, std::string_view titleUtf8) override;
  void Present(HWND window, const TImageView& image, std::span<const TRect> dirty) override;
  bool WaitInput(TInputEvent& event, int timeoutMs, std::span<pollfd> watched) override;
  using TBackend::WaitInput;
  void SetCursor(TCursorShape shape) override;
  bool DisplayLost() const override { return FLost; }
  std::optional<TPoint> WindowOrigin(HWND window) override;

  // SDL's id of the native window (0 when it is not open), for tests that push synthetic
  // SDL events at it.
  std::uint32_t NativeWindowId(HWND window) const;

 private:
  struct TWindowState {
    SDL_Window* Native = nullptr;
    // The window surface holds the only copy of what is shown; the size of the last frame
    // tells whether a new one matches it.
    int FrameWidth = 0;
    int FrameHeight = 0;
    // What the surface looked like when it last received a frame; anything else means SDL
    // re-created it and it holds none of our pixels.
    SDL_Surface* Surface = nullptr;
    int SurfaceWidth = 0;
    int SurfaceHeight = 0;
    bool SurfaceStale = true;
    bool Shown = false;
    double Scale = 1.0;  // the window's own
    int OffsetX = 0;     // where the frame sits in the surface, in pixels
    int OffsetY = 0;
    unsigned long XWindow = 0;  // on X11
    bool Destroyed = false;     // by another client: nothing is sent to it any more
  };

  void Translate(const SDL_Event& sdlEvent);
  void TranslateKey(const SDL_Event& sdlEvent);
  void TranslatePointer(TInputEvent::TKind kind, std::uint32_t nativeId, int windowX, int windowY);
  void TranslateFinger(const SDL_Event& sdlEvent);
  void TranslateWindowEvent(const SDL_Event& sdlEvent);
  // The X event behind the SDL events that follow it, on X11.
  void TranslateX11(const SDL_Event& sdlEvent);
  void ToLogical(const TWindowState& state, int windowX, int windowY, int& x, int& y) const;
  void BlitToSurface(SDL_Surface* surface, const TImageView& image, const TRect& rect, int offsetX,
                     int offsetY);
  // SDL's X connection has gone: true once found; CheckConnection throws EDisplayLost then.
  bool ConnectionLost();
  void CheckConnection();
  // SDL's next event on X11, waited for on the connection itself: SDL reads the connection
  // only while its server is there (SDL 2.26 dereferences what Xlib answers about a connection
  // that broke while it reads it). False when the time ran out.
  bool WaitSdlInput(TInputEvent& event, int timeoutMs);
  bool WaitX11Event(SDL_Event& sdlEvent, int timeoutMs);
  SDL_Surface* FillWhole(TWindowState& state, const TImageView& image);
  void UploadWhole(TWindowState& state, const TImageView& image);

  double FScale = 1.0;  // the display's own
  bool FLost = false;
  TNativeWindows<std::uint32_t, TWindowState> FWindows;  // by SDL's window id
  std::vector<HWND> FOpenOrder;
  TInputQueue FPending;
  TSingleTouch FTouch;
  SDL_Cursor* FArrowCursor = nullptr;
  SDL_Cursor* FWaitCursor = nullptr;
  _XDisplay* FX11Display = nullptr;  // SDL's connection, learnt from the first window, on X11
  // On X11, the keys a window of ours saw pressed and those held from before it had the
  // keyboard. FDropKey: the X event SDL is translating now is of a key held from before, and so
  // are the key and text events SDL makes of it.
  THeldKeys FXKeys;
  bool FDropKey = false;
};

// Throws std::runtime_error with SDL's reason when no display can be used.
std::unique_ptr<TBackend> CreateSdlBackend();

}  // namespace Win
