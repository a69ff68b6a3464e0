// The wayland backend's rules that need no compositor: where a frame goes on a surface (scales,
// viewports, a window made larger than asked), keys through real keymaps compiled by
// xkbcommon from the system's layouts (as a compositor sends them), and the key repeat's
// schedule with time given.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>

#include "backends/wayland/TKeyRepeat.h"
#include "backends/wayland/TXkbKeyboard.h"
#include "backends/wayland/WaylandLayout.h"
#include "win/WinTypes.h"

namespace {

using Win::TSurfaceLayout;

// -- Layout ---------------------------------------------------------------------------------

struct TLayoutCase {
  const char* Name;
  int FrameWidth, FrameHeight;
  int ConfiguredWidth, ConfiguredHeight;
  double OutputScale;
  bool Viewporter;
  TSurfaceLayout Expected;
};

const TLayoutCase kLayouts[] = {
    {"AsAsked", 751, 458, 0, 0, 1.0, true, {751, 458, 751, 458, 1, false, 0, 0}},
    {"SmallerConfigureIsNotHonoured", 751, 458, 400, 300, 1.0, true, {751, 458, 751, 458, 1, false, 0, 0}},
    {"KioskFillsTheScreen", 751, 458, 1280, 800, 1.0, true, {1280, 800, 1280, 800, 1, false, 264, 171}},
    {"TiledArea", 751, 458, 1276, 997, 1.0, false, {1276, 997, 1276, 997, 1, false, 262, 269}},
    {"IntegerScale", 1502, 916, 0, 0, 2.0, true, {751, 458, 1502, 916, 2, false, 0, 0}},
    {"IntegerScaleKiosk", 1502, 916, 1280, 800, 2.0, false, {1280, 800, 2560, 1600, 2, false, 529, 342}},
    {"FractionalThroughAViewport", 1127, 687, 0, 0, 1.5, true, {751, 458, 1127, 687, 1, true, 0, 0}},
    {"FractionalKiosk", 1127, 687, 1280, 800, 1.5, true, {1280, 800, 1920, 1200, 1, true, 396, 256}},
    // No viewports: the nearest integer scale, the frame's odd pixel a row of surround.
    {"FractionalWithoutViewports", 1127, 687, 0, 0, 1.5, false, {564, 344, 1128, 688, 2, false, 0, 0}},
    {"OddFrameAtScaleTwoWithAViewport", 1127, 687, 0, 0, 2.0, true, {564, 344, 1128, 688, 1, true, 0, 0}},
    {"NonsenseScaleIsOne", 751, 458, 0, 0, 0.0, true, {751, 458, 751, 458, 1, false, 0, 0}},
};

class WaylandLayoutTest : public ::testing::TestWithParam<TLayoutCase> {};

TEST_P(WaylandLayoutTest, FrameSurfaceAndBufferAgree) {
  const TLayoutCase& c = GetParam();
  const TSurfaceLayout layout =
      Win::LayoutSurface(c.FrameWidth, c.FrameHeight, c.ConfiguredWidth, c.ConfiguredHeight, c.OutputScale, c.Viewporter);
  EXPECT_EQ(layout.SurfaceWidth, c.Expected.SurfaceWidth);
  EXPECT_EQ(layout.SurfaceHeight, c.Expected.SurfaceHeight);
  EXPECT_EQ(layout.BufferWidth, c.Expected.BufferWidth);
  EXPECT_EQ(layout.BufferHeight, c.Expected.BufferHeight);
  EXPECT_EQ(layout.BufferScale, c.Expected.BufferScale);
  EXPECT_EQ(layout.Viewport, c.Expected.Viewport);
  EXPECT_EQ(layout.FrameX, c.Expected.FrameX);
  EXPECT_EQ(layout.FrameY, c.Expected.FrameY);
  // What every layout must hold: the whole frame fits the buffer, an integer scale divides it.
  EXPECT_LE(layout.FrameX + c.FrameWidth, layout.BufferWidth);
  EXPECT_LE(layout.FrameY + c.FrameHeight, layout.BufferHeight);
  if (!layout.Viewport) {
    EXPECT_EQ(layout.BufferWidth, layout.SurfaceWidth * layout.BufferScale);
    EXPECT_EQ(layout.BufferHeight, layout.SurfaceHeight * layout.BufferScale);
  }
  // The frame's first device pixel is where the surface point over it lands.
  const double surfaceX = (layout.FrameX + 0.5) * layout.SurfaceWidth / layout.BufferWidth;
  EXPECT_NEAR(Win::FrameCoordinate(surfaceX, layout.SurfaceWidth, layout.BufferWidth, layout.FrameX), 0.5, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Layouts, WaylandLayoutTest, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<TLayoutCase>& info) { return info.param.Name; });

// -- Keymaps --------------------------------------------------------------------------------

// evdev key codes (linux/input-event-codes.h).
constexpr std::uint32_t kKeyA = 30, kKeyC = 46, kKeyReturn = 28, kKeySemicolon = 39, kKeyApostrophe = 40,
                        kKeyBracketLeft = 26, kKeySpace = 57, kKeyEsc = 1, kKeyKp1 = 79, kKey1 = 2;

struct TKeyCase {
  const char* Name;
  const char* Layout;
  const char* Variant;
  std::initializer_list<const char*> Modifiers;  // held or locked (Lock, Mod2 for Num Lock)
  std::initializer_list<std::uint32_t> Keys;     // pressed in turn
  std::uint16_t LastKey;                         // the last press's virtual key
  std::string Text;                              // what all the presses typed, Windows-1252
};

const TKeyCase kKeys[] = {
    {"UsLetter", "us", nullptr, {}, {kKeyA}, 'A', "a"},
    {"UsShiftedLetter", "us", nullptr, {"Shift"}, {kKeyA}, 'A', "A"},
    {"UsCapsLock", "us", nullptr, {"Lock"}, {kKeyA}, 'A', "A"},
    {"CtrlLetterTypesNothing", "us", nullptr, {"Control"}, {kKeyA}, 'A', ""},
    {"ReturnIsAControlKey", "us", nullptr, {}, {kKeyReturn}, Win::VK_RETURN, ""},
    {"Escape", "us", nullptr, {}, {kKeyEsc}, Win::VK_ESCAPE, ""},
    {"Space", "us", nullptr, {}, {kKeySpace}, Win::VK_SPACE, " "},
    {"Digit", "us", nullptr, {}, {kKey1}, '1', "1"},
    {"KeypadWithNumLock", "us", nullptr, {"Mod2"}, {kKeyKp1}, Win::VK_NUMPAD0 + 1, "1"},
    {"KeypadWithoutNumLock", "us", nullptr, {}, {kKeyKp1}, Win::VK_END, ""},
    // ABNT2: ç has its own key, with no virtual key of its own: the US key at its place.
    {"Abnt2Cedilla", "br", "abnt2", {}, {kKeySemicolon}, Win::VK_OEM_1, "\xE7"},
    {"Abnt2CapitalCedilla", "br", "abnt2", {"Shift"}, {kKeySemicolon}, Win::VK_OEM_1, "\xC7"},
    {"Abnt2DeadAcuteThenA", "br", "abnt2", {}, {kKeyBracketLeft, kKeyA}, 'A', "\xE1"},
    // US international: ' is a dead acute, and ' c types ç.
    {"UsIntlDeadAcuteThenC", "us", "intl", {}, {kKeyApostrophe, kKeyC}, 'C', "\xE7"},
    {"UsIntlDeadAcuteThenSpace", "us", "intl", {}, {kKeyApostrophe, kKeySpace}, Win::VK_SPACE, "\xB4"},
};

class XkbKeyboardTest : public ::testing::TestWithParam<TKeyCase> {};

TEST_P(XkbKeyboardTest, KeysAreVirtualKeysAndText) {
  const TKeyCase& c = GetParam();
  Win::TXkbKeyboard keyboard;
  ASSERT_TRUE(keyboard.SetKeymapNames(c.Layout, c.Variant)) << "no keymap for " << c.Layout;
  std::uint32_t mask = 0;
  for (const char* name : c.Modifiers) {
    const xkb_mod_index_t index = xkb_keymap_mod_get_index(keyboard.Keymap(), name);
    ASSERT_NE(index, XKB_MOD_INVALID) << name;
    mask |= 1u << index;
  }
  // As a compositor reports them: locks as locked, the rest as held.
  const bool locks = c.Modifiers.size() == 1 && (std::string(*c.Modifiers.begin()) == "Lock" ||
                                                  std::string(*c.Modifiers.begin()) == "Mod2");
  keyboard.SetModifiers(locks ? 0 : mask, 0, locks ? mask : 0, 0);
  std::string typed;
  Win::TXkbKeyboard::TKey last;
  for (std::uint32_t key : c.Keys) {
    last = keyboard.Press(key);
    typed += last.Text;
    EXPECT_EQ(keyboard.Release(key), last.VirtualKey);
  }
  EXPECT_EQ(last.VirtualKey, c.LastKey);
  EXPECT_EQ(typed, c.Text);
}

INSTANTIATE_TEST_SUITE_P(Keymaps, XkbKeyboardTest, ::testing::ValuesIn(kKeys),
                         [](const ::testing::TestParamInfo<TKeyCase>& info) { return info.param.Name; });

TEST(XkbKeyboardTest, KeymapsThatDoNotCompileLeaveNoKeymap) {
  Win::TXkbKeyboard keyboard;
  ASSERT_TRUE(keyboard.SetKeymapNames("us"));
  for (const std::string& text : {std::string(), std::string("xkb_keymap {"), std::string("\0\0\0", 3),
                                 std::string("xkb_keymap { xkb_keycodes { <A> = 99999999999; }; };")}) {
    EXPECT_FALSE(keyboard.SetKeymap(text)) << text;
    EXPECT_FALSE(keyboard.HasKeymap());
    // Keys without a keymap mean nothing, and break nothing.
    EXPECT_EQ(keyboard.Press(kKeyA).VirtualKey, 0);
    EXPECT_EQ(keyboard.Release(kKeyA), 0);
  }
  // A keymap as a compositor sends it, with its final NUL.
  Win::TXkbKeyboard source;
  ASSERT_TRUE(source.SetKeymapNames("br", "abnt2"));
  char* text = xkb_keymap_get_as_string(source.Keymap(), XKB_KEYMAP_FORMAT_TEXT_V1);
  ASSERT_NE(text, nullptr);
  const std::string sent(text, std::char_traits<char>::length(text) + 1);
  free(text);
  ASSERT_TRUE(keyboard.SetKeymap(sent));
  EXPECT_EQ(keyboard.Press(kKeySemicolon).Text, "\xE7");
  EXPECT_TRUE(keyboard.Press(kKeyA).Repeats);
}

// Without the system's XKB data (XKB_CONFIG_ROOT naming no folder, as in a bare container)
// a keyboard is still made: the compositor's keymap is whole and includes nothing.
TEST(XkbKeyboardTest, CompositorsKeymapNeedsNoXkbDataFolder) {
  Win::TXkbKeyboard source;
  ASSERT_TRUE(source.SetKeymapNames("br", "abnt2"));
  char* text = xkb_keymap_get_as_string(source.Keymap(), XKB_KEYMAP_FORMAT_TEXT_V1);
  ASSERT_NE(text, nullptr);
  const std::string sent(text);
  free(text);
  const char* saved = std::getenv("XKB_CONFIG_ROOT");
  const std::string kept = saved != nullptr ? saved : "";
  setenv("XKB_CONFIG_ROOT", "/nonexistent", 1);
  std::optional<Win::TXkbKeyboard> keyboard;
  EXPECT_NO_THROW(keyboard.emplace());
  const bool compiled = keyboard && keyboard->SetKeymap(sent);
  if (saved != nullptr)
    setenv("XKB_CONFIG_ROOT", kept.c_str(), 1);
  else
    unsetenv("XKB_CONFIG_ROOT");
  ASSERT_TRUE(compiled);
  EXPECT_EQ(keyboard->Press(kKeySemicolon).Text, "\xE7");
  EXPECT_EQ(keyboard->Press(kKeyA).VirtualKey, 'A');
}

// -- Key repeat -----------------------------------------------------------------------------

TEST(KeyRepeatTest, HeldKeyRepeatsAtTheAnnouncedRateUntilReleased) {
  using namespace std::chrono_literals;
  Win::TKeyRepeat repeat;
  const auto t0 = Win::TKeyRepeat::TClock::time_point{} + 1h;
  constexpr Win::HWND kWindow{3};
  repeat.SetRate(25, 600);
  repeat.Press(kKeyA, kWindow, true, t0);
  ASSERT_TRUE(repeat.Due());
  EXPECT_EQ(*repeat.Due(), t0 + 600ms);
  EXPECT_EQ(repeat.Window(), kWindow);
  EXPECT_FALSE(repeat.Take(t0 + 599ms));
  EXPECT_EQ(repeat.Take(t0 + 600ms), kKeyA);
  EXPECT_EQ(*repeat.Due(), t0 + 640ms);
  EXPECT_EQ(repeat.Take(t0 + 640ms), kKeyA);
  // A stall: one repeat, and the next not at once.
  EXPECT_EQ(repeat.Take(t0 + 5s), kKeyA);
  EXPECT_GE(*repeat.Due(), t0 + 5s + 20ms);
  // Another key's release does not stop it; its own does.
  repeat.Release(kKeyC);
  EXPECT_TRUE(repeat.Due());
  repeat.Release(kKeyA);
  EXPECT_FALSE(repeat.Due());
  EXPECT_FALSE(repeat.Take(t0 + 10s));

  // A key the keymap does not repeat, and a rate of 0, repeat nothing.
  repeat.Press(kKeyReturn, kWindow, false, t0);
  EXPECT_FALSE(repeat.Due());
  repeat.Press(kKeyA, kWindow, true, t0);
  repeat.SetRate(0, 600);
  EXPECT_FALSE(repeat.Due());
  repeat.Press(kKeyA, kWindow, true, t0);
  EXPECT_FALSE(repeat.Due());
}

}  // namespace
