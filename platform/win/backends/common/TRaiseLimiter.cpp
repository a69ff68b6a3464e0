// The bucket of raises a window may make to keep itself in front (TRaiseLimiter.h).
#include "backends/common/TRaiseLimiter.h"

#include <algorithm>

namespace Win {

bool TRaiseLimiter::Allow(std::int64_t nowMs) {
  // The bucket starts full, so the refill before the first raise adds nothing.
  if (nowMs > FLastMs)
    FTokens = std::min(FRules.Burst,
                       FTokens + static_cast<double>(nowMs - FLastMs) * FRules.PerSecond / 1000.0);
  FLastMs = std::max(FLastMs, nowMs);
  if (Paused(nowMs)) return false;
  if (FTokens >= 1) {
    FTokens -= 1;
    return true;
  }
  FPausedUntil = nowMs + FRules.PauseMs;
  return false;
}

}  // namespace Win
