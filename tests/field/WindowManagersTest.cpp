// edita under the window managers kiosks run, each case on an X server of its own. openbox:
// the dialog is undecorated, centred and focused, takes typing and clicks, and a click on the
// full-screen application behind it leaves it on top. matchbox, which fills the screen with
// its windows: the dialog keeps its size, centred, or is drawn centred in the window it is
// given, and a click lands on the key drawn there.
#include <string>
#include <vector>

#include "FieldCase.h"

namespace Field {
namespace {

constexpr unsigned long kBehind = 0xC01020;  // the application behind
constexpr unsigned long kSurround = 0x202020;

class FieldWindowManagerTest : public TFieldCase {
 protected:
  // The server, the application behind when asked for, and the window manager, which takes
  // the application over as it starts (as on a kiosk whose application runs first).
  void StartDesktop(const std::vector<std::string>& manager, bool applicationBehind) {
    if (!Installed(manager[0]))
      GTEST_SKIP() << "skipped: " << manager[0] << " is not installed (scripts/install-deps test)";
    ASSERT_TRUE(StartServer({"-screen", "0", "1280x800x24"})) << FServer->Log();
    if (applicationBehind) {
      FBehind.emplace(kBehind);
      ASSERT_TRUE(FBehind->Id());
      ASSERT_TRUE(WaitFor([] { return ScreenPixel(20, 20) == kBehind; }))
          << "the application behind is not shown: " << std::hex << ScreenPixel(20, 20);
    }
    FManager.emplace(Base("wm"), manager);
    ASSERT_TRUE(FManager->Ready()) << manager[0] << " did not start: " << FManager->Log();
    if (applicationBehind) {
      ASSERT_TRUE(WaitFor([] { return ScreenPixel(20, 20) == kBehind && ScreenPixel(1260, 780) == kBehind; }))
          << "the application behind is not shown: " << std::hex << ScreenPixel(20, 20);
    }
  }

  std::optional<TWindowManager> FManager;
  std::optional<TFullScreenWindow> FBehind;
};

TEST_F(FieldWindowManagerTest, OpenboxShowsItUndecoratedCentredFocusedAndAboveTheApplication) {
  ASSERT_NO_FATAL_FAILURE(StartDesktop({"openbox", "--sm-disable"}, true));
  const TXWindowId dialog = StartEdita("x11", Title());
  ASSERT_TRUE(dialog) << FinishProgram().Err;
  // No title bar nor border above or around it: the client itself sits at the centre.
  const std::optional<TGeometry> window = GeometryOf(dialog);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->Width, kDialogWidth);
  EXPECT_EQ(window->Height, kDialogHeight);
  EXPECT_NEAR(window->X, (1280 - kDialogWidth) / 2, 1);
  EXPECT_NEAR(window->Y, (800 - kDialogHeight) / 2, 1);
  ASSERT_TRUE(WaitFor([&] { return FocusWindow() == dialog; })) << "the dialog never took the keyboard";

  const TPlacement placed = Placed(*window, 1.0);
  Xdotool("type ab");
  ClickKey(placed, "sbt1");
  const auto [centreX, centreY] = OnScreenAt(placed, 300, 150);
  const unsigned long shown = ScreenPixel(centreX, centreY);
  EXPECT_NE(shown, kBehind);
  // A tap on the application behind (which openbox then raises above every other layer, as it
  // is full-screen and has the focus) leaves the dialog in front of it, within reach, with the
  // keyboard.
  Xdotool("mousemove 20 20 click 1");
  EXPECT_TRUE(WaitFor([&] { return ScreenPixel(centreX, centreY) == shown && FocusWindow() == dialog; }))
      << "the dialog was buried";
  EXPECT_EQ(ScreenPixel(20, 20), kBehind);
  Xdotool("type c");
  ClickKey(placed, "sbtEnter");
  const TRun run = FinishProgram();
  EXPECT_FALSE(run.Hung);
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, "Pedido: Ab1c\n");
}

class FieldMatchboxTest : public FieldWindowManagerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FieldMatchboxTest, DialogKeepsItsSizeOrIsDrawnCentredInTheWindowGiven) {
  ASSERT_NO_FATAL_FAILURE(StartDesktop({"matchbox-window-manager", "-use_titlebar", "no"}, false));
  const TXWindowId dialog = StartEdita(GetParam(), Title());
  ASSERT_TRUE(dialog) << FinishProgram().Err;
  // The window manager sizes a window before it maps it.
  const std::optional<TGeometry> window = GeometryOf(dialog);
  ASSERT_TRUE(window);
  const TPlacement placed = Placed(*window, 1.0);
  // The dialog itself centred on the screen, whichever way.
  EXPECT_NEAR(placed.FrameX, (1280 - kDialogWidth) / 2, 1);
  EXPECT_NEAR(placed.FrameY, (800 - kDialogHeight) / 2, 1);
  if (window->Width > kDialogWidth || window->Height > kDialogHeight) {
    // The rest of the larger window in the plain dark colour, the dialog's own edge inside,
    // once the dialog has painted the size it was given.
    EXPECT_TRUE(WaitFor([&] { return ScreenPixel(placed.FrameX - 3, placed.FrameY + 200) == kSurround; }));
    EXPECT_EQ(ScreenPixel(placed.FrameX + 200, placed.FrameY - 3), kSurround);
    EXPECT_NE(ScreenPixel(placed.FrameX + 300, placed.FrameY + 150), kSurround);
  }
  ASSERT_TRUE(WaitFor([&] { return FocusWindow() == dialog; })) << "the dialog never took the keyboard";
  ClickKey(placed, "sbtq");
  ClickKey(placed, "sbtEnter");
  const TRun run = FinishProgram();
  EXPECT_FALSE(run.Hung);
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, "Pedido: Q\n");
}

INSTANTIATE_TEST_SUITE_P(Backends, FieldMatchboxTest, ::testing::Values("x11", "sdl"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace Field
