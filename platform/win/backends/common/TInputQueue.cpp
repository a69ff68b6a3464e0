/*
 * Builds input events of each kind at the back of one queue and hands them out from the front, so
 * a press stays ahead of its text.
 */
#include "backends/common/TInputQueue.h"

namespace Win {

void TInputQueue::Push(TInputEvent::TKind kind, HWND window, int x, int y) {
  FEvents.push_back({.Kind = kind, .Window = window, .X = x, .Y = y});
}

void TInputQueue::PushKey(TInputEvent::TKind kind, HWND window, std::uint16_t key, bool repeat) {
  FEvents.push_back({.Kind = kind, .Window = window, .Key = key, .Repeat = repeat});
}

void TInputQueue::PushText(HWND window, std::string_view ansi) {
  for (const char byte : ansi)
    FEvents.push_back({.Kind = TInputEvent::TKind::Char, .Window = window, .Char = static_cast<std::uint8_t>(byte)});
}

bool TInputQueue::Pop(TInputEvent& event) {
  // With nothing queued, `event` is left untouched.
  if (FEvents.empty()) return false;
  event = FEvents.front();
  FEvents.pop_front();
  return true;
}

void TInputQueue::Forget(HWND window) {
  // The events of other windows keep their order.
  std::erase_if(FEvents, [window](const TInputEvent& e) { return e.Window == window; });
}

}  // namespace Win
