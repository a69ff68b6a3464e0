// A Wayland keyboard's keymap and state through xkbcommon: the keymap the compositor sends (or
// one compiled from layout names), its modifiers as the compositor reports them, and each key
// as the window system's virtual key and Windows-1252 text (backends/common/Keysyms, the rules
// the x11 backend uses: xkbcommon's keysyms are X's). Needs no connection.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "backends/common/Keysyms.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace Win {

class TXkbKeyboard {
 public:
  // Throws nothing: without a context (no memory for it) no keymap compiles.
  TXkbKeyboard();
  ~TXkbKeyboard();
  TXkbKeyboard(const TXkbKeyboard&) = delete;
  TXkbKeyboard& operator=(const TXkbKeyboard&) = delete;

  // Replaces the keymap with one in the XKB text format (as a compositor sends it; a final NUL
  // is allowed). False, and no keymap, when it does not compile.
  bool SetKeymap(std::string_view text);
  // Replaces it with one compiled from the system's layout files ("br", "abnt2"), for tests;
  // false without them.
  bool SetKeymapNames(const char* layout, const char* variant = nullptr);
  void ClearKeymap();
  bool HasKeymap() const { return FState != nullptr; }
  xkb_keymap* Keymap() const { return FKeymap; }

  // The compositor's modifier and group state, as wl_keyboard.modifiers gives it.
  void SetModifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked, std::uint32_t group);

  struct TKey {
    std::uint16_t VirtualKey = 0;  // 0: the platform has none for it
    std::string Text;              // Windows-1252 bytes typed (none for control keys, Ctrl+key)
    bool Repeats = false;          // the keymap lets it auto-repeat
  };
  // A key, by its evdev code (wl_keyboard.key's), pressed with the current modifiers. A
  // repeat types again as the press did.
  TKey Press(std::uint32_t evdevKey);
  // The virtual key of a released key.
  std::uint16_t Release(std::uint32_t evdevKey) const;
  // A pending dead accent is dropped (the window lost the keyboard).
  void ResetText() { FText.Reset(); }

 private:
  unsigned long UnshiftedKeysym(std::uint32_t keycode) const;
  void Adopt(xkb_keymap* keymap);

  xkb_context* FContext = nullptr;
  xkb_keymap* FKeymap = nullptr;
  xkb_state* FState = nullptr;
  TKeyText FText;
};

}  // namespace Win
