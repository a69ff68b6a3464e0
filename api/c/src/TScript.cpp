// The script reader of headless input: one reader a verb, chosen from kVerbs, each line read
// in full before the dialog opens.
#include "TScript.h"

#include <charconv>
#include <iterator>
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

struct TKeysym {
  std::string_view Name;
  std::uint16_t Vk;
  bool Shift;  // the US layout needs Shift for it
};

// Keys of the US layout that type something, by the keysym of their plain character.
std::optional<TKeyInfo> KeyOfVk(std::uint16_t vk) {
  static constexpr std::string_view digitsShifted = ")!@#$%^&*(";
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
    {"Insert", Win::VK_INSERT, false},    {"KP_Begin", Win::VK_CLEAR, false},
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

bool ParseInt(std::string_view s, int& value) {
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && end == s.data() + s.size();
}

// The key a keysym name is typed with: its virtual-key code, whether Shift is held for it and,
// for a keysym the US layout lacks, the character its own key types.
struct TKeyPress {
  std::uint16_t Vk = 0;
  bool Shift = false;
  std::optional<std::uint8_t> Foreign;
};

TKeyPress KeyPressOf(std::string_view keyName) {
  TKeyPress press;
  if (keyName.substr(0, 6) == "shift+") {
    press.Shift = true;
    keyName.remove_prefix(6);
  }
  if (keyName.size() == 1 && keyName[0] >= 'a' && keyName[0] <= 'z') {
    press.Vk = static_cast<std::uint16_t>(keyName[0] - 'a' + 'A');
  } else if (keyName.size() == 1 && keyName[0] >= 'A' && keyName[0] <= 'Z') {
    press.Vk = static_cast<std::uint16_t>(keyName[0]);
    press.Shift = true;
  } else if (keyName.size() == 1 && keyName[0] >= '0' && keyName[0] <= '9') {
    press.Vk = static_cast<std::uint16_t>(keyName[0]);
  } else if (keyName == "ccedilla" || keyName == "Ccedilla") {
    press.Foreign = keyName[0] == 'c' ? 0xE7 : 0xC7;
    press.Vk = Win::VK_OEM_1;
  } else {
    for (const TKeysym& k : kKeysyms)
      if (k.Name == keyName) {
        press.Vk = k.Vk;
        press.Shift = press.Shift || k.Shift;
        break;
      }
  }
  if (press.Vk == 0) throw std::invalid_argument("unknown key '" + std::string(keyName) + "'");
  return press;
}

// One line of the script that is neither blank nor a comment, split at its first space into
// the verb and the rest.
struct TScriptLine {
  int Number = 0;
  std::string_view Verb;
  std::string_view Rest;                // as written: 'type' types it whole, spaces included
  std::vector<std::string_view> Words;  // Rest split at spaces and tabs
};

// Takes the next line off the front of text, without its line break ("\n" or "\r\n").
std::string_view TakeLine(std::string_view& text) {
  const std::size_t nl = text.find('\n');
  std::string_view line = text.substr(0, nl);
  text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// What lies between the spaces and tabs of rest.
std::vector<std::string_view> Words(std::string_view rest) {
  std::vector<std::string_view> words;
  while (!rest.empty()) {
    const std::size_t b = rest.find_first_not_of(" \t");
    if (b == std::string_view::npos) break;
    rest.remove_prefix(b);
    const std::size_t e = rest.find_first_of(" \t");
    words.push_back(rest.substr(0, e));
    rest = e == std::string_view::npos ? std::string_view() : rest.substr(e);
  }
  return words;
}

// The line as verb and words; nothing for a blank line or one starting with '#'.
std::optional<TScriptLine> SplitLine(std::string_view line, int number) {
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos || line[start] == '#') return std::nullopt;
  line.remove_prefix(start);
  const std::size_t sp = line.find(' ');
  TScriptLine split;
  split.Number = number;
  split.Verb = line.substr(0, sp);
  split.Rest = sp == std::string_view::npos ? std::string_view() : line.substr(sp + 1);
  split.Words = Words(split.Rest);
  return split;
}

// The readers of each verb's arguments: each fills in the action or throws EScriptError.

void ReadClick(const TScriptLine& line, TAction& a) {
  if (line.Words.size() != 1)
    throw EScriptError(line.Number, "'click' takes one component name, as in 'click sbtq'");
  a.Name = std::string(line.Words[0]);
}

void ReadPointer(const TScriptLine& line, TAction& a) {
  if (line.Words.size() != 2 || !ParseInt(line.Words[0], a.X) || !ParseInt(line.Words[1], a.Y))
    throw EScriptError(line.Number,
                       "'" + std::string(line.Verb) + "' takes two whole numbers, X and Y");
}

// key, keydown and keyup: one key name, the events of the whole key or of one half of it.
void ReadKeyName(const TScriptLine& line, TAction& a,
                 std::vector<Win::TInputEvent> (*events)(std::string_view)) {
  const std::string verb(line.Verb);
  if (line.Words.size() != 1)
    throw EScriptError(line.Number, "'" + verb + "' takes one key name, as in '" + verb +
                                        " Return' or '" + verb + " shift+a'");
  try {
    a.Events = events(line.Words[0]);
  } catch (const std::invalid_argument& e) {
    throw EScriptError(line.Number, e.what());
  }
}

void ReadKey(const TScriptLine& line, TAction& a) { ReadKeyName(line, a, KeyEvents); }
void ReadKeyDown(const TScriptLine& line, TAction& a) { ReadKeyName(line, a, KeyDownEvents); }
void ReadKeyUp(const TScriptLine& line, TAction& a) { ReadKeyName(line, a, KeyUpEvents); }

void ReadType(const TScriptLine& line, TAction& a) {
  const Win::TUtf8Result r = Win::Utf8ToAnsi(line.Rest, Win::TUnmappable::Fail);
  if (!r.Ok)
    throw EScriptError(line.Number, r.Malformed ? "malformed UTF-8 in 'type'"
                                                : Win::DescribeUnmappable(r.BadCodePoint));
  for (char c : r.Ansi) a.Events.push_back(Char(static_cast<std::uint8_t>(c)));
}

void ReadClose(const TScriptLine& line, TAction&) {
  if (!line.Words.empty()) throw EScriptError(line.Number, "'close' takes nothing");
}

void ReadScreenshot(const TScriptLine& line, TAction& a) {
  if (line.Words.size() != 1) throw EScriptError(line.Number, "'screenshot' takes one file name");
  a.Name = std::string(line.Words[0]);
}

// A day: more is a slip of the keyboard, and the clock's milliseconds stay within an int.
constexpr int kLongestWaitMs = 86'400'000;

void ReadWait(const TScriptLine& line, TAction& a) {
  if (line.Words.size() != 1 || !ParseInt(line.Words[0], a.WaitMs) || a.WaitMs < 0 || a.WaitMs > kLongestWaitMs)
    throw EScriptError(line.Number, "'wait' takes milliseconds, a whole number from 0 to " + std::to_string(kLongestWaitMs));
}

// A verb of the script: the action it makes and the reader of its arguments.
struct TVerb {
  std::string_view Name;
  TAction::TKind Kind;
  void (*Read)(const TScriptLine& line, TAction& a);
};

// Every verb of the script, in the order the message for an unknown one lists them.
constexpr TVerb kVerbs[] = {
    {"click", TAction::TKind::Click, ReadClick},
    {"press", TAction::TKind::Press, ReadPointer},
    {"release", TAction::TKind::Release, ReadPointer},
    {"move", TAction::TKind::Move, ReadPointer},
    {"key", TAction::TKind::Key, ReadKey},
    {"keydown", TAction::TKind::KeyDown, ReadKeyDown},
    {"keyup", TAction::TKind::KeyUp, ReadKeyUp},
    {"type", TAction::TKind::Type, ReadType},
    {"close", TAction::TKind::Close, ReadClose},
    {"screenshot", TAction::TKind::Screenshot, ReadScreenshot},
    {"wait", TAction::TKind::Wait, ReadWait},
};

// The verbs as a sentence lists them: "click, press, ... or screenshot".
std::string VerbList() {
  std::string list;
  for (std::size_t i = 0; i < std::size(kVerbs); ++i) {
    if (i > 0) list += i + 1 == std::size(kVerbs) ? " or " : ", ";
    list += kVerbs[i].Name;
  }
  return list;
}

TAction ReadAction(const TScriptLine& line) {
  for (const TVerb& verb : kVerbs)
    if (verb.Name == line.Verb) {
      TAction a;
      a.Kind = verb.Kind;
      a.Line = line.Number;
      verb.Read(line, a);
      return a;
    }
  throw EScriptError(line.Number,
                     "unknown action '" + std::string(line.Verb) + "': use " + VerbList());
}

}  // namespace

std::vector<Win::TInputEvent> KeyDownEvents(std::string_view keyName) {
  const TKeyPress press = KeyPressOf(keyName);
  // A key of another layout types its own character: no Shift is pressed around it.
  const bool holdShift = press.Shift && !press.Foreign;
  std::vector<Win::TInputEvent> events;
  if (holdShift) events.push_back(Key(K::KeyDown, Win::VK_SHIFT));
  events.push_back(Key(K::KeyDown, press.Vk));
  if (press.Foreign) {
    events.push_back(Char(*press.Foreign));
  } else if (const auto info = KeyOfVk(press.Vk)) {
    events.push_back(Char(static_cast<std::uint8_t>(press.Shift ? info->Shifted : info->Plain)));
  }
  return events;
}

std::vector<Win::TInputEvent> KeyUpEvents(std::string_view keyName) {
  const TKeyPress press = KeyPressOf(keyName);
  std::vector<Win::TInputEvent> events{Key(K::KeyUp, press.Vk)};
  if (press.Shift && !press.Foreign) events.push_back(Key(K::KeyUp, Win::VK_SHIFT));
  return events;
}

std::vector<Win::TInputEvent> KeyEvents(std::string_view keyName) {
  std::vector<Win::TInputEvent> events = KeyDownEvents(keyName);
  const std::vector<Win::TInputEvent> up = KeyUpEvents(keyName);
  events.insert(events.end(), up.begin(), up.end());
  return events;
}

std::vector<TAction> ParseScript(std::string_view text) {
  std::vector<TAction> actions;
  for (int number = 1; !text.empty(); ++number)
    if (const std::optional<TScriptLine> line = SplitLine(TakeLine(text), number))
      actions.push_back(ReadAction(*line));
  return actions;
}

}  // namespace Edita
