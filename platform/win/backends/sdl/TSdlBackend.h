// The backend for a real display, through SDL2: software surfaces only, so a dialog opens
// without creating a GPU context.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "win/Backend.h"
#include "backends/common/SingleTouch.h"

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
  TScreenInfo Screen() override;
  void OpenWindow(HWND window, const TWindowRequest& request) override;
  void CloseWindow(HWND window) override;
  void SetTitle(HWND window, std::string_view titleUtf8) override;
  void Present(HWND window, const TImageView& image, std::span<const TRect> dirty) override;
  bool WaitInput(TInputEvent& event, int timeoutMs) override;
  void SetCursor(TCursorShape shape) override;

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
  };

  TWindowState* Find(HWND window);
  HWND WindowOf(std::uint32_t nativeId) const;
  void Translate(const SDL_Event& sdlEvent);
  void Queue(TInputEvent::TKind kind, HWND window, int x, int y);
  void ToLogical(const TWindowState& state, int windowX, int windowY, int& x, int& y) const;
  void BlitToSurface(SDL_Surface* surface, const TImageView& image, const TRect& rect);
  SDL_Surface* FillWhole(TWindowState& state, const TImageView& image);
  void UploadWhole(TWindowState& state, const TImageView& image);

  double FScale = 1.0;
  std::map<HWND, TWindowState> FWindows;
  std::map<std::uint32_t, HWND> FByNativeId;
  std::vector<HWND> FOpenOrder;
  std::deque<TInputEvent> FPending;
  TSingleTouch FTouch;
  SDL_Cursor* FArrowCursor = nullptr;
  SDL_Cursor* FWaitCursor = nullptr;
};

// Throws std::runtime_error with SDL's reason when no display can be used.
std::unique_ptr<TBackend> CreateSdlBackend();

}  // namespace Win
