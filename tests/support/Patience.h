// How long a test waits for something that happens outside its own thread (an X server, a
// program it started): generously, so that a slow machine passes and only a broken build ever
// waits this long.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace TestSupport {

inline constexpr std::chrono::milliseconds kPatience{10000};

// Polls until the condition holds or patience runs out; the condition's last verdict.
inline bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace TestSupport
