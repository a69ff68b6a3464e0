// The whole dialog under sway headless, as a kiosk runs it: edita (and a host of its own) run
// as the compositor's unprivileged user, typed into through wtype's virtual keyboards, which
// come and go with each run, and clicked through sway's seat; the compositor killed under an
// open dialog; SDL's Wayland path asked for by name.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/Keys.h"
#include "support/Patience.h"
#include "support/TProcess.h"
#include "support/wayland/TCompositor.h"

namespace {

using TestSupport::WaitFor;
using TestWayland::TCompositor;
using TestWayland::TSwayWindow;

class WaylandDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = TestWayland::Missing(TestWayland::TShell::Sway, {"wtype"});
    if (!missing.empty()) GTEST_SKIP() << missing;
    FCompositor = std::make_unique<TCompositor>();
    ASSERT_EQ(FCompositor->Failure(), "");
    ASSERT_TRUE(FCompositor->PlugPointer());
  }

  // Starts a program under the compositor, as its user.
  std::unique_ptr<TestProcess::TProcess> Start(const std::string& name, const std::vector<std::string>& program) {
    return std::make_unique<TestProcess::TProcess>(FCompositor->RuntimeDir() + "/" + name,
                                                   FCompositor->Command(program), std::chrono::seconds(30));
  }

  // The dialog's window once sway shows it, by its app_id: the dialog's class, "edita", whatever
  // program shows it.
  std::optional<TSwayWindow> Shown(const std::string& appId = "edita") {
    std::optional<TSwayWindow> window;
    WaitFor([&] { return static_cast<bool>(window = FCompositor->SwayWindow(appId)); });
    return window;
  }

  void Click(const TSwayWindow& window, const char* key) {
    const TestKeys::TKey& target = TestKeys::Key(key);
    ASSERT_TRUE(FCompositor->Swaymsg("seat - cursor set " + std::to_string(window.X + target.CentreX()) + ".5 " +
                                     std::to_string(window.Y + target.CentreY()) + ".5"));
    ASSERT_TRUE(FCompositor->Swaymsg("seat - cursor press button1"));
    ASSERT_TRUE(FCompositor->Swaymsg("seat - cursor release button1"));
  }

  std::unique_ptr<TCompositor> FCompositor;
};

// Dialogs one after another, each typed into by a virtual keyboard of its own or clicked; the
// window floats at its size every time, and every result is the one typed.
TEST_F(WaylandDialogTest, DialogsOneAfterAnotherTypedAndClicked) {
  constexpr int kDialogs = 20;
  for (int i = 0; i < kDialogs; ++i) {
    SCOPED_TRACE("dialog " + std::to_string(i + 1));
    auto dialog = Start("edita" + std::to_string(i), {EDITA_PROGRAM, "--text", "Pedido: "});
    ASSERT_TRUE(dialog->Started());
    const std::optional<TSwayWindow> window = Shown();
    ASSERT_TRUE(window) << "no window; " << dialog->Finish().Err;
    EXPECT_EQ(window->Type, "floating_con");
    EXPECT_EQ(window->Width, 751);
    EXPECT_EQ(window->Height, 458);
    std::string expected;
    if (i % 2 == 0) {
      // The shift is armed as the window opens: the first letter comes out upper case.
      ASSERT_TRUE(FCompositor->Wtype("'abc 123' -k Return"));
      expected = "Pedido: Abc 123\n";
    } else {
      Click(*window, "sbtq");
      Click(*window, "sbt7");
      Click(*window, "sbtEnter");
      expected = "Pedido: Q7\n";
    }
    const TestProcess::TRun run = dialog->Finish();
    EXPECT_FALSE(run.Hung);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, expected);
    ASSERT_TRUE(WaitFor([&] { return !FCompositor->SwayWindow("edita"); })) << "the window stayed";
  }
}

// What the environment asks of the dialog under sway: the scale EDITA_SCALE names, taken as it
// is even where the window then does not fit the output (as on X); no XKB data folder, where
// the compositor's keymap is all the keyboard needs.
TEST_F(WaylandDialogTest, EnvironmentOfTheDialogIsHonoured) {
  struct TCase {
    const char* Setting;
    int Width, Height;  // the window in sway's units (the output's scale is 1)
  };
  for (const TCase& c : {TCase{"EDITA_SCALE=2", 1502, 916}, TCase{"XKB_CONFIG_ROOT=/nonexistent", 751, 458}}) {
    SCOPED_TRACE(c.Setting);
    auto dialog = Start("edita-environment", {"env", c.Setting, EDITA_PROGRAM, "--text", "x: "});
    const std::optional<TSwayWindow> window = Shown();
    ASSERT_TRUE(window) << "no window; " << dialog->Finish().Err;
    EXPECT_EQ(window->Width, c.Width);
    EXPECT_EQ(window->Height, c.Height);
    ASSERT_TRUE(FCompositor->Wtype("'ab' -k Return"));
    const TestProcess::TRun run = dialog->Finish();
    EXPECT_FALSE(run.Hung);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "x: Ab\n");
    ASSERT_TRUE(WaitFor([&] { return !FCompositor->SwayWindow("edita"); })) << "the window stayed";
  }
}

// The compositor killed under an open dialog: the host embedding it gets the error as an
// exception naming the display and ends normally; edita says so and fails (status 4, the
// dialog failed).
TEST_F(WaylandDialogTest, CompositorKilledUnderAnOpenDialogReachesTheHostAsAnError) {
  struct TCase {
    const char* Name;  // the program's
    const char* Program;
    int Status;
  };
  for (const TCase& c : {TCase{"wayland_display_gone_host", DISPLAY_GONE_HOST, 0}, TCase{"edita", EDITA_PROGRAM, 4}}) {
    SCOPED_TRACE(c.Name);
    if (FCompositor == nullptr) {
      FCompositor = std::make_unique<TCompositor>();
      ASSERT_EQ(FCompositor->Failure(), "");
    }
    const std::string display = "Wayland display \"" + FCompositor->Socket() + "\"";
    auto dialog = Start(c.Name, {c.Program});
    ASSERT_TRUE(Shown()) << dialog->Finish().Err;
    FCompositor->Kill();
    const TestProcess::TRun run = dialog->Finish();
    EXPECT_FALSE(run.Hung) << "the dialog hung once the compositor was gone";
    EXPECT_EQ(run.Status, c.Status) << run.Out << run.Err;
    EXPECT_NE((run.Out + run.Err).find(display), std::string::npos) << run.Out << run.Err;
    FCompositor.reset();
  }
}

// SDL's Wayland path, asked for by name, gives the window a surface (SDL draws through a
// texture there: before, it stopped with "SDL cannot give the window a surface: ").
TEST_F(WaylandDialogTest, SdlBackendShowsTheDialogUnderSway) {
  std::vector<std::string> program{EDITA_PROGRAM, "--backend", "sdl", "--text", "x: "};
#if defined(__SANITIZE_ADDRESS__)
  // SDL 2.26's Wayland driver leaves allocations of the libraries it opens itself (libwayland's
  // client and cursor code) behind when the compositor closes its window, and the leak checker
  // cannot name them once they are unloaded: not ours to hold here.
  program.insert(program.begin(), {"env", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"});
#endif
  auto dialog = Start("edita-sdl", program);
  // Tiled (SDL asks for no fixed size), its frame at the top left of the window's area, which
  // is the output's once sway has laid it out.
  std::optional<TSwayWindow> window;
  ASSERT_TRUE(WaitFor([&] {
    window = FCompositor->SwayWindow("edita");
    return window && window->Width == 1280;
  })) << "no window; " << dialog->Finish().Err;
  // Closed by the compositor, as its close request: the dialog ends with the empty string and
  // edita with the status of a dialog left (1). (SDL's
  // own pointer handling under sway's virtual pointer is not what is held here: clicks it
  // sometimes never takes.)
  ASSERT_TRUE(FCompositor->Swaymsg("'[app_id=edita]' kill"));
  const TestProcess::TRun run = dialog->Finish();
  EXPECT_FALSE(run.Hung);
  EXPECT_EQ(run.Status, 1) << run.Err;
  EXPECT_EQ(run.Out, "\n");
}

// One dialog a compositor: a second edita asked for while one is open exits at once with status 2
// and a message naming the display; the first is untouched and takes the keys typed after.
TEST_F(WaylandDialogTest, ASecondDialogOnTheDisplayIsRefused) {
  auto first = Start("edita", {EDITA_PROGRAM, "--text", "x: "});
  ASSERT_TRUE(Shown()) << "no window; " << first->Finish().Err;
  auto second = Start("edita-second", {EDITA_PROGRAM, "--title", "Second"});
  const TestProcess::TRun refused = second->Finish();
  EXPECT_FALSE(refused.Hung);
  EXPECT_EQ(refused.Status, 2) << refused.Err;
  EXPECT_EQ(refused.Err, "edita: a dialog is already open on the Wayland display \"" + FCompositor->Socket() +
                             "\" (of another program)\n");
  ASSERT_TRUE(FCompositor->Wtype("'ab' -k Return"));
  const TestProcess::TRun run = first->Finish();
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, "x: Ab\n");
}

// A parent named by a handle no window exported: through xdg-foreign the compositor refuses the
// import and the dialog is shown as without one; a compositor without xdg-foreign gets the one
// note saying so. Either way the dialog works.
TEST_F(WaylandDialogTest, AParentHandleTheCompositorDoesNotKnowLeavesTheDialogWorking) {
  auto dialog = Start("edita", {EDITA_PROGRAM, "--text", "x: ", "--parent", "no-such-exported-handle"});
  ASSERT_TRUE(Shown()) << "no window; " << dialog->Finish().Err;
  ASSERT_TRUE(FCompositor->Wtype("'ab' -k Return"));
  const TestProcess::TRun run = dialog->Finish();
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, "x: Ab\n");
  const std::string note = "edita: the Wayland display \"" + FCompositor->Socket() +
                           "\" offers no xdg-foreign: the dialog is not modal "
                           "to the window given\n";
  EXPECT_TRUE(run.Err.empty() || run.Err == note) << run.Err;
  std::printf("under sway: %s\n", run.Err.empty() ? "xdg-foreign offered" : "no xdg-foreign");
}

}  // namespace
