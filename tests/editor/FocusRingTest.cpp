// The physical keypad's focus: with an accessibility module asked for, the arrows move a ring
// over the 49 keys in reading order, Insert types the key it is on, and until the first arrow
// nothing is drawn differently; with none, those keys do nothing, as before.
#include "support/EditorHarness.h"
#include "support/Keys.h"
#include "vcl/Accessibility.h"

namespace EditaTest {
namespace {

using Cli_Lum00731::EditaTexto;
using Cli_Lum00731::frmEdiTexto;

// The 0xRRGGBB colour of the frame at a point of the window.
std::uint32_t PixelOf(const Win::THeadlessBackend::TFrame& frame, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * frame.Width + x) * 4;
  return frame.Pixels[at] | frame.Pixels[at + 1] << 8 | frame.Pixels[at + 2] << 16;
}

// A module of the test's own: accessibility asked for, nothing loaded.
class FocusRingTest : public TEditorTest {
 protected:
  void SetUp() override {
    TEditorTest::SetUp();
    Vcl::Accessibility().AddModule(FModule);
  }
  void TearDown() override {
    Vcl::Accessibility().RemoveModule(FModule);
    TEditorTest::TearDown();
  }
  Vcl::TAccessibilityModule FModule;
};

TEST_F(FocusRingTest, TheArrowsReachEveryKeyInReadingOrder) {
  std::vector<std::string> reached;
  const auto read = [&](Win::THeadlessBackend&) {
    TBlendedBitBtn* key = frmEdiTexto != nullptr ? frmEdiTexto->FocusedKey() : nullptr;
    reached.push_back(key != nullptr ? key->Name().ToStdString() : "(none)");
  };
  Then(read);
  for (std::size_t i = 0; i <= TestKeys::kKeys.size(); ++i) {
    ThenKey(Win::VK_RIGHT);
    Then(read);
  }
  ThenKey(Win::VK_LEFT);
  Then(read);
  ThenClose();
  EditaTexto("", "", 0, 0, 0);
  // The keys' table lists them row by row, left to right (Enter, two rows high and 2 px above
  // its row's top, at the end of its first row).
  std::vector<std::string> expected = {"(none)"};
  for (const TestKeys::TKey& k : TestKeys::kKeys) expected.emplace_back(k.Name);
  expected.push_back(expected[1]);                               // Right from the last key wraps to the first
  expected.push_back(std::string(TestKeys::kKeys.back().Name));  // and Left from the first to the last
  EXPECT_EQ(reached, expected);
}

TEST_F(FocusRingTest, UpAndDownKeepTheColumnAndInsertTypesTheKey) {
  ThenKey(Win::VK_RIGHT);  // 1
  ThenKey(Win::VK_RIGHT);  // 2
  ThenKey(Win::VK_DOWN);   // w
  ThenKey(Win::VK_INSERT);
  ThenKey(Win::VK_DOWN);  // s
  ThenKey(Win::VK_INSERT);
  ThenKey(Win::VK_UP);  // w
  ThenKey(Win::VK_UP);  // 2
  ThenKey(Win::VK_INSERT);
  ThenKey(Win::VK_RIGHT);  // 3
  ThenKey(Win::VK_CLEAR);  // the keypad's 5 with Num Lock off
  ThenKey(Win::VK_RETURN);
  EXPECT_EQ(EditaTexto("", "", 0, 0, 0), "Ws23");
}

TEST_F(FocusRingTest, WithNothingAskedForTheArrowsAndInsertDoNothing) {
  Vcl::Accessibility().RemoveModule(FModule);
  ThenKey(Win::VK_RIGHT);
  ThenKey(Win::VK_INSERT);
  Then([](Win::THeadlessBackend&) { EXPECT_EQ(frmEdiTexto->FocusedKey(), nullptr); });
  ThenKey(Win::VK_RETURN);
  EXPECT_EQ(EditaTexto("", "", 0, 0, 0), "");
}

TEST_F(FocusRingTest, TheRingIsDrawnOnlyOnTheFocusedKey) {
  Win::THeadlessBackend::TFrame before, after;
  ThenCapture(before);
  ThenKey(Win::VK_RIGHT);
  ThenCapture(after);
  ThenClose();
  EditaTexto("", "", 0, 0, 0);
  ASSERT_GT(before.Width, 0);
  ASSERT_EQ(after.Width, before.Width);
  const TestKeys::TKey& one = TestKeys::Key("sbt1");
  const TestKeys::TKey& two = TestKeys::Key("sbt2");
  // Half way down the left edge of the key: the dark ring, then the light one inside it.
  const int y = one.CentreY();
  EXPECT_EQ(PixelOf(after, one.Left + 2, y), 0x000000U);
  EXPECT_EQ(PixelOf(after, one.Left + 4, y), 0xFFFF00U);
  EXPECT_NE(PixelOf(before, one.Left + 4, y), 0xFFFF00U);
  // Every pixel outside the focused key as it was.
  std::size_t changedOutside = 0;
  for (int py = 0; py < after.Height; ++py)
    for (int px = 0; px < after.Width; ++px) {
      const bool inOne = px >= one.Left && px < one.Right() && py >= one.Top && py < one.Bottom();
      if (!inOne && PixelOf(after, px, py) != PixelOf(before, px, py)) ++changedOutside;
    }
  EXPECT_EQ(changedOutside, 0U);
  EXPECT_EQ(PixelOf(after, two.Left + 4, two.CentreY()), PixelOf(before, two.Left + 4, two.CentreY()));
}

}  // namespace
}  // namespace EditaTest
