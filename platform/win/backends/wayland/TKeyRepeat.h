// Auto-repeat of a held key as a Wayland compositor announces it (wl_keyboard.repeat_info):
// the client repeats keys itself. Time is given, so the rule can be checked without waiting.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "win/WinTypes.h"

namespace Win {

class TKeyRepeat {
 public:
  using TClock = std::chrono::steady_clock;

  // Repeats a second and the delay before the first, in milliseconds; a rate of 0 repeats
  // nothing. Until told, 25 a second after 600 ms (the protocol's versions before repeat_info).
  void SetRate(std::int32_t rate, std::int32_t delayMs);

  // A key is pressed: it repeats (if the keymap lets it) until released or another is pressed.
  void Press(std::uint32_t evdevKey, HWND window, bool repeats, TClock::time_point now);
  void Release(std::uint32_t evdevKey);
  void Stop() { FHeld.reset(); }

  // When the next repeat is due, if a key is held.
  std::optional<TClock::time_point> Due() const;
  // The held key, when its repeat is due at `now`; the next is scheduled one interval on, and
  // not before half an interval from now, so a stall brings no burst of repeats.
  std::optional<std::uint32_t> Take(TClock::time_point now);
  HWND Window() const { return FHeld ? FHeld->Window : NullWindow; }

 private:
  struct THeld {
    std::uint32_t Key = 0;
    HWND Window = NullWindow;
    TClock::time_point Next;
  };
  std::int32_t FRate = 25;
  std::chrono::milliseconds FDelay{600};
  std::optional<THeld> FHeld;
};

}  // namespace Win
