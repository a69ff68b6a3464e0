// What the display backends' tests share: a frame to present, and the input a backend hands
// back, waited for with a generous limit so that a broken build fails instead of hanging.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

#include "support/Patience.h"
#include "win/Backend.h"

namespace TestBackend {

using TestSupport::kPatience;
using Win::TInputEvent;
using TKind = TInputEvent::TKind;

// A frame of 0xAARRGGBB words, as the window layer presents them.
struct TImage {
  std::vector<std::uint32_t> Words;
  int Width = 0;
  int Height = 0;

  TImage(int width, int height, std::uint32_t argb)
      : Words(static_cast<std::size_t>(width) * height, argb), Width(width), Height(height) {}
  void Fill(const Win::TRect& rect, std::uint32_t argb) {
    for (int y = rect.Top; y < rect.Bottom; ++y)
      for (int x = rect.Left; x < rect.Right; ++x) Words[static_cast<std::size_t>(y) * Width + x] = argb;
  }
  Win::TImageView View() const {
    return {reinterpret_cast<const std::uint8_t*>(Words.data()), Width, Height, Width * 4};
  }
  Win::TRect All() const { return {0, 0, Width, Height}; }
};

// The input of the kinds given (passing over the rest) up to the first that `last` accepts,
// all within one stretch of patience: a key held down for good cannot keep it waiting.
inline std::vector<TInputEvent> Until(Win::TBackend& backend, std::initializer_list<TKind> kinds,
                                      const std::function<bool(const TInputEvent&)>& last) {
  std::vector<TInputEvent> events;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  TInputEvent event;
  for (auto now = std::chrono::steady_clock::now(); now < deadline; now = std::chrono::steady_clock::now()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    if (!backend.WaitInput(event, static_cast<int>(left) + 1)) continue;
    if (std::find(kinds.begin(), kinds.end(), event.Kind) == kinds.end()) continue;
    events.push_back(event);
    if (last(event)) break;
  }
  return events;
}

// The next input of the kinds given.
inline std::optional<TInputEvent> Next(Win::TBackend& backend, std::initializer_list<TKind> kinds) {
  const std::vector<TInputEvent> events = Until(backend, kinds, [](const TInputEvent&) { return true; });
  if (events.empty()) return std::nullopt;
  return events.back();
}

// Everything until the backend has been quiet for a while.
inline std::vector<TInputEvent> Drain(Win::TBackend& backend) {
  std::vector<TInputEvent> events;
  TInputEvent event;
  while (backend.WaitInput(event, 300)) events.push_back(event);
  return events;
}

}  // namespace TestBackend
