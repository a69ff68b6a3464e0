// SDL key presses and text input as the window system sees them: the virtual key of each press
// and the Windows-1252 bytes of the text. SDL's key names only: nothing starts SDL.
#include "backends/sdl/SdlKeys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "win/WinTypes.h"

namespace {

using namespace Win;

template <typename TCase>
std::string CaseName(const testing::TestParamInfo<TCase>& info) {
  return info.param.Name;
}

// -- Virtual keys --------------------------------------------------------------------------

// A key of the US layout: where it is, what it is labelled, and the virtual key Windows gives it.
struct TUsKey {
  const char* Name;
  SDL_Scancode Scancode;
  SDL_Keycode Keycode;
  std::uint16_t VirtualKey;
};
void PrintTo(const TUsKey& c, std::ostream* os) { *os << c.Name; }

const TUsKey kUsKeys[] = {
    {"One", SDL_SCANCODE_1, SDLK_1, '1'},
    {"Nine", SDL_SCANCODE_9, SDLK_9, '9'},
    {"Zero", SDL_SCANCODE_0, SDLK_0, '0'},
    {"Minus", SDL_SCANCODE_MINUS, SDLK_MINUS, VK_OEM_MINUS},
    {"Equals", SDL_SCANCODE_EQUALS, SDLK_EQUALS, VK_OEM_PLUS},
    {"A", SDL_SCANCODE_A, SDLK_a, 'A'},
    {"Q", SDL_SCANCODE_Q, SDLK_q, 'Q'},
    {"Z", SDL_SCANCODE_Z, SDLK_z, 'Z'},
    {"BracketLeft", SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, VK_OEM_4},
    {"BracketRight", SDL_SCANCODE_RIGHTBRACKET, SDLK_RIGHTBRACKET, VK_OEM_6},
    {"Semicolon", SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, VK_OEM_1},
    {"Apostrophe", SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, VK_OEM_7},
    {"Grave", SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, VK_OEM_3},
    {"Backslash", SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, VK_OEM_5},
    {"Comma", SDL_SCANCODE_COMMA, SDLK_COMMA, VK_OEM_COMMA},
    {"Period", SDL_SCANCODE_PERIOD, SDLK_PERIOD, VK_OEM_PERIOD},
    {"Slash", SDL_SCANCODE_SLASH, SDLK_SLASH, VK_OEM_2},
};

class TSdlUsKeyTest : public testing::TestWithParam<TUsKey> {};

// The same virtual key whether it is found by the key's symbol or by its position.
TEST_P(TSdlUsKeyTest, SymbolAndPositionGiveTheWindowsKey) {
  EXPECT_EQ(VirtualKeyFromSdlKeycode(GetParam().Keycode), GetParam().VirtualKey);
  EXPECT_EQ(VirtualKeyFromSdlScancode(GetParam().Scancode), GetParam().VirtualKey);
}

INSTANTIATE_TEST_SUITE_P(Keys, TSdlUsKeyTest, testing::ValuesIn(kUsKeys), CaseName<TUsKey>);

struct TSymKey {
  const char* Name;
  SDL_Keycode Keycode;
  std::uint16_t VirtualKey;
};
void PrintTo(const TSymKey& c, std::ostream* os) { *os << c.Name; }

// Keys found by their symbol only. 0: the key at that position decides.
const TSymKey kSymKeys[] = {
    {"Return", SDLK_RETURN, VK_RETURN},
    {"KeypadEnter", SDLK_KP_ENTER, VK_RETURN},
    {"Backspace", SDLK_BACKSPACE, VK_BACK},
    {"Delete", SDLK_DELETE, VK_DELETE},
    {"Escape", SDLK_ESCAPE, VK_ESCAPE},
    {"Tab", SDLK_TAB, VK_TAB},
    {"ShiftLeft", SDLK_LSHIFT, VK_SHIFT},
    {"ShiftRight", SDLK_RSHIFT, VK_SHIFT},
    {"ControlLeft", SDLK_LCTRL, VK_CONTROL},
    {"ControlRight", SDLK_RCTRL, VK_CONTROL},
    {"AltLeft", SDLK_LALT, VK_MENU},
    {"AltGr", SDLK_RALT, VK_MENU},
    {"CapsLock", SDLK_CAPSLOCK, VK_CAPITAL},
    {"Space", SDLK_SPACE, VK_SPACE},
    {"F1", SDLK_F1, VK_F1},
    {"F12", SDLK_F12, VK_F1 + 11},
    {"F13", SDLK_F13, VK_F1 + 12},
    {"F24", SDLK_F24, VK_F1 + 23},
    {"Keypad0", SDLK_KP_0, VK_NUMPAD0},
    {"Keypad1", SDLK_KP_1, VK_NUMPAD0 + 1},
    {"Keypad9", SDLK_KP_9, VK_NUMPAD0 + 9},
    {"KeypadMultiply", SDLK_KP_MULTIPLY, VK_MULTIPLY},
    {"KeypadPlus", SDLK_KP_PLUS, VK_ADD},
    {"KeypadMinus", SDLK_KP_MINUS, VK_SUBTRACT},
    {"KeypadDecimal", SDLK_KP_PERIOD, VK_DECIMAL},
    {"KeypadDivide", SDLK_KP_DIVIDE, VK_DIVIDE},
    {"Left", SDLK_LEFT, VK_LEFT},
    {"Up", SDLK_UP, VK_UP},
    {"Right", SDLK_RIGHT, VK_RIGHT},
    {"Down", SDLK_DOWN, VK_DOWN},
    {"Home", SDLK_HOME, VK_HOME},
    {"End", SDLK_END, VK_END},
    {"PageUp", SDLK_PAGEUP, VK_PRIOR},
    {"PageDown", SDLK_PAGEDOWN, VK_NEXT},
    {"Insert", SDLK_INSERT, VK_INSERT},
    // SDL names a letter of the layout by its code point.
    {"CCedilla", 0xE7, 0},
    {"ODiaeresis", 0xF6, 0},
    {"CyrillicEf", 0x444, 0},
    {"NumLock", SDLK_NUMLOCKCLEAR, 0},
    {"KeypadComma", SDLK_KP_COMMA, 0},
    {"Super", SDLK_LGUI, 0},
};

class TSdlSymKeyTest : public testing::TestWithParam<TSymKey> {};

TEST_P(TSdlSymKeyTest, VirtualKeyOfTheSymbol) {
  EXPECT_EQ(VirtualKeyFromSdlKeycode(GetParam().Keycode), GetParam().VirtualKey);
}

INSTANTIATE_TEST_SUITE_P(Keys, TSdlSymKeyTest, testing::ValuesIn(kSymKeys), CaseName<TSymKey>);

TEST(VirtualKeyFromSdlScancodeTest, KeysBesideTheRowsHaveNone) {
  // The neighbours of each row: a row one key too long or starting one key early shows here.
  const SDL_Scancode outside[] = {SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_ESCAPE,   SDL_SCANCODE_BACKSPACE,
                                  SDL_SCANCODE_TAB,     SDL_SCANCODE_RETURN,   SDL_SCANCODE_LSHIFT,
                                  SDL_SCANCODE_RSHIFT,  SDL_SCANCODE_SPACE,    SDL_SCANCODE_KP_1,
                                  SDL_SCANCODE_F1,      SDL_SCANCODE_NONUSBACKSLASH};
  for (const SDL_Scancode code : outside) EXPECT_EQ(VirtualKeyFromSdlScancode(code), 0) << "scancode " << code;
}

// A key press as SDL reports it: the key's symbol on the layout, its position, and the
// virtual key of the press.
struct TPress {
  const char* Name;
  SDL_Keycode Keycode;
  SDL_Scancode Scancode;
  std::uint16_t VirtualKey;
  std::uint16_t Modifiers = KMOD_NUM;
};
void PrintTo(const TPress& c, std::ostream* os) { *os << c.Name; }

const TPress kPresses[] = {
    {"UsLetter", SDLK_a, SDL_SCANCODE_A, 'A'},
    // French AZERTY: the layout's label wins over the US position.
    {"AzertyA", SDLK_a, SDL_SCANCODE_Q, 'A'},
    {"AzertyComma", SDLK_COMMA, SDL_SCANCODE_M, VK_OEM_COMMA},
    // Brazilian ABNT2, German, Nordic and Russian letters with no virtual key of their own:
    // the US position.
    {"AbntCCedilla", 0xE7, SDL_SCANCODE_SEMICOLON, VK_OEM_1},
    {"GermanODiaeresis", 0xF6, SDL_SCANCODE_SEMICOLON, VK_OEM_1},
    {"GermanSharpS", 0xDF, SDL_SCANCODE_MINUS, VK_OEM_MINUS},
    {"NordicARing", 0xE5, SDL_SCANCODE_LEFTBRACKET, VK_OEM_4},
    {"RussianEf", 0x444, SDL_SCANCODE_A, 'A'},
    {"NoVirtualKey", SDLK_NUMLOCKCLEAR, SDL_SCANCODE_NUMLOCKCLEAR, 0},
    // The keypad: SDL names its keys alike whatever Num Lock says; off, they are the keys
    // printed under the digits (the focus ring's arrows, and the 5 that types the focused key).
    {"KeypadEightNumLockOn", SDLK_KP_8, SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8},
    {"KeypadEightNumLockOff", SDLK_KP_8, SDL_SCANCODE_KP_8, VK_UP, KMOD_NONE},
    {"KeypadFiveNumLockOff", SDLK_KP_5, SDL_SCANCODE_KP_5, VK_CLEAR, KMOD_NONE},
    {"KeypadZeroNumLockOff", SDLK_KP_0, SDL_SCANCODE_KP_0, VK_INSERT, KMOD_NONE},
    {"KeypadPointNumLockOff", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, VK_DELETE, KMOD_NONE},
    {"KeypadPlusNumLockOff", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, VK_ADD, KMOD_NONE},
    {"LetterNumLockOff", SDLK_a, SDL_SCANCODE_A, 'A', KMOD_NONE},
};

class TSdlPressTest : public testing::TestWithParam<TPress> {};

TEST_P(TSdlPressTest, VirtualKeyOfThePress) {
  const TPress& p = GetParam();
  EXPECT_EQ(VirtualKeyOfSdlKey(p.Keycode, p.Scancode, p.Modifiers), p.VirtualKey);
}

INSTANTIATE_TEST_SUITE_P(Keys, TSdlPressTest, testing::ValuesIn(kPresses), CaseName<TPress>);

// -- Text ----------------------------------------------------------------------------------

// SDL's text input (UTF-8, as an input method may give several characters at once) and the
// bytes it types.
struct TText {
  const char* Name;
  const char* Utf8;
  std::vector<std::uint8_t> Ansi;
};
void PrintTo(const TText& c, std::ostream* os) { *os << c.Name; }

const TText kTexts[] = {
    {"Letter", "a", {'a'}},
    {"Space", " ", {' '}},
    {"CCedilla", "\xC3\xA7", {0xE7}},
    {"UpperCCedilla", "\xC3\x87", {0xC7}},
    {"EuroSign", "\xE2\x82\xAC", {0x80}},
    {"Oe", "\xC5\x93", {0x9C}},
    {"Scaron", "\xC5\xA1", {0x9A}},
    {"RightQuote", "\xE2\x80\x99", {0x92}},
    {"AcuteAlone", "\xC2\xB4", {0xB4}},
    {"Composed", "a\xC3\xA7\xC3\xA3o", {'a', 0xE7, 0xE3, 'o'}},
    {"GreekAlphaDropped", "\xCE\xB1", {}},
    {"EmojiDropped", "\xF0\x9F\x98\x80", {}},
    {"DroppedBetween", "a\xCE\xB1" "b", {'a', 'b'}},
    {"MalformedDropped", "a\xC3" "b", {'a', 'b'}},
    {"Empty", "", {}},
};

class TSdlTextTest : public testing::TestWithParam<TText> {};

TEST_P(TSdlTextTest, BytesTyped) {
  const std::string ansi = AnsiOfSdlText(GetParam().Utf8);
  EXPECT_EQ(std::vector<std::uint8_t>(ansi.begin(), ansi.end()), GetParam().Ansi);
}

INSTANTIATE_TEST_SUITE_P(Text, TSdlTextTest, testing::ValuesIn(kTexts), CaseName<TText>);

}  // namespace
