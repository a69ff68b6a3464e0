// The bucket of raises a window may make to keep itself in front (TRaiseLimiter.h).
#include "backends/common/TRaiseLimiter.h"

#include <algorithm>

namespace Win {

bool TRaiseLimiter::Allow(std::int64_t nowMs) {
  if (FStarted && nowMs > FLastMs)
    FTokens = std::min(FRules.Burst,
                       FTokens + static_cast<double>(nowMs - FLastMs) * FRules.PerSecond / 1000.0);
  FStarted = true;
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
