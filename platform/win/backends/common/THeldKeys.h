// The keys of an X keyboard, by keycode, as a window of ours sees them: those whose press it
// saw, and those already down when it got the keyboard (X's KeymapNotify, sent right after),
// whose presses were another window's (Return held across the dialog's opening): their repeats
// would type into the dialog, and their release ends nothing of ours. For x11, and sdl on X11.
#pragma once

#include <bitset>

namespace Win {

class THeldKeys {
 public:
  using TKeys = std::bitset<256>;

  // The keys a KeymapNotify's key vector (32 bytes, a bit a keycode) says are down.
  static TKeys OfKeymap(const char* keyVector);

  // The keys down as a window got the keyboard: those whose press it did not see are held
  // from before.
  void NoteHeld(const TKeys& down) { FHeldBefore = down & ~FDown; }
  // A press or a release: false when it is of a key held from before, which the window is not
  // to see (its release ends that). `repeat` tells a press of a key already down.
  bool Take(unsigned keycode, bool press, bool& repeat);
  // The keyboard gone from our windows: none of its keys is down for them.
  void Forget() { FDown.reset(); }

 private:
  TKeys FDown;
  TKeys FHeldBefore;
};

}  // namespace Win
