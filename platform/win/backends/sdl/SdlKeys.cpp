/*
 * Maps SDL keys to Win32 virtual keys and SDL text to code-page bytes, keeping no state between
 * calls. A key is looked up by its symbol first, and its position is tried only when that lookup
 * gives 0, so 0 must keep meaning "no key" in both tables. Text takes a separate path through the
 * codepage converter and never passes through the key tables.
 */
#include "backends/sdl/SdlKeys.h"

#include "win/Codepage.h"
#include "win/WinTypes.h"

namespace Win {

std::uint16_t VirtualKeyFromSdlKeycode(SDL_Keycode sym) {
  // SDL names letter keys by their lowercase character, while virtual keys use the uppercase one:
  // 'q' (113) gives 113 - 97 + 65 = 81, 'Q'.
  if (sym >= 'a' && sym <= 'z') return static_cast<std::uint16_t>(sym - 'a' + 'A');
  if (sym >= '0' && sym <= '9') return static_cast<std::uint16_t>(sym);
  // SDL numbers keypad 0 after keypad 9, so only 1 to 9 form a run here and 0 has its own case
  // below.
  if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9)
    return static_cast<std::uint16_t>(VK_NUMPAD0 + 1 + (sym - SDLK_KP_1));
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return static_cast<std::uint16_t>(VK_F1 + (sym - SDLK_F1));
  // SDL's codes for F13 to F24 do not follow on from F12, but the virtual keys do, hence the
  // second range: F14 gives VK_F1 + 13.
  if (sym >= SDLK_F13 && sym <= SDLK_F24)
    return static_cast<std::uint16_t>(VK_F1 + 12 + (sym - SDLK_F13));
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_TAB: return VK_TAB;
    // Left and right modifiers share one virtual key, so the side is lost here.
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_HOME: return VK_HOME;
    case SDLK_END: return VK_END;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_SLASH: return VK_OEM_2;
    case SDLK_SEMICOLON: return VK_OEM_1;
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_BACKQUOTE: return VK_OEM_3;
    case SDLK_LEFTBRACKET: return VK_OEM_4;
    case SDLK_BACKSLASH: return VK_OEM_5;
    case SDLK_RIGHTBRACKET: return VK_OEM_6;
    case SDLK_QUOTE: return VK_OEM_7;
    default: return 0;
  }
}

std::uint16_t VirtualKeyFromSdlScancode(SDL_Scancode code) {
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
    return static_cast<std::uint16_t>('A' + (code - SDL_SCANCODE_A));
  // The scancode for 0 comes after the one for 9, so it needs its own case.
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
    return static_cast<std::uint16_t>('1' + (code - SDL_SCANCODE_1));
  switch (code) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
    case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
    case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH: return VK_OEM_2;
    case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
    case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
    case SDL_SCANCODE_GRAVE: return VK_OEM_3;
    case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
    case SDL_SCANCODE_BACKSLASH: return VK_OEM_5;
    case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
    case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
    default: return 0;
  }
}

std::uint16_t VirtualKeyOfSdlKey(SDL_Keycode keycode, SDL_Scancode scancode) {
  const std::uint16_t key = VirtualKeyFromSdlKeycode(keycode);
  // On a French keyboard "ç" has no virtual key, so its position, SDL_SCANCODE_9, gives '1' + 8 =
  // '9'.
  return key != 0 ? key : VirtualKeyFromSdlScancode(scancode);
}

std::string AnsiOfSdlText(std::string_view utf8) { return Utf8ToAnsi(utf8, TUnmappable::Drop).Ansi; }

}  // namespace Win
