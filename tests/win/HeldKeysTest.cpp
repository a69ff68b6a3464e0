// Which presses and releases of an X keyboard are a window's own: a key already down when the
// window got the keyboard is not, until it is let go. Each row is a keymap the window is told
// of (or none), then the presses and releases that follow and what the window is to see of each.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "backends/common/THeldKeys.h"

namespace {

using Win::THeldKeys;

struct TStep {
  unsigned Keycode;
  bool Press;
  bool Taken;   // the window sees it
  bool Repeat;  // ... as a repeat
};

struct TCase {
  const char* Name;
  std::vector<unsigned> PressedFirst;  // taken before the keymap comes
  std::vector<unsigned> HeldInKeymap;
  std::vector<TStep> Steps;
};
void PrintTo(const TCase& c, std::ostream* out) { *out << c.Name; }

constexpr unsigned kReturn = 36, kQ = 24;

const TCase kCases[] = {
    {"a_key_held_from_before_is_dropped_until_let_go",
     {},
     {kReturn},
     {{kReturn, true, false, false},
      {kReturn, true, false, false},
      {kReturn, false, false, false},
      {kReturn, true, true, false},
      {kReturn, false, true, false}}},
    {"other_keys_are_the_windows_meanwhile",
     {},
     {kReturn},
     {{kQ, true, true, false}, {kReturn, true, false, false}, {kQ, false, true, false}}},
    {"a_key_the_window_saw_pressed_stays_its_own", {kQ}, {kQ}, {{kQ, true, true, true}, {kQ, false, true, false}}},
    {"a_press_of_a_key_down_is_a_repeat",
     {},
     {},
     {{kQ, true, true, false}, {kQ, true, true, true}, {kQ, false, true, false}, {kQ, true, true, false}}},
    {"a_keycode_beyond_the_keyboard_passes", {}, {}, {{300, true, true, false}, {300, true, true, false}}},
};

class THeldKeysTest : public ::testing::TestWithParam<TCase> {};

TEST_P(THeldKeysTest, TheWindowSeesItsOwnKeysOnly) {
  const TCase& c = GetParam();
  THeldKeys keys;
  bool repeat = false;
  for (const unsigned code : c.PressedFirst) ASSERT_TRUE(keys.Take(code, true, repeat));
  THeldKeys::TKeys held;
  for (const unsigned code : c.HeldInKeymap) held.set(code);
  keys.NoteHeld(held);
  for (const TStep& step : c.Steps) {
    SCOPED_TRACE(std::to_string(step.Keycode) + (step.Press ? " pressed" : " released"));
    EXPECT_EQ(keys.Take(step.Keycode, step.Press, repeat), step.Taken);
    EXPECT_EQ(repeat, step.Repeat);
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, THeldKeysTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TCase>& info) { return std::string(info.param.Name); });

// The keymap's vector is a bit a keycode, the lowest bit of each byte first.
TEST(THeldKeysKeymapTest, EachBitIsAKeycode) {
  char vector[32] = {};
  vector[kReturn / 8] = static_cast<char>(1 << (kReturn % 8));
  vector[31] = static_cast<char>(0x80);
  const THeldKeys::TKeys keys = THeldKeys::OfKeymap(vector);
  EXPECT_EQ(keys.count(), 2u);
  EXPECT_TRUE(keys.test(kReturn));
  EXPECT_TRUE(keys.test(255));
}

// The keyboard gone from the window: a key it saw pressed is no longer down, so a keymap that
// still has it held makes it one held from before.
TEST(THeldKeysForgetTest, AfterTheKeyboardLeftAKeyStillDownIsHeldFromBefore) {
  THeldKeys keys;
  bool repeat = false;
  ASSERT_TRUE(keys.Take(kQ, true, repeat));
  keys.Forget();
  THeldKeys::TKeys held;
  held.set(kQ);
  keys.NoteHeld(held);
  EXPECT_FALSE(keys.Take(kQ, true, repeat));
  EXPECT_FALSE(keys.Take(kQ, false, repeat));
  EXPECT_TRUE(keys.Take(kQ, true, repeat));
}

}  // namespace
