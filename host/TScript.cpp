/*
 * Turns the text of a dialog script into a list of actions, with key names and typed text already
 * expanded into the input events they stand for. ParseScript reads line by line and hands key
 * names to KeyEvents, which looks the name up in kKeysyms for a virtual key and then asks KeyOfVk
 * what character that key types. Both work from the US layout and keep no state between calls.
 * Everything is checked while parsing, so the first bad line throws and the caller gets no partial
 * list.
 */
#include "TScript.h"

#include <charconv>
#include <optional>

#include "win/Codepage.h"
#include "win/WinTypes.h"

namespace Edita {
namespace {

using K = Win::TInputEvent::TKind;

struct TKeyInfo {
  std::uint16_t Vk;
  char Plain;    // the character without Shift, 0 for none
  char Shifted;  // with Shift
};

// Holds the key and its Shift state but not the character, which KeyOfVk works out afterwards, so
// a new row for a typing key needs a case there too.
struct TKeysym {
  std::string_view Name;
  std::uint16_t Vk;
  bool Shift;  // the US layout needs Shift for it
};

// Keys of the US layout that type something, by the keysym of their plain character.
std::optional<TKeyInfo> KeyOfVk(std::uint16_t vk) {
  // Indexed by the digit itself, so it starts with the shifted 0: '2' - '0' is 2, which gives '@'.
  static constexpr std::string_view digitsShifted = ")!@#$%^&*(";
  // Virtual keys of letters and digits equal their uppercase ASCII codes, so the code doubles as
  // the shifted letter: 0x41 gives 'a' and 'A'.
  if (vk >= 'A' && vk <= 'Z') return TKeyInfo{vk, static_cast<char>(vk - 'A' + 'a'), static_cast<char>(vk)};
  if (vk >= '0' && vk <= '9') return TKeyInfo{vk, static_cast<char>(vk), digitsShifted[vk - '0']};
  switch (vk) {
    case Win::VK_SPACE: return TKeyInfo{vk, ' ', ' '};
    case Win::VK_OEM_COMMA: return TKeyInfo{vk, ',', '<'};
    case Win::VK_OEM_PERIOD: return TKeyInfo{vk, '.', '>'};
    case Win::VK_OEM_2: return TKeyInfo{vk, '/', '?'};
    case Win::VK_OEM_MINUS: return TKeyInfo{vk, '-', '_'};
    case Win::VK_OEM_PLUS: return TKeyInfo{vk, '=', '+'};
    case Win::VK_OEM_1: return TKeyInfo{vk, ';', ':'};
    case Win::VK_OEM_7: return TKeyInfo{vk, '\'', '"'};
    case Win::VK_OEM_3: return TKeyInfo{vk, '`', '~'};
    case Win::VK_OEM_4: return TKeyInfo{vk, '[', '{'};
    case Win::VK_OEM_6: return TKeyInfo{vk, ']', '}'};
    case Win::VK_OEM_5: return TKeyInfo{vk, '\\', '|'};
    default: return std::nullopt;
  }
}

// Names match exactly, case included. Letters and plain digits have no rows because KeyEvents
// handles them first. "exclam" shows how a row is used: key '1' with Shift, which KeyOfVk turns
// into '!'.
constexpr TKeysym kKeysyms[] = {
    {"Return", Win::VK_RETURN, false},    {"KP_Enter", Win::VK_RETURN, false},
    {"Escape", Win::VK_ESCAPE, false},    {"BackSpace", Win::VK_BACK, false},
    {"Delete", Win::VK_DELETE, false},    {"Tab", Win::VK_TAB, false},
    {"Shift_L", Win::VK_SHIFT, false},    {"Shift_R", Win::VK_SHIFT, false},
    {"Caps_Lock", Win::VK_CAPITAL, false}, {"Control_L", Win::VK_CONTROL, false},
    {"Control_R", Win::VK_CONTROL, false}, {"Alt_L", Win::VK_MENU, false},
    {"Left", Win::VK_LEFT, false},        {"Right", Win::VK_RIGHT, false},
    {"Up", Win::VK_UP, false},            {"Down", Win::VK_DOWN, false},
    {"Home", Win::VK_HOME, false},        {"End", Win::VK_END, false},
    {"Insert", Win::VK_INSERT, false},
    {"space", Win::VK_SPACE, false},      {"comma", Win::VK_OEM_COMMA, false},
    {"period", Win::VK_OEM_PERIOD, false}, {"slash", Win::VK_OEM_2, false},
    {"minus", Win::VK_OEM_MINUS, false},  {"equal", Win::VK_OEM_PLUS, false},
    {"semicolon", Win::VK_OEM_1, false},  {"apostrophe", Win::VK_OEM_7, false},
    {"grave", Win::VK_OEM_3, false},      {"bracketleft", Win::VK_OEM_4, false},
    {"bracketright", Win::VK_OEM_6, false}, {"backslash", Win::VK_OEM_5, false},
    {"underscore", Win::VK_OEM_MINUS, true}, {"less", Win::VK_OEM_COMMA, true},
    {"greater", Win::VK_OEM_PERIOD, true}, {"question", Win::VK_OEM_2, true},
    {"plus", Win::VK_OEM_PLUS, true},     {"colon", Win::VK_OEM_1, true},
    {"quotedbl", Win::VK_OEM_7, true},    {"asciitilde", Win::VK_OEM_3, true},
    {"braceleft", Win::VK_OEM_4, true},   {"braceright", Win::VK_OEM_6, true},
    {"bar", Win::VK_OEM_5, true},         {"parenright", '0', true},
    {"exclam", '1', true},                {"at", '2', true},
    {"numbersign", '3', true},            {"dollar", '4', true},
    {"percent", '5', true},               {"asciicircum", '6', true},
    {"ampersand", '7', true},             {"asterisk", '8', true},
    {"parenleft", '9', true},
};

Win::TInputEvent Key(K kind, std::uint16_t vk) {
  Win::TInputEvent e{kind};
  e.Key = vk;
  return e;
}

Win::TInputEvent Char(std::uint8_t c) {
  Win::TInputEvent e{K::Char};
  e.Char = c;
  return e;
}

// The whole string must be a number that fits an int: "-5" passes, while "", "+5", "5px" and an
// overflowing value fail.
bool ParseInt(std::string_view s, int& value) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

// One key stroke as events, in the order a keyboard gives them. "A" becomes Shift down, key 0x41
// down, Char 'A', key up, Shift up; "Return" has only down and up, since KeyOfVk knows no
// character for it. A Caps_Lock stroke does not alter the characters of later calls.
std::vector<Win::TInputEvent> KeyEvents(std::string_view keyName) {
  bool shift = false;
  if (keyName.substr(0, 6) == "shift+") {
    shift = true;
    keyName.remove_prefix(6);
  }
  std::uint16_t vk = 0;
  std::optional<std::uint8_t> foreign;  // a keysym the US layout lacks: its own key
  if (keyName.size() == 1 && keyName[0] >= 'a' && keyName[0] <= 'z') {
    vk = static_cast<std::uint16_t>(keyName[0] - 'a' + 'A');
  } else if (keyName.size() == 1 && keyName[0] >= 'A' && keyName[0] <= 'Z') {
    vk = static_cast<std::uint16_t>(keyName[0]);
    shift = true;
  } else if (keyName.size() == 1 && keyName[0] >= '0' && keyName[0] <= '9') {
    vk = static_cast<std::uint16_t>(keyName[0]);
  } else if (keyName == "ccedilla" || keyName == "Ccedilla") {
    // The character's Windows-1252 byte. It is carried apart from the key because KeyOfVk would
    // answer ';' for VK_OEM_1; the case is in the byte, so no Shift events are sent.
    foreign = keyName[0] == 'c' ? 0xE7 : 0xC7;
    vk = Win::VK_OEM_1;
  } else {
    for (const TKeysym& k : kKeysyms)
      if (k.Name == keyName) {
        vk = k.Vk;
        // Either source of Shift is enough: "underscore", "shift+minus" and "shift+underscore"
        // give the same events.
        shift = shift || k.Shift;
        break;
      }
  }
  // Zero still means nothing matched. Any "shift+" has been cut off by now, so the message for
  // "shift+foo" names 'foo'.
  if (vk == 0) throw std::invalid_argument("unknown key '" + std::string(keyName) + "'");

  std::vector<Win::TInputEvent> events;
  if (shift && !foreign) events.push_back(Key(K::KeyDown, Win::VK_SHIFT));
  events.push_back(Key(K::KeyDown, vk));
  if (foreign) {
    events.push_back(Char(*foreign));
  } else if (const auto info = KeyOfVk(vk)) {
    events.push_back(Char(static_cast<std::uint8_t>(shift ? info->Shifted : info->Plain)));
  }
  events.push_back(Key(K::KeyUp, vk));
  if (shift && !foreign) events.push_back(Key(K::KeyUp, Win::VK_SHIFT));
  return events;
}

std::vector<TAction> ParseScript(std::string_view text) {
  std::vector<TAction> actions;
  int lineNo = 0;
  while (!text.empty()) {
    // Blank lines and comments count too, so the numbers in errors match the script as an editor
    // shows it.
    ++lineNo;
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // Without a newline this was the last line, and the empty remainder ends the loop. A final
    // newline adds no extra line.
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t start = line.find_first_not_of(" \t");
    // '#' starts a comment only as the first non-blank character; after an action it is an
    // ordinary argument.
    if (start == std::string_view::npos || line[start] == '#') continue;
    line.remove_prefix(start);
    const std::size_t sp = line.find(' ');
    const std::string_view verb = line.substr(0, sp);
    // Just the one space after the verb is dropped. 'type' uses this text as it stands, so further
    // spaces, leading or trailing, are typed.
    const std::string_view rest = sp == std::string_view::npos ? std::string_view() : line.substr(sp + 1);
    // Called on the spot. The pieces are views into the caller's text, so names are copied into
    // the action, which may outlive it.
    const auto words = [&] {
      std::vector<std::string_view> out;
      std::string_view r = rest;
      while (!r.empty()) {
        const std::size_t b = r.find_first_not_of(" \t");
        if (b == std::string_view::npos) break;
        r.remove_prefix(b);
        const std::size_t e = r.find_first_of(" \t");
        out.push_back(r.substr(0, e));
        r = e == std::string_view::npos ? std::string_view() : r.substr(e);
      }
      return out;
    }();
    TAction a;
    a.Line = lineNo;
    if (verb == "click") {
      if (words.size() != 1) throw EScriptError(lineNo, "'click' takes one component name, as in 'click sbtq'");
      a.Kind = TAction::TKind::Click;
      a.Name = std::string(words[0]);
    } else if (verb == "press" || verb == "release" || verb == "move") {
      if (words.size() != 2 || !ParseInt(words[0], a.X) || !ParseInt(words[1], a.Y))
        throw EScriptError(lineNo, "'" + std::string(verb) + "' takes two whole numbers, X and Y");
      a.Kind = verb == "press" ? TAction::TKind::Press : verb == "release" ? TAction::TKind::Release : TAction::TKind::Move;
    } else if (verb == "key") {
      if (words.size() != 1) throw EScriptError(lineNo, "'key' takes one key name, as in 'key Return' or 'key shift+a'");
      a.Kind = TAction::TKind::Key;
      try {
        a.Events = KeyEvents(words[0]);
      } catch (const std::invalid_argument& e) {
        // KeyEvents knows nothing of lines, so its error is rethrown with the line number added.
        throw EScriptError(lineNo, e.what());
      }
    } else if (verb == "type") {
      a.Kind = TAction::TKind::Type;
      // A character the code page lacks fails the line instead of being replaced, so a script
      // never types something other than what it says.
      const Win::TUtf8Result r = Win::Utf8ToAnsi(rest, Win::TUnmappable::Fail);
      if (!r.Ok)
        throw EScriptError(lineNo, r.Malformed ? "malformed UTF-8 in 'type'" : Win::DescribeUnmappable(r.BadCodePoint));
      // One Char event for each converted byte, with no key down or up around it, unlike 'key'. A
      // bare 'type' is accepted and has no events.
      for (char c : r.Ansi) a.Events.push_back(Char(static_cast<std::uint8_t>(c)));
    } else if (verb == "close") {
      if (!words.empty()) throw EScriptError(lineNo, "'close' takes nothing");
      a.Kind = TAction::TKind::Close;
    } else if (verb == "screenshot") {
      if (words.size() != 1) throw EScriptError(lineNo, "'screenshot' takes one file name");
      a.Kind = TAction::TKind::Screenshot;
      a.Name = std::string(words[0]);
    } else {
      throw EScriptError(lineNo, "unknown action '" + std::string(verb) +
                                     "': use click, press, release, move, key, type, close or screenshot");
    }
    actions.push_back(std::move(a));
  }
  return actions;
}

}  // namespace Edita
