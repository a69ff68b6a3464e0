/*
 * Tracks one held key and when it repeats next: Press arms it, Due gives the deadline, Take hands
 * the key out and reschedules.
 */
#include "backends/wayland/TKeyRepeat.h"

#include <algorithm>

namespace Win {

void TKeyRepeat::SetRate(std::int32_t rate, std::int32_t delayMs) {
  FRate = std::max(0, rate);
  FDelay = std::chrono::milliseconds(std::max(0, delayMs));
  if (FRate == 0) FHeld.reset();
}

void TKeyRepeat::Press(std::uint32_t evdevKey, HWND window, bool repeats, TClock::time_point now) {
  if (!repeats || FRate == 0) {
    FHeld.reset();
    return;
  }
  FHeld = THeld{evdevKey, window, now + FDelay};
}

void TKeyRepeat::Release(std::uint32_t evdevKey) {
  if (FHeld && FHeld->Key == evdevKey) FHeld.reset();
}

std::optional<TKeyRepeat::TClock::time_point> TKeyRepeat::Due() const {
  if (!FHeld) return std::nullopt;
  return FHeld->Next;
}

std::optional<std::uint32_t> TKeyRepeat::Take(TClock::time_point now) {
  if (!FHeld || now < FHeld->Next) return std::nullopt;
  // FRate is not 0 here, since SetRate(0) drops the held key. At 25 a second the interval is 40
  // ms: due at 640, taken at 700, next at max(680, 720) = 720.
  const auto interval = std::chrono::duration_cast<TClock::duration>(std::chrono::microseconds(1000000 / FRate));
  FHeld->Next = std::max(FHeld->Next + interval, now + interval / 2);
  return FHeld->Key;
}

}  // namespace Win
