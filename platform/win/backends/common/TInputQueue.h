// The input a backend has translated and not yet handed out: one native event can give several
// (a key's press and the text it types, a second finger ending the first one's press), and
// WaitInput hands them out one at a time, oldest first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>

#include "win/Backend.h"

namespace Win {

class TInputQueue {
 public:
  void Push(const TInputEvent& event) { FEvents.push_back(event); }
  void Push(TInputEvent::TKind kind, HWND window, int x = 0, int y = 0);
  // A key's KeyDown (with its auto-repeat) or KeyUp.
  void PushKey(TInputEvent::TKind kind, HWND window, std::uint16_t key, bool repeat = false);
  // One Char event for each Windows-1252 byte.
  void PushText(HWND window, std::string_view ansi);

  // Takes the oldest event; false when there is none.
  bool Pop(TInputEvent& event);
  bool Empty() const { return FEvents.empty(); }
  std::size_t Size() const { return FEvents.size(); }
  // What was queued for a window that closed goes with it.
  void Forget(HWND window);

 private:
  std::deque<TInputEvent> FEvents;
};

}  // namespace Win
