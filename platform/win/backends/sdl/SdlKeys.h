// What an SDL key press and SDL text input mean to the window system: the virtual-key code
// and the Windows-1252 text. SDL's key names are translated into X keysyms, whose virtual keys
// common/Keysyms gives for every backend. Nothing but the names: every rule can be checked
// without a display, and without SDL running.
#pragma once

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace Win {

// Layout-aware: the key's meaning on the user's keyboard, as Windows reports it. 0 when the
// key's symbol has no virtual key (a letter such as "ç").
std::uint16_t VirtualKeyFromSdlKeycode(SDL_Keycode keycode);

// For keys whose symbol has no virtual key: the key at that position on a US keyboard, which
// is what Windows falls back to as well. 0 elsewhere.
std::uint16_t VirtualKeyFromSdlScancode(SDL_Scancode scancode);

// The key's virtual key: by its symbol, else by its position. With Num Lock off (no KMOD_NUM in
// modifiers) the keypad's digits and point are the keys printed under them (the arrows, Home,
// the 5 as VK_CLEAR, Insert, Delete), as X names them; SDL names the key alone.
std::uint16_t VirtualKeyOfSdlKey(SDL_Keycode keycode, SDL_Scancode scancode,
                                 std::uint16_t modifiers);

// The Windows-1252 bytes of SDL's text input (UTF-8); characters the code page lacks and
// malformed sequences type nothing.
std::string AnsiOfSdlText(std::string_view utf8);

}  // namespace Win
