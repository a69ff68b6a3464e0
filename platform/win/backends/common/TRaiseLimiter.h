// How often a window may bring itself back to the front. A dialog raises itself when another
// window covers it; a program that does the same would answer every raise with one of its own,
// and the two would loop as fast as the X server can restack them. A bucket of raises refilled
// at a steady rate allows a few at once; a raise wanted with the bucket empty pauses raising
// for a while. Pure: the time comes in as milliseconds of a steady clock.
#pragma once

#include <cstdint>

namespace Win {

class TRaiseLimiter {
 public:
  struct TRules {
    double Burst = 3;             // raises allowed at once
    double PerSecond = 3;         // the bucket's refill
    std::int64_t PauseMs = 2000;  // no raise for this long once the bucket ran dry
  };

  // Whether a raise wanted at `nowMs` may be made; taken from the bucket when it may.
  bool Allow(std::int64_t nowMs);
  // Whether raising is paused at `nowMs`, and until when.
  bool Paused(std::int64_t nowMs) const { return nowMs < FPausedUntil; }
  std::int64_t PausedUntil() const { return FPausedUntil; }

 private:
  TRules FRules;
  double FTokens = FRules.Burst;
  std::int64_t FLastMs = 0;
  std::int64_t FPausedUntil = 0;
};

}  // namespace Win
