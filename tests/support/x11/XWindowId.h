// An X window as every display test names it: the server's id, whether it came from a
// backend, from a search of the server's windows or from a window of the test's own.
#pragma once

#include <ostream>
#include <string>

struct TXWindowId {
  unsigned long Value = 0;  // 0: no window

  explicit operator bool() const { return Value != 0; }
  // The decimal spelling xdotool reads and writes.
  std::string Text() const { return std::to_string(Value); }
  friend bool operator==(TXWindowId, TXWindowId) = default;
  friend std::ostream& operator<<(std::ostream& out, TXWindowId window) { return out << window.Value; }
};
