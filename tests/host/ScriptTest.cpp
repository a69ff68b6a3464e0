// The input script's reader and the keyboard it imitates.
#include <gtest/gtest.h>

#include "TScript.h"

namespace {

using Edita::KeyEvents;
using Edita::ParseScript;
using K = Win::TInputEvent::TKind;

// Flattens the events into one space-separated string, so a whole sequence is compared, order
// included, in a single EXPECT_EQ and a failure prints both sides. Key events carry the key code
// and Char events the character code: pressing "a" reads "down65 char97 up65". No events give an
// empty string.
std::string Describe(const std::vector<Win::TInputEvent>& events) {
  std::string out;
  for (const auto& e : events) {
    if (!out.empty()) out += ' ';
    switch (e.Kind) {
      case K::KeyDown: out += "down" + std::to_string(e.Key); break;
      case K::KeyUp: out += "up" + std::to_string(e.Key); break;
      case K::Char: out += "char" + std::to_string(e.Char); break;
      // A kind no case expects becomes "?", which matches none of the expected strings, so a stray
      // event fails the comparison instead of vanishing.
      default: out += "?"; break;
    }
  }
  return out;
}

TEST(ScriptTest, KeysAsAUsKeyboardTypesThem) {
  struct TCase {
    const char* Key;
    const char* Events;
  };
  // "a" and "A" share key 65 and differ in the character (97 or 65) and in the Shift (16) held
  // around it. Keys such as Return yield no Char event. Ccedilla is the exception among the
  // capitals: character 199 comes without a Shift.
  const TCase cases[] = {
      {"a", "down65 char97 up65"},
      {"A", "down16 down65 char65 up65 up16"},
      {"shift+a", "down16 down65 char65 up65 up16"},
      {"5", "down53 char53 up53"},
      {"percent", "down16 down53 char37 up53 up16"},
      {"underscore", "down16 down189 char95 up189 up16"},
      {"minus", "down189 char45 up189"},
      {"period", "down190 char46 up190"},
      {"comma", "down188 char44 up188"},
      {"slash", "down191 char47 up191"},
      {"space", "down32 char32 up32"},
      {"Return", "down13 up13"},
      {"Escape", "down27 up27"},
      {"BackSpace", "down8 up8"},
      {"Delete", "down46 up46"},
      {"Caps_Lock", "down20 up20"},
      {"Shift_L", "down16 up16"},
      {"shift+Return", "down16 down13 up13 up16"},
      {"ccedilla", "down186 char231 up186"},
      {"Ccedilla", "down186 char199 up186"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Describe(KeyEvents(c.Key)), c.Events) << c.Key;
  EXPECT_THROW(KeyEvents("F99"), std::invalid_argument);
  // A modifier with no key after it is refused, not taken as Shift alone.
  EXPECT_THROW(KeyEvents("shift+"), std::invalid_argument);
}

TEST(ScriptTest, Actions) {
  const auto actions = ParseScript("# comment\n\n  click sbtq\r\npress 10 -20\ntype  a b\ntype\nscreenshot x.png\nclose\nwait 1500\n");
  // Fatal on a mismatch, because the checks below index up to actions[6].
  ASSERT_EQ(actions.size(), 7u);
  EXPECT_EQ(actions[0].Kind, Edita::TAction::TKind::Click);
  EXPECT_EQ(actions[0].Name, "sbtq");
  EXPECT_EQ(actions[0].Line, 3);
  EXPECT_EQ(actions[1].X, 10);
  EXPECT_EQ(actions[1].Y, -20);
  // Everything after "type " is typed, spaces included.
  EXPECT_EQ(Describe(actions[2].Events), "char32 char97 char32 char98");
  // A bare "type" is valid and types nothing, whereas a bare "key" or "wait" is an error.
  EXPECT_TRUE(actions[3].Events.empty());
  EXPECT_EQ(actions[4].Name, "x.png");
  EXPECT_EQ(actions[5].Line, 8);
  EXPECT_EQ(actions[6].Kind, Edita::TAction::TKind::Wait);
  EXPECT_EQ(actions[6].WaitMs, 1500);
}

TEST(ScriptTest, BadLinesNameTheirLine) {
  struct TCase {
    const char* Script;
    int Line;
    const char* Message;
  };
  // The euro sign has a Windows-1252 byte, so the error must name the character after it. 86400001
  // ms is one past 24 hours.
  const TCase cases[] = {
      {"close\nfly\n", 2, "unknown action 'fly'"},
      {"press 1 2 3\n", 1, "'press' takes two whole numbers"},
      {"release x y\n", 1, "'release' takes two whole numbers"},
      {"click a b\n", 1, "'click' takes one component name"},
      {"key\n", 1, "'key' takes one key name"},
      {"key Hyper\n", 1, "unknown key 'Hyper'"},
      {"type \xE2\x82\xAC \xC4\x81\n", 1, "the character '\xC4\x81' (U+0101) has no Windows-1252 byte"},
      {"type \xFF\n", 1, "malformed UTF-8"},
      {"\n\nscreenshot\n", 3, "'screenshot' takes one file name"},
      {"wait\n", 1, "'wait' takes milliseconds"},
      {"wait -1\n", 1, "'wait' takes milliseconds"},
      {"wait 1s\n", 1, "'wait' takes milliseconds"},
      {"wait 86400001\n", 1, "'wait' takes milliseconds"},
  };
  for (const TCase& c : cases) {
    // Caught by hand because EXPECT_THROW would not let the exception's Line and text be checked.
    try {
      ParseScript(c.Script);
      ADD_FAILURE() << "accepted: " << c.Script;
    } catch (const Edita::EScriptError& e) {
      EXPECT_EQ(e.Line, c.Line) << c.Script;
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
