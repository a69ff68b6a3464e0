// SDL's key names translated into X keysyms, whose meaning to the window system is written once,
// in common/Keysyms.
#include "backends/sdl/SdlKeys.h"

#include <X11/keysym.h>

#include "backends/common/Keysyms.h"
#include "win/Codepage.h"

namespace Win {
namespace {

// SDL's names for the keys that type no character, and X's for the same keys.
struct TNamedKey {
  SDL_Keycode Sdl;
  unsigned long Keysym;
};
constexpr TNamedKey kNamedKeys[] = {
    {SDLK_RETURN, XK_Return},
    {SDLK_KP_ENTER, XK_KP_Enter},
    {SDLK_ESCAPE, XK_Escape},
    {SDLK_BACKSPACE, XK_BackSpace},
    {SDLK_DELETE, XK_Delete},
    {SDLK_TAB, XK_Tab},
    {SDLK_LSHIFT, XK_Shift_L},
    {SDLK_RSHIFT, XK_Shift_R},
    {SDLK_LCTRL, XK_Control_L},
    {SDLK_RCTRL, XK_Control_R},
    {SDLK_LALT, XK_Alt_L},
    {SDLK_RALT, XK_Alt_R},
    {SDLK_CAPSLOCK, XK_Caps_Lock},
    {SDLK_KP_0, XK_KP_0},
    {SDLK_KP_MULTIPLY, XK_KP_Multiply},
    {SDLK_KP_PLUS, XK_KP_Add},
    {SDLK_KP_MINUS, XK_KP_Subtract},
    {SDLK_KP_PERIOD, XK_KP_Decimal},
    {SDLK_KP_DIVIDE, XK_KP_Divide},
    {SDLK_LEFT, XK_Left},
    {SDLK_UP, XK_Up},
    {SDLK_RIGHT, XK_Right},
    {SDLK_DOWN, XK_Down},
    {SDLK_HOME, XK_Home},
    {SDLK_END, XK_End},
    {SDLK_PAGEUP, XK_Prior},
    {SDLK_PAGEDOWN, XK_Next},
    {SDLK_INSERT, XK_Insert},
};

// The X keysym of an SDL key, 0 for one X has no name for here.
unsigned long KeysymOfSdlKeycode(SDL_Keycode sym) {
  for (const TNamedKey& key : kNamedKeys)
    if (key.Sdl == sym) return key.Keysym;
  // Runs of keys in the same order in both.
  if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9)
    return XK_KP_1 + static_cast<unsigned long>(sym - SDLK_KP_1);
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return XK_F1 + static_cast<unsigned long>(sym - SDLK_F1);
  if (sym >= SDLK_F13 && sym <= SDLK_F24)
    return XK_F13 + static_cast<unsigned long>(sym - SDLK_F13);
  if ((sym & SDLK_SCANCODE_MASK) != 0 || sym < 0x20) return 0;
  // A key that types a character is named by it, unshifted, in both: X's Latin-1 keysyms are
  // the characters themselves, and the others the character plus 0x01000000.
  const auto cp = static_cast<unsigned long>(sym);
  return cp < 0x100 ? cp : 0x01000000UL + cp;
}

// The keysym the key at an SDL position has on a US keyboard, 0 for one that types no character
// or lies outside the rows of letters, digits and punctuation.
unsigned long UsKeysymOfSdlScancode(SDL_Scancode code) {
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
    return XK_a + static_cast<unsigned long>(code - SDL_SCANCODE_A);
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
    return XK_1 + static_cast<unsigned long>(code - SDL_SCANCODE_1);
  switch (code) {
    case SDL_SCANCODE_0: return XK_0;
    case SDL_SCANCODE_COMMA: return XK_comma;
    case SDL_SCANCODE_MINUS: return XK_minus;
    case SDL_SCANCODE_PERIOD: return XK_period;
    case SDL_SCANCODE_SLASH: return XK_slash;
    case SDL_SCANCODE_SEMICOLON: return XK_semicolon;
    case SDL_SCANCODE_EQUALS: return XK_equal;
    case SDL_SCANCODE_GRAVE: return XK_grave;
    case SDL_SCANCODE_LEFTBRACKET: return XK_bracketleft;
    case SDL_SCANCODE_BACKSLASH: return XK_backslash;
    case SDL_SCANCODE_RIGHTBRACKET: return XK_bracketright;
    case SDL_SCANCODE_APOSTROPHE: return XK_apostrophe;
    default: return 0;
  }
}

// The keypad's keys with Num Lock off, as X names them; 0 for any other key.
unsigned long NumLockOffKeysym(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_KP_0: return XK_KP_Insert;
    case SDLK_KP_1: return XK_KP_End;
    case SDLK_KP_2: return XK_KP_Down;
    case SDLK_KP_3: return XK_KP_Next;
    case SDLK_KP_4: return XK_KP_Left;
    case SDLK_KP_5: return XK_KP_Begin;
    case SDLK_KP_6: return XK_KP_Right;
    case SDLK_KP_7: return XK_KP_Home;
    case SDLK_KP_8: return XK_KP_Up;
    case SDLK_KP_9: return XK_KP_Prior;
    case SDLK_KP_PERIOD: return XK_KP_Delete;
    default: return 0;
  }
}

}  // namespace

std::uint16_t VirtualKeyFromSdlKeycode(SDL_Keycode keycode) {
  const unsigned long keysym = KeysymOfSdlKeycode(keycode);
  return keysym == 0 ? 0 : VirtualKeyFromKeysym(keysym);
}

std::uint16_t VirtualKeyFromSdlScancode(SDL_Scancode scancode) {
  const unsigned long keysym = UsKeysymOfSdlScancode(scancode);
  return keysym == 0 ? 0 : VirtualKeyFromKeysym(keysym);
}

std::uint16_t VirtualKeyOfSdlKey(SDL_Keycode keycode, SDL_Scancode scancode,
                                 std::uint16_t modifiers) {
  if ((modifiers & KMOD_NUM) == 0)
    if (const unsigned long keysym = NumLockOffKeysym(keycode); keysym != 0)
      return VirtualKeyFromKeysym(keysym);
  const std::uint16_t key = VirtualKeyFromSdlKeycode(keycode);
  return key != 0 ? key : VirtualKeyFromSdlScancode(scancode);
}

std::string AnsiOfSdlText(std::string_view utf8) { return Utf8ToAnsi(utf8, TUnmappable::Drop).Ansi; }

}  // namespace Win
