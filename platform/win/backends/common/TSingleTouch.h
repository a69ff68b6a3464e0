// One finger works the keys at a time: a touch that begins while another is down first ends
// the earlier press, so no key stays held and a quick second tap is not lost.
#pragma once

#include <cstdint>
#include <optional>

#include "backends/common/TInputQueue.h"
#include "win/Backend.h"

namespace Win {

class TSingleTouch {
 public:
  // A touch is named by its device and its number on that device.
  struct TId {
    std::int64_t Device = 0;
    std::int64_t Touch = 0;
    bool operator==(const TId&) const = default;
  };

  // Each call appends the pointer events the touch gives to `out`; a move or end of a touch
  // that is not the one pressing (an older finger, already released) gives none.
  void Begin(TId id, HWND window, int x, int y, TInputQueue& out);
  void Move(TId id, int x, int y, TInputQueue& out);
  void End(TId id, int x, int y, TInputQueue& out);

  bool IsActive(TId id) const { return FActive && FActive->Id == id; }
  // The window the pressing touch began in, or NullWindow.
  HWND Window() const { return FActive ? FActive->Window : NullWindow; }
  // The press ends without a click (focus lost, window closed).
  void Forget() { FActive.reset(); }
  void ForgetWindow(HWND window) {
    if (FActive && FActive->Window == window) FActive.reset();
  }

 private:
  struct TActive {
    TId Id;
    HWND Window = NullWindow;
    int X = 0;
    int Y = 0;
  };
  std::optional<TActive> FActive;
};

}  // namespace Win
