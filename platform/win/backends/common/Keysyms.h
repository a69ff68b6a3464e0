// What a key press named by its X keysym means to the window system: its virtual-key code and
// the Windows-1252 text it types. Xlib and xkbcommon (Wayland's keymaps) name keys by the same
// keysyms and evdev keycodes, so the x11 and wayland backends share these rules. Free of any
// connection, so every rule can be checked alone.
#pragma once

#include <cstdint>
#include <string>

namespace Win {

// The virtual key of a key as the user's layout labels it: `keysym` is the key's unshifted
// symbol (index 0 of its keycode). 0 when the platform has no virtual key for it.
std::uint16_t VirtualKeyFromKeysym(unsigned long keysym);

// For keys whose symbol has no virtual key (a letter such as "ç"): the key at that position
// on a US keyboard, from the X keycode of the evdev layout. 0 elsewhere.
std::uint16_t VirtualKeyFromKeycode(unsigned keycode);

// The key-down's virtual key: by the key's unshifted symbol, else by its position. Keypad
// keys follow Num Lock, so for them the symbol typed (`typedKeysym`) decides.
std::uint16_t VirtualKeyOf(unsigned long unshiftedKeysym, unsigned long typedKeysym, unsigned keycode);

// Turns the symbols of successive key presses (with Shift, Caps Lock and Num Lock applied)
// into typed text. Dead accents combine with the next letter as on the platform's own
// keyboards: the accented letter where the code page has one, else the accent and the
// letter; an accent followed by a space, or by itself, types the accent alone. Control keys
// type nothing.
class TKeyText {
 public:
  // The bytes the press types (often none, at most two).
  std::string Press(unsigned long keysym);
  // A pending accent is dropped (the window lost the keyboard).
  void Reset() { FDead = 0; }

 private:
  unsigned long FDead = 0;
};

// The Unicode character of a keysym that types one, else 0.
char32_t CodePointOfKeysym(unsigned long keysym);

}  // namespace Win
