#include "backends/common/Keysyms.h"

// The publishing symbols hold the typographic characters of the code page.
#define XK_PUBLISHING
#include <X11/keysym.h>

#include <optional>
#include <string_view>

#include "win/Codepage.h"
#include "win/WinTypes.h"

namespace Win {
namespace {

// Symbols outside Latin-1 that have a Windows-1252 character.
struct TLegacySym {
  unsigned long Keysym;
  char32_t CodePoint;
};
constexpr TLegacySym kLegacy[] = {
    {XK_EuroSign, 0x20AC},  {XK_OE, 0x0152},        {XK_oe, 0x0153},
    {XK_Ydiaeresis, 0x0178}, {XK_Scaron, 0x0160},   {XK_scaron, 0x0161},
    {XK_Zcaron, 0x017D},    {XK_zcaron, 0x017E},    {XK_trademark, 0x2122},
    {XK_emdash, 0x2014},    {XK_endash, 0x2013},    {XK_ellipsis, 0x2026},
    {XK_leftsinglequotemark, 0x2018}, {XK_rightsinglequotemark, 0x2019},
    {XK_leftdoublequotemark, 0x201C}, {XK_rightdoublequotemark, 0x201D},
    {XK_singlelowquotemark, 0x201A},  {XK_doublelowquotemark, 0x201E},
    {XK_dagger, 0x2020},    {XK_doubledagger, 0x2021}, {XK_permille, 0x2030},
    {XK_enfilledcircbullet, 0x2022},
};

// An accent key, the character it types alone, and the letters it accents.
struct TDeadKey {
  unsigned long Keysym;
  char32_t Alone;
  std::u32string_view Bases;
  // Runs parallel to Bases: the letter at an index there becomes the character at the same index
  // here, so both strings need the same length and order. For the acute accent, "c" is at index 6
  // and so is "ç".
  std::u32string_view Accented;
};
constexpr TDeadKey kDeadKeys[] = {
    {XK_dead_grave, U'`', U"aeiouAEIOU", U"àèìòùÀÈÌÒÙ"},
    // US-international and several Latin layouts type "ç" as acute accent and c.
    {XK_dead_acute, U'´', U"aeiouycAEIOUYC", U"áéíóúýçÁÉÍÓÚÝÇ"},
    {XK_dead_circumflex, U'^', U"aeiouAEIOU", U"âêîôûÂÊÎÔÛ"},
    {XK_dead_tilde, U'~', U"anoANO", U"ãñõÃÑÕ"},
    {XK_dead_diaeresis, U'¨', U"aeiouyAEIOUY", U"äëïöüÿÄËÏÖÜŸ"},
    {XK_dead_cedilla, U'¸', U"cC", U"çÇ"},
};

// No entry has keysym 0, so looking up an FDead of 0 gives null, which Press reads as "no accent
// pending".
const TDeadKey* FindDead(unsigned long keysym) {
  for (const TDeadKey& dead : kDeadKeys)
    if (dead.Keysym == keysym) return &dead;
  return nullptr;
}

// A character without a byte in the code page is dropped silently; nothing is put in its place.
void AppendAnsi(std::string& out, char32_t codePoint) {
  if (const std::optional<std::uint8_t> byte = CodePointToAnsi(codePoint))
    out.push_back(static_cast<char>(*byte));
}

}  // namespace

std::uint16_t VirtualKeyFromKeysym(unsigned long sym) {
  if (sym >= XK_a && sym <= XK_z) return static_cast<std::uint16_t>(sym - XK_a + 'A');
  if (sym >= XK_A && sym <= XK_Z) return static_cast<std::uint16_t>(sym);
  if (sym >= XK_0 && sym <= XK_9) return static_cast<std::uint16_t>(sym);
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return static_cast<std::uint16_t>(VK_NUMPAD0 + (sym - XK_KP_0));
  if (sym >= XK_F1 && sym <= XK_F24) return static_cast<std::uint16_t>(VK_F1 + (sym - XK_F1));
  switch (sym) {
    case XK_Return:
    case XK_KP_Enter: return VK_RETURN;
    case XK_Escape: return VK_ESCAPE;
    case XK_BackSpace: return VK_BACK;
    case XK_Delete:
    case XK_KP_Delete: return VK_DELETE;
    case XK_Tab:
    case XK_ISO_Left_Tab: return VK_TAB;
    case XK_Shift_L:
    case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L:
    case XK_Control_R: return VK_CONTROL;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_ISO_Level3_Shift: return VK_MENU;
    case XK_Caps_Lock: return VK_CAPITAL;
    case XK_space: return VK_SPACE;
    case XK_KP_Multiply: return VK_MULTIPLY;
    case XK_KP_Add: return VK_ADD;
    case XK_KP_Subtract: return VK_SUBTRACT;
    case XK_KP_Decimal:
    case XK_KP_Separator: return VK_DECIMAL;
    case XK_KP_Divide: return VK_DIVIDE;
    case XK_Left:
    case XK_KP_Left: return VK_LEFT;
    case XK_Up:
    case XK_KP_Up: return VK_UP;
    case XK_Right:
    case XK_KP_Right: return VK_RIGHT;
    case XK_Down:
    case XK_KP_Down: return VK_DOWN;
    case XK_Home:
    case XK_KP_Home: return VK_HOME;
    case XK_KP_Begin: return VK_CLEAR;
    case XK_End:
    case XK_KP_End: return VK_END;
    case XK_Prior:
    case XK_KP_Prior: return VK_PRIOR;
    case XK_Next:
    case XK_KP_Next: return VK_NEXT;
    case XK_Insert:
    case XK_KP_Insert: return VK_INSERT;
    case XK_comma: return VK_OEM_COMMA;
    case XK_minus: return VK_OEM_MINUS;
    case XK_period: return VK_OEM_PERIOD;
    case XK_slash: return VK_OEM_2;
    case XK_semicolon: return VK_OEM_1;
    case XK_equal: return VK_OEM_PLUS;
    case XK_grave: return VK_OEM_3;
    case XK_bracketleft: return VK_OEM_4;
    case XK_backslash: return VK_OEM_5;
    case XK_bracketright: return VK_OEM_6;
    case XK_apostrophe: return VK_OEM_7;
    default: return 0;
  }
}

std::uint16_t VirtualKeyFromKeycode(unsigned keycode) {
  // evdev numbers plus the 8 X adds; rows of a US keyboard from the digits down.
  constexpr std::string_view kRows[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  constexpr unsigned kFirst[] = {2 + 8, 16 + 8, 30 + 8, 44 + 8};
  for (int row = 0; row < 4; ++row)
    if (keycode >= kFirst[row] && keycode < kFirst[row] + kRows[row].size())
      return static_cast<std::uint8_t>(kRows[row][keycode - kFirst[row]]);
  switch (keycode) {
    case 12 + 8: return VK_OEM_MINUS;
    case 13 + 8: return VK_OEM_PLUS;
    case 26 + 8: return VK_OEM_4;
    case 27 + 8: return VK_OEM_6;
    case 39 + 8: return VK_OEM_1;
    case 40 + 8: return VK_OEM_7;
    case 41 + 8: return VK_OEM_3;
    case 43 + 8: return VK_OEM_5;
    case 51 + 8: return VK_OEM_COMMA;
    case 52 + 8: return VK_OEM_PERIOD;
    case 53 + 8: return VK_OEM_2;
    default: return 0;
  }
}

std::uint16_t VirtualKeyOf(unsigned long unshifted, unsigned long typed, unsigned keycode) {
  // The keypad's decimal key types KP_Separator (a comma) on German, Brazilian, Nordic layouts.
  const bool keypadDigit =
      (typed >= XK_KP_0 && typed <= XK_KP_9) || typed == XK_KP_Decimal || typed == XK_KP_Separator;
  // With Num Lock on, a keypad key may have KP_End unshifted but type KP_1, and the typed symbol
  // makes it VK_NUMPAD1. With Num Lock off it types KP_End, which is no digit, so the unshifted
  // symbol gives VK_END.
  const std::uint16_t key = VirtualKeyFromKeysym(keypadDigit ? typed : unshifted);
  return key != 0 ? key : VirtualKeyFromKeycode(keycode);
}

char32_t CodePointOfKeysym(unsigned long sym) {
  // Latin-1 keysyms equal their code points. The gap from 0x7F to 0x9F holds control codes, which
  // type nothing.
  if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) return static_cast<char32_t>(sym);
  // Symbols made from a code point: 0x01000000 + U.
  if ((sym & 0xFF000000UL) == 0x01000000UL) {
    const auto cp = static_cast<char32_t>(sym & 0x00FFFFFFUL);
    // 0x010020AC gives 0x20AC, the euro sign. Control codes and values beyond Unicode's last code
    // point, 0x10FFFF, give 0, as for a key that types nothing.
    return cp >= 0x20 && (cp < 0x7F || cp >= 0xA0) && cp <= 0x10FFFF ? cp : 0;
  }
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return static_cast<char32_t>('0' + (sym - XK_KP_0));
  switch (sym) {
    case XK_KP_Space: return U' ';
    case XK_KP_Multiply: return U'*';
    case XK_KP_Add: return U'+';
    case XK_KP_Subtract: return U'-';
    case XK_KP_Decimal: return U'.';
    case XK_KP_Separator: return U',';
    case XK_KP_Divide: return U'/';
    case XK_KP_Equal: return U'=';
    default: break;
  }
  // Reached only by symbols outside the ranges above, whose numbers do not follow from the code
  // point and have to be looked up.
  for (const TLegacySym& legacy : kLegacy)
    if (legacy.Keysym == sym) return legacy.CodePoint;
  return 0;
}

// FDead holds the keysym of an accent waiting for its letter, or 0. A dead key changes only what
// is pending, and types an earlier accent if there was one; a key with a character uses the
// pending accent up. For example, dead acute then "e" returns nothing and then the single byte of
// "é".
std::string TKeyText::Press(unsigned long keysym) {
  std::string typed;
  if (const TDeadKey* dead = FindDead(keysym)) {
    // The same accent twice types it once; another accent types the first and waits itself.
    if (FDead == keysym) {
      AppendAnsi(typed, dead->Alone);
      FDead = 0;
      return typed;
    }
    if (const TDeadKey* earlier = FindDead(FDead)) AppendAnsi(typed, earlier->Alone);
    FDead = keysym;
    return typed;
  }
  const char32_t cp = CodePointOfKeysym(keysym);
  // Returning before FDead is touched keeps the accent through a Shift press: dead acute, Shift,
  // "E" still gives "É".
  if (cp == 0) return typed;  // modifiers, control and function keys
  if (const TDeadKey* dead = FindDead(FDead)) {
    // Cleared before the cases below part, so that whichever one returns, the accent is used just
    // once.
    FDead = 0;
    if (cp == U' ') {
      AppendAnsi(typed, dead->Alone);
      return typed;
    }
    const std::size_t at = dead->Bases.find(cp);
    if (at != std::u32string_view::npos) {
      AppendAnsi(typed, dead->Accented[at]);
      return typed;
    }
    // No accented form is listed, so the accent goes out ahead of the letter: dead acute then "x"
    // types two bytes, "´" and "x".
    AppendAnsi(typed, dead->Alone);
  }
  AppendAnsi(typed, cp);
  return typed;
}

}  // namespace Win
