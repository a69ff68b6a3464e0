// X key presses as the window system sees them: the virtual key of each press and the
// Windows-1252 text it types, dead accents included. No X connection: keysyms and keycodes are
// given as the server would report them.
#include "backends/common/Keysyms.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#define XK_PUBLISHING
#include <X11/keysym.h>

#include <cstdint>
#include <string>
#include <vector>

#include "win/WinTypes.h"

namespace {

using namespace Win;

// X keycodes of the evdev driver: the kernel's key number plus 8.
constexpr unsigned Keycode(unsigned evdevKey) { return evdevKey + 8; }

template <typename TCase>
std::string CaseName(const testing::TestParamInfo<TCase>& info) {
  return info.param.Name;
}

// -- Virtual keys --------------------------------------------------------------------------

// A key of the US layout: where it is, what it is labelled, and the virtual key Windows gives it.
struct TUsKey {
  const char* Name;
  unsigned EvdevKey;
  unsigned long Keysym;
  std::uint16_t VirtualKey;
};
void PrintTo(const TUsKey& c, std::ostream* os) { *os << c.Name; }

const TUsKey kUsKeys[] = {
    {"One", KEY_1, XK_1, '1'},
    {"Zero", KEY_0, XK_0, '0'},
    {"Minus", KEY_MINUS, XK_minus, VK_OEM_MINUS},
    {"Equal", KEY_EQUAL, XK_equal, VK_OEM_PLUS},
    {"Q", KEY_Q, XK_q, 'Q'},
    {"P", KEY_P, XK_p, 'P'},
    {"BracketLeft", KEY_LEFTBRACE, XK_bracketleft, VK_OEM_4},
    {"BracketRight", KEY_RIGHTBRACE, XK_bracketright, VK_OEM_6},
    {"A", KEY_A, XK_a, 'A'},
    {"L", KEY_L, XK_l, 'L'},
    {"Semicolon", KEY_SEMICOLON, XK_semicolon, VK_OEM_1},
    {"Apostrophe", KEY_APOSTROPHE, XK_apostrophe, VK_OEM_7},
    {"Grave", KEY_GRAVE, XK_grave, VK_OEM_3},
    {"Backslash", KEY_BACKSLASH, XK_backslash, VK_OEM_5},
    {"Z", KEY_Z, XK_z, 'Z'},
    {"M", KEY_M, XK_m, 'M'},
    {"Comma", KEY_COMMA, XK_comma, VK_OEM_COMMA},
    {"Period", KEY_DOT, XK_period, VK_OEM_PERIOD},
    {"Slash", KEY_SLASH, XK_slash, VK_OEM_2},
};

class TUsKeyTest : public testing::TestWithParam<TUsKey> {};

// The same virtual key whether it is found by the key's symbol or by its position.
TEST_P(TUsKeyTest, SymbolAndPositionGiveTheWindowsKey) {
  EXPECT_EQ(VirtualKeyFromKeysym(GetParam().Keysym), GetParam().VirtualKey);
  EXPECT_EQ(VirtualKeyFromKeycode(Keycode(GetParam().EvdevKey)), GetParam().VirtualKey);
}

INSTANTIATE_TEST_SUITE_P(Keys, TUsKeyTest, testing::ValuesIn(kUsKeys), CaseName<TUsKey>);

struct TSymKey {
  const char* Name;
  unsigned long Keysym;
  std::uint16_t VirtualKey;
};
void PrintTo(const TSymKey& c, std::ostream* os) { *os << c.Name; }

// Keys found by their symbol only. 0: the key at that position decides.
const TSymKey kSymKeys[] = {
    {"UpperCaseLetter", XK_Z, 'Z'},
    {"Return", XK_Return, VK_RETURN},
    {"KeypadEnter", XK_KP_Enter, VK_RETURN},
    {"BackSpace", XK_BackSpace, VK_BACK},
    {"Delete", XK_Delete, VK_DELETE},
    {"Escape", XK_Escape, VK_ESCAPE},
    {"ShiftTab", XK_ISO_Left_Tab, VK_TAB},
    {"ShiftLeft", XK_Shift_L, VK_SHIFT},
    {"ShiftRight", XK_Shift_R, VK_SHIFT},
    {"AltGr", XK_ISO_Level3_Shift, VK_MENU},
    {"CapsLock", XK_Caps_Lock, VK_CAPITAL},
    {"Space", XK_space, VK_SPACE},
    {"F1", XK_F1, VK_F1},
    {"F24", XK_F24, VK_F1 + 23},
    {"Keypad0", XK_KP_0, VK_NUMPAD0},
    {"Keypad9", XK_KP_9, VK_NUMPAD0 + 9},
    {"KeypadDecimal", XK_KP_Decimal, VK_DECIMAL},
    {"KeypadHome", XK_KP_Home, VK_HOME},
    {"KeypadBegin", XK_KP_Begin, VK_CLEAR},
    {"KeypadPageDown", XK_KP_Next, VK_NEXT},
    {"KeypadDelete", XK_KP_Delete, VK_DELETE},
    {"CCedilla", XK_ccedilla, 0},
    {"DeadAcute", XK_dead_acute, 0},
    {"EuroSign", XK_EuroSign, 0},
};

class TSymKeyTest : public testing::TestWithParam<TSymKey> {};

TEST_P(TSymKeyTest, VirtualKeyOfTheSymbol) {
  EXPECT_EQ(VirtualKeyFromKeysym(GetParam().Keysym), GetParam().VirtualKey);
}

INSTANTIATE_TEST_SUITE_P(Keys, TSymKeyTest, testing::ValuesIn(kSymKeys), CaseName<TSymKey>);

TEST(VirtualKeyFromKeycodeTest, KeysBesideTheRowsHaveNone) {
  // The neighbours of each row: a row one key too long or starting one key early shows here.
  const unsigned outside[] = {0, KEY_ESC, KEY_BACKSPACE, KEY_TAB, KEY_ENTER, KEY_LEFTCTRL, KEY_LEFTSHIFT,
                              KEY_RIGHTSHIFT, KEY_SPACE, KEY_KP7};
  for (const unsigned key : outside) EXPECT_EQ(VirtualKeyFromKeycode(Keycode(key)), 0) << "evdev key " << key;
}

// A key press as X reports it: the key's unshifted symbol, the symbol typed, the keycode.
struct TPress {
  const char* Name;
  unsigned long Unshifted;
  unsigned long Typed;
  unsigned EvdevKey;
  std::uint16_t VirtualKey;
};
void PrintTo(const TPress& c, std::ostream* os) { *os << c.Name; }

const TPress kPresses[] = {
    {"ShiftedLetter", XK_a, XK_A, KEY_A, 'A'},
    {"ShiftedDigit", XK_1, XK_exclam, KEY_1, '1'},
    {"AltGrSymbol", XK_e, XK_EuroSign, KEY_E, 'E'},
    // French AZERTY: the layout's label wins over the US position.
    {"AzertyA", XK_a, XK_a, KEY_Q, 'A'},
    // Brazilian ABNT2 and German letters with no virtual key of their own: the US position.
    {"AbntCCedilla", XK_ccedilla, XK_Ccedilla, KEY_SEMICOLON, VK_OEM_1},
    {"AbntDeadAcute", XK_dead_acute, XK_dead_acute, KEY_LEFTBRACE, VK_OEM_4},
    {"GermanODiaeresis", XK_odiaeresis, XK_odiaeresis, KEY_SEMICOLON, VK_OEM_1},
    {"KeypadDigitNumLock", XK_KP_End, XK_KP_1, KEY_KP1, VK_NUMPAD0 + 1},
    {"KeypadDigitNoNumLock", XK_KP_End, XK_KP_End, KEY_KP1, VK_END},
    {"KeypadDecimalNumLock", XK_KP_Delete, XK_KP_Decimal, KEY_KPDOT, VK_DECIMAL},
    {"KeypadDecimalNoNumLock", XK_KP_Delete, XK_KP_Delete, KEY_KPDOT, VK_DELETE},
    // German, Brazilian, Nordic layouts: the keypad's decimal key types a comma.
    {"KeypadCommaNumLock", XK_KP_Delete, XK_KP_Separator, KEY_KPDOT, VK_DECIMAL},
    {"NoVirtualKey", XK_Num_Lock, XK_Num_Lock, KEY_NUMLOCK, 0},
};

class TPressTest : public testing::TestWithParam<TPress> {};

TEST_P(TPressTest, VirtualKeyOfThePress) {
  const TPress& p = GetParam();
  EXPECT_EQ(VirtualKeyOf(p.Unshifted, p.Typed, Keycode(p.EvdevKey)), p.VirtualKey);
}

INSTANTIATE_TEST_SUITE_P(Keys, TPressTest, testing::ValuesIn(kPresses), CaseName<TPress>);

// -- Characters ----------------------------------------------------------------------------

TEST(CodePointOfKeysymTest, CharactersOfTheSymbols) {
  const struct {
    unsigned long Keysym;
    char32_t CodePoint;
  } cases[] = {
      {XK_space, U' '},
      {XK_asciitilde, U'~'},
      {XK_nobreakspace, 0xA0},
      {XK_ydiaeresis, 0xFF},
      {XK_EuroSign, 0x20AC},
      {XK_OE, 0x0152},
      {XK_Zcaron, 0x017D},
      {XK_enfilledcircbullet, 0x2022},
      {XK_doublelowquotemark, 0x201E},
      {0x1000153, 0x0153},  // Unicode keysyms: 0x01000000 + the code point
      {0x10003B1, 0x03B1},
      {0x101F600, 0x1F600},
      {XK_KP_5, U'5'},
      {XK_KP_Decimal, U'.'},
      {XK_KP_Separator, U','},
      {XK_KP_Divide, U'/'},
      // Control characters, as keysyms or as Unicode keysyms, type nothing.
      {XK_Return, 0},
      {XK_BackSpace, 0},
      {XK_Delete, 0},
      {XK_KP_Enter, 0},
      {XK_KP_Home, 0},
      {XK_Shift_L, 0},
      {XK_dead_acute, 0},
      {0x100000D, 0},
      {0x100007F, 0},
      {0x1000085, 0},
      {0x1110000, 0},  // beyond Unicode
  };
  for (const auto& c : cases)
    EXPECT_EQ(static_cast<std::uint32_t>(CodePointOfKeysym(c.Keysym)), static_cast<std::uint32_t>(c.CodePoint))
        << "keysym 0x" << std::hex << c.Keysym;
}

// Successive presses and the bytes each one types.
struct TTyping {
  const char* Name;
  std::vector<unsigned long> Keysyms;
  std::vector<std::vector<std::uint8_t>> Typed;  // one entry per press
};
void PrintTo(const TTyping& c, std::ostream* os) { *os << c.Name; }

const TTyping kTyping[] = {
    {"Letter", {XK_a}, {{'a'}}},
    {"CCedilla", {XK_ccedilla}, {{0xE7}}},
    {"UpperCCedilla", {XK_Ccedilla}, {{0xC7}}},
    {"EuroSign", {XK_EuroSign}, {{0x80}}},
    {"UnicodeOe", {0x1000153}, {{0x9C}}},
    {"ScaronLegacy", {XK_scaron}, {{0x9A}}},
    {"RightQuoteLegacy", {XK_rightsinglequotemark}, {{0x92}}},
    {"GreekAlpha", {0x10003B1}, {{}}},
    {"KeypadDigit", {XK_KP_7}, {{'7'}}},
    {"KeypadComma", {XK_KP_Separator}, {{','}}},
    {"KeypadHome", {XK_KP_Home}, {{}}},
    {"Return", {XK_Return}, {{}}},
    {"BackSpace", {XK_BackSpace}, {{}}},
    // An accent types nothing until the next key.
    {"AcuteE", {XK_dead_acute, XK_e}, {{}, {0xE9}}},
    {"AcuteC", {XK_dead_acute, XK_c}, {{}, {0xE7}}},
    {"AcuteUpperY", {XK_dead_acute, XK_Y}, {{}, {0xDD}}},
    {"GraveA", {XK_dead_grave, XK_a}, {{}, {0xE0}}},
    {"CircumflexUpperO", {XK_dead_circumflex, XK_O}, {{}, {0xD4}}},
    {"TildeA", {XK_dead_tilde, XK_a}, {{}, {0xE3}}},
    {"TildeUpperN", {XK_dead_tilde, XK_N}, {{}, {0xD1}}},
    {"DiaeresisU", {XK_dead_diaeresis, XK_u}, {{}, {0xFC}}},
    {"DiaeresisUpperY", {XK_dead_diaeresis, XK_Y}, {{}, {0x9F}}},
    {"CedillaUpperC", {XK_dead_cedilla, XK_C}, {{}, {0xC7}}},
    // Shift, Caps Lock and AltGr between the accent and its letter leave it waiting.
    {"AcuteShiftE", {XK_dead_acute, XK_Shift_L, XK_E}, {{}, {}, {0xC9}}},
    {"TildeCapsLockA", {XK_dead_tilde, XK_Caps_Lock, XK_A}, {{}, {}, {0xC3}}},
    {"CircumflexAltGrE", {XK_dead_circumflex, XK_ISO_Level3_Shift, XK_e}, {{}, {}, {0xEA}}},
    // Followed by a space: the accent alone.
    {"AcuteSpace", {XK_dead_acute, XK_space}, {{}, {0xB4}}},
    {"GraveSpace", {XK_dead_grave, XK_space}, {{}, {'`'}}},
    {"CircumflexSpace", {XK_dead_circumflex, XK_space}, {{}, {'^'}}},
    {"TildeSpace", {XK_dead_tilde, XK_space}, {{}, {'~'}}},
    {"DiaeresisSpace", {XK_dead_diaeresis, XK_space}, {{}, {0xA8}}},
    {"CedillaSpace", {XK_dead_cedilla, XK_space}, {{}, {0xB8}}},
    // Followed by a character it does not accent: the accent, then the character.
    {"AcuteX", {XK_dead_acute, XK_x}, {{}, {0xB4, 'x'}}},
    {"TildeE", {XK_dead_tilde, XK_e}, {{}, {'~', 'e'}}},
    {"CedillaA", {XK_dead_cedilla, XK_a}, {{}, {0xB8, 'a'}}},
    {"CircumflexDigit", {XK_dead_circumflex, XK_1}, {{}, {'^', '1'}}},
    {"GraveKeypadDigit", {XK_dead_grave, XK_KP_2}, {{}, {'`', '2'}}},
    {"AcuteEuroSign", {XK_dead_acute, XK_EuroSign}, {{}, {0xB4, 0x80}}},
    {"GraveGreekAlpha", {XK_dead_grave, 0x10003B1}, {{}, {'`'}}},
    // The accent is used once: the letter after the accented one is plain.
    {"AcuteEThenE", {XK_dead_acute, XK_e, XK_e}, {{}, {0xE9}, {'e'}}},
    {"AcuteSpaceThenE", {XK_dead_acute, XK_space, XK_e}, {{}, {0xB4}, {'e'}}},
    // A second accent: the first is typed alone, the second waits for its letter.
    {"AcuteTildeA", {XK_dead_acute, XK_dead_tilde, XK_a}, {{}, {0xB4}, {0xE3}}},
    // The same accent twice: typed once, and nothing left waiting for the letter.
    {"AcuteTwiceA", {XK_dead_acute, XK_dead_acute, XK_a}, {{}, {0xB4}, {'a'}}},
    {"DiaeresisCedillaSpace", {XK_dead_diaeresis, XK_dead_cedilla, XK_space}, {{}, {0xA8}, {0xB8}}},
};

class TTypingTest : public testing::TestWithParam<TTyping> {};

TEST_P(TTypingTest, BytesTypedByEachPress) {
  const TTyping& t = GetParam();
  ASSERT_EQ(t.Keysyms.size(), t.Typed.size());
  TKeyText text;
  for (std::size_t i = 0; i < t.Keysyms.size(); ++i) {
    const std::string typed = text.Press(t.Keysyms[i]);
    EXPECT_EQ(std::vector<std::uint8_t>(typed.begin(), typed.end()), t.Typed[i])
        << "press " << i << ", keysym 0x" << std::hex << t.Keysyms[i];
  }
}

INSTANTIATE_TEST_SUITE_P(Text, TTypingTest, testing::ValuesIn(kTyping), CaseName<TTyping>);

TEST(KeyTextTest, ResetDropsTheWaitingAccent) {
  TKeyText text;
  EXPECT_EQ(text.Press(XK_dead_acute), "");
  text.Reset();
  EXPECT_EQ(text.Press(XK_e), "e");
}

}  // namespace
