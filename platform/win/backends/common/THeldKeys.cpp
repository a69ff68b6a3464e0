// Which key presses are a window's own (THeldKeys.h).
#include "backends/common/THeldKeys.h"

namespace Win {

THeldKeys::TKeys THeldKeys::OfKeymap(const char* keyVector) {
  TKeys keys;
  for (std::size_t code = 0; code < keys.size(); ++code)
    keys.set(code, (static_cast<unsigned char>(keyVector[code / 8]) >> (code % 8) & 1) != 0);
  return keys;
}

bool THeldKeys::Take(unsigned keycode, bool press, bool& repeat) {
  repeat = false;
  if (keycode >= FDown.size()) return true;  // no keycode X sends: nothing known of it
  if (FHeldBefore.test(keycode)) {
    if (!press) FHeldBefore.reset(keycode);
    return false;
  }
  repeat = press && FDown.test(keycode);
  FDown.set(keycode, press);
  return true;
}

}  // namespace Win
