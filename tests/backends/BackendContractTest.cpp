// What every display backend promises the window layer (win/Backend.h), checked for each
// backend and each of its ways of running against a real X server, each case against a server
// of its own (support/x11/run-under-xvfb.sh). Input is made with xdotool, so it travels the
// path a user's does, and what a window shows is read back from the server. A case that holds
// for one backend only lives in that backend's own suite (tests/x11, tests/sdl).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "backends/sdl/TSdlBackend.h"
#include "backends/x11/TX11Backend.h"
#include "support/BackendInput.h"
#include "support/x11/TOtherWindow.h"
#include "support/x11/XServer.h"
#include "win/Screen.h"

namespace {

using namespace TestBackend;
using TestSupport::WaitFor;
using Win::HWND;

constexpr HWND kWindow{7};
constexpr int kWidth = 751;
constexpr int kHeight = 458;
constexpr std::uint32_t kGrey = 0xFF808080;

// One backend, made one way. A backend joins the contract with an entry in kBackends.
struct TBackendKind {
  const char* Name;  // in the cases' names; lower case, so `ctest -R x11` finds its cases
  const char* Registered;  // the name CreateBackend knows it by
  std::unique_ptr<Win::TBackend> (*Make)();
  // Uncovered, the window shows its frame again from a copy the backend keeps (0 Expose), or
  // the backend asks the caller for a whole frame with one Expose.
  int ExposesWhenUncovered;
};

void PrintTo(const TBackendKind& kind, std::ostream* out) { *out << kind.Name; }

const TBackendKind kBackends[] = {
    {"x11_shm", "x11",
     []() -> std::unique_ptr<Win::TBackend> {
       return std::make_unique<Win::TX11Backend>(Win::TX11Options{.SharedMemory = true});
     },
     0},
    // Frames over the connection, as to a server on another machine: the backend keeps no copy
    // of them, so an uncovered window asks for its frame.
    {"x11_wire", "x11",
     []() -> std::unique_ptr<Win::TBackend> {
       return std::make_unique<Win::TX11Backend>(Win::TX11Options{.SharedMemory = false});
     },
     1},
    {"sdl", "sdl", []() -> std::unique_ptr<Win::TBackend> { return std::make_unique<Win::TSdlBackend>(); }, 0},
};

int CountOf(const std::vector<TInputEvent>& events, TKind kind) {
  return static_cast<int>(
      std::count_if(events.begin(), events.end(), [kind](const TInputEvent& e) { return e.Kind == kind; }));
}

// The cases of both suites below: a backend of the kind, its window and what it shows.
class TBackendCase : public ::testing::Test {
 protected:
  virtual const TBackendKind& Kind() const = 0;

  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display; run under run-under-xvfb.sh";
    unsetenv("EDITA_SCALE");
  }
  void TearDown() override { unsetenv("EDITA_SCALE"); }

  // Each case's own title, so a window another case left behind is never taken for its own.
  // ASCII, and looked for in WM_NAME: the SDL backend in a process of the C locale (as this
  // one is) sets no _NET_WM_NAME, so the UTF-8 title is the Xlib backend's own case.
  static std::string Title() {
    return std::string("Backend contract ") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  static TXWindowId WindowTitled(TMapping mapping) { return TopLevelTitled(Title(), TTitle::WmName, mapping); }

  void Make() {
    FBackend = Kind().Make();
    FScreen = Win::ScreenOf(*FBackend);
  }

  // The dialog-sized window, centred the way the window layer computes it, at the screen's scale.
  void OpenWindow() {
    FBackend->OpenWindow(kWindow, {.Left = (FScreen.Width - kWidth) / 2,
                                   .Top = (FScreen.Height - kHeight) / 2,
                                   .Width = kWidth,
                                   .Height = kHeight,
                                   .TitleUtf8 = Title(),
                                   .Scale = FScreen.Scale});
  }

  void PresentAll() {
    const Win::TRect all = FImage->All();
    FBackend->Present(kWindow, FImage->View(), {&all, 1});
  }

  // Makes the backend, opens the window and shows it with a grey frame of its device size.
  void OpenShown() {
    Make();
    OpenWindow();
    FImage.emplace(static_cast<int>(std::lround(kWidth * FScreen.Scale)),
                   static_cast<int>(std::lround(kHeight * FScreen.Scale)), kGrey);
    PresentAll();
    ASSERT_TRUE(WaitFor([&] { return static_cast<bool>(FNative = WindowTitled(TMapping::Viewable)); }))
        << "the first Present did not map the window";
  }

  // Takes what input there is without waiting, as the window layer's loop would between two
  // looks at the screen: a backend may act on the window system's news only then.
  void Pump() {
    TInputEvent event;
    while (FBackend->WaitInput(event, 0)) {
    }
  }

  void Click(int x, int y) {
    Xdotool("mousemove --window " + FNative.Text() + " " + std::to_string(x) + " " + std::to_string(y) +
            " click 1");
  }

  std::unique_ptr<Win::TBackend> FBackend;
  Win::TScreenInfo FScreen;  // as the window layer sees it: EDITA_SCALE applied
  std::optional<TImage> FImage;
  TXWindowId FNative;
};

class BackendContractTest : public TBackendCase, public ::testing::WithParamInterface<TBackendKind> {
 protected:
  const TBackendKind& Kind() const override { return GetParam(); }
};

// -- Windows and frames ---------------------------------------------------------------------

TEST_P(BackendContractTest, HiddenUntilPresentedThenCentredBorderlessWithItsPixels) {
  Make();
  EXPECT_EQ(FScreen.Width, 1280);
  EXPECT_EQ(FScreen.Height, 800);
  EXPECT_EQ(FScreen.Scale, 1.0);
  const int left = (1280 - kWidth) / 2;
  const int top = (800 - kHeight) / 2;
  OpenWindow();
  Drain(*FBackend);
  TXWindowId native;
  ASSERT_TRUE(WaitFor([&] { return static_cast<bool>(native = WindowTitled(TMapping::Any)); }))
      << "the window was never created";
  ASSERT_TRUE(OnScreen(native));
  EXPECT_FALSE(OnScreen(native)->Viewable) << "the window was mapped before it had pixels";

  TImage image(kWidth, kHeight, kGrey);
  image.Fill({0, 0, 1, 1}, 0xFF102030);
  image.Fill({kWidth - 1, kHeight - 1, kWidth, kHeight}, 0xFF405060);
  const Win::TRect all = image.All();
  FBackend->Present(kWindow, image.View(), {&all, 1});
  const TOnScreen state = WhenViewable(native);
  ASSERT_TRUE(state.Viewable);
  EXPECT_EQ(state.X, left);
  EXPECT_EQ(state.Y, top);
  EXPECT_EQ(state.Width, kWidth);
  EXPECT_EQ(state.Height, kHeight);
  EXPECT_EQ(state.Border, 0);
  EXPECT_EQ(PixelOnceItIs(native, 10, 10, kGrey), 0x808080u);
  EXPECT_EQ(PixelAt(native, 0, 0), 0x102030u);
  EXPECT_EQ(PixelAt(native, kWidth - 1, kHeight - 1), 0x405060u);

  const std::optional<TProperty> pid = PropertyOf(native, "_NET_WM_PID");
  ASSERT_TRUE(pid);
  EXPECT_EQ(pid->Type, "CARDINAL");
  ASSERT_EQ(pid->Values.size(), 1u);
  EXPECT_EQ(pid->Values[0], static_cast<long>(getpid()));

  // Only the dirty rectangle may reach the screen: the change outside it must not show.
  image.Fill({100, 100, 200, 150}, 0xFFC02010);
  image.Fill({400, 300, 420, 320}, 0xFF0000FF);
  const Win::TRect dirty{100, 100, 200, 150};
  FBackend->Present(kWindow, image.View(), {&dirty, 1});
  EXPECT_EQ(PixelOnceItIs(native, 150, 120, 0xFFC02010), 0xC02010u);
  EXPECT_EQ(PixelAt(native, 199, 149), 0xC02010u);
  EXPECT_EQ(PixelAt(native, 410, 310), 0x808080u);
  EXPECT_EQ(PixelAt(native, 99, 99), 0x808080u);
  EXPECT_EQ(PixelAt(native, 200, 150), 0x808080u);

  FBackend->CloseWindow(kWindow);
  EXPECT_TRUE(WaitFor([&] { return !OnScreen(native).has_value(); })) << "the window outlived CloseWindow";
}

// Covered by another window and uncovered, the window shows its frame again: repainted by the
// backend alone, or by the caller when asked with Expose, as the window layer does.
TEST_P(BackendContractTest, UncoveredWindowGetsItsPixelsBack) {
  ASSERT_NO_FATAL_FAILURE(OpenShown());
  FImage->Fill({120, 120, 180, 180}, 0xFF2040C0);
  PresentAll();
  ASSERT_EQ(PixelOnceItIs(FNative, 150, 150, 0xFF2040C0), 0x2040C0u);
  Drain(*FBackend);

  const TOnScreen dialog = WhenViewable(FNative);
  {
    TOtherWindow cover(dialog.X + 100, dialog.Y + 100, 200, 150, 0x00FF00);
    ASSERT_TRUE(cover.Valid());
    ASSERT_TRUE(WhenViewable(cover.Id()).Viewable);
  }
  // The window has no background of its own: what the other window showed stays until the
  // frame is put back.
  ASSERT_NE(PixelAt(FNative, 150, 150), 0x2040C0u) << "nothing was lost";

  std::vector<TInputEvent> seen;
  const bool back = WaitFor([&] {
    TInputEvent event;
    while (FBackend->WaitInput(event, 20)) {
      seen.push_back(event);
      if (event.Kind == TKind::Expose) PresentAll();
    }
    return PixelAt(FNative, 150, 150) == 0x2040C0u;
  });
  EXPECT_TRUE(back) << "the covered part stayed lost";
  EXPECT_EQ(PixelAt(FNative, 110, 110), 0x808080u);
  for (const TInputEvent& e : Drain(*FBackend)) seen.push_back(e);
  EXPECT_EQ(CountOf(seen, TKind::Expose), Kind().ExposesWhenUncovered);
  for (const TInputEvent& e : seen) {
    if (e.Kind == TKind::Expose) {
      EXPECT_EQ(e.Window, kWindow);
    }
  }
}

// -- Input ----------------------------------------------------------------------------------

TEST_P(BackendContractTest, ClickKeysAndTextArriveTranslated) {
  ASSERT_NO_FATAL_FAILURE(OpenShown());
  Click(100, 50);
  auto down = Next(*FBackend, {TKind::PointerDown, TKind::PointerUp});
  ASSERT_TRUE(down);
  EXPECT_EQ(down->Kind, TKind::PointerDown);
  EXPECT_EQ(down->Window, kWindow);
  EXPECT_EQ(down->X, 100);
  EXPECT_EQ(down->Y, 50);
  auto up = Next(*FBackend, {TKind::PointerDown, TKind::PointerUp});
  ASSERT_TRUE(up);
  EXPECT_EQ(up->Kind, TKind::PointerUp);
  EXPECT_EQ(up->X, 100);
  EXPECT_EQ(up->Y, 50);

  // A control key types nothing.
  Xdotool("key Return");
  const std::vector<TInputEvent> enter = Until(*FBackend, {TKind::KeyDown, TKind::KeyUp, TKind::Char},
                                               [](const TInputEvent& e) { return e.Kind == TKind::KeyUp; });
  ASSERT_EQ(enter.size(), 2u);
  EXPECT_EQ(enter[0].Kind, TKind::KeyDown);
  EXPECT_EQ(enter[0].Key, Win::VK_RETURN);
  EXPECT_EQ(enter[0].Window, kWindow);
  EXPECT_FALSE(enter[0].Repeat);
  EXPECT_EQ(enter[1].Kind, TKind::KeyUp);
  EXPECT_EQ(enter[1].Key, Win::VK_RETURN);

  ASSERT_TRUE(BindKeysym("ccedilla"));
  struct TTyped {
    const char* Text;                 // as xdotool types it, UTF-8
    std::vector<std::uint16_t> Keys;  // KeyDowns that come before the text
    std::uint8_t Char;                // the Windows-1252 byte typed
  };
  const TTyped typed[] = {
      {"a", {'A'}, 'a'},
      {"A", {Win::VK_SHIFT, 'A'}, 'A'},
      {"\xC3\xA7", {}, 0xE7},
  };
  for (const TTyped& row : typed) {
    SCOPED_TRACE(row.Text);
    Xdotool(std::string("type '") + row.Text + "'");
    const std::vector<TInputEvent> events = Until(*FBackend, {TKind::KeyDown, TKind::Char},
                                                  [](const TInputEvent& e) { return e.Kind == TKind::Char; });
    ASSERT_FALSE(events.empty());
    const TInputEvent& ch = events.back();
    ASSERT_EQ(ch.Kind, TKind::Char) << "nothing was typed";
    EXPECT_EQ(ch.Char, row.Char);
    EXPECT_EQ(ch.Window, kWindow);
    std::vector<std::uint16_t> keys;
    for (const TInputEvent& e : events) keys.push_back(e.Key);
    for (std::uint16_t key : row.Keys) EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
  }
  EXPECT_EQ(CountOf(Drain(*FBackend), TKind::Char), 0) << "a key typed more than once";
}

TEST_P(BackendContractTest, HeldKeyRepeatsAsPressesAlone) {
  if (!EnableAutoRepeat()) GTEST_SKIP() << "the X server's keyboard auto-repeat cannot be turned on";
  ASSERT_NO_FATAL_FAILURE(OpenShown());
  Drain(*FBackend);
  // Released whatever an assertion does, or every later case on this server would type a's.
  struct TRelease {
    ~TRelease() { [[maybe_unused]] const int status = std::system("xdotool keyup a"); }
  } release;
  Xdotool("keydown a");
  auto first = Next(*FBackend, {TKind::KeyDown});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Key, 'A');
  EXPECT_FALSE(first->Repeat);

  const std::vector<TInputEvent> held =
      Until(*FBackend, {TKind::KeyDown, TKind::KeyUp, TKind::Char},
            [](const TInputEvent& e) { return e.Kind == TKind::KeyDown && e.Repeat; });
  ASSERT_FALSE(held.empty());
  const TInputEvent& repeat = held.back();
  ASSERT_EQ(repeat.Kind, TKind::KeyDown) << "no auto-repeat within " << kPatience.count() << " ms";
  EXPECT_TRUE(repeat.Repeat);
  EXPECT_EQ(repeat.Key, 'A');
  EXPECT_EQ(CountOf(held, TKind::KeyUp), 0) << "a release before the repeat";
  EXPECT_GE(CountOf(held, TKind::Char), 1);
  for (const TInputEvent& e : held) {
    if (e.Kind == TKind::Char) {
      EXPECT_EQ(e.Char, 'a');
    }
  }

  Xdotool("keyup a");
  auto up = Next(*FBackend, {TKind::KeyUp});
  ASSERT_TRUE(up);
  EXPECT_EQ(up->Key, 'A');
}

// -- The window system's requests -----------------------------------------------------------

TEST_P(BackendContractTest, CloseRequestFromTheWindowManagerGivesClose) {
  ASSERT_NO_FATAL_FAILURE(OpenShown());
  EXPECT_EQ(CountOf(Drain(*FBackend), TKind::Close), 0);
  ASSERT_TRUE(SendDeleteWindow(FNative));
  auto close = Next(*FBackend, {TKind::Close});
  ASSERT_TRUE(close);
  EXPECT_EQ(close->Window, kWindow);
  // A request only: the window goes when its owner closes it.
  EXPECT_TRUE(WhenViewable(FNative).Viewable);
  FBackend->CloseWindow(kWindow);
  EXPECT_TRUE(WaitFor([&] { return !WindowTitled(TMapping::Viewable); })) << "the window stayed on the screen";
}

TEST_P(BackendContractTest, FocusGoingToAnotherWindowGivesCancel) {
  ASSERT_NO_FATAL_FAILURE(OpenShown());
  EXPECT_EQ(CountOf(Drain(*FBackend), TKind::Cancel), 0);
  TOtherWindow other(0, 0, 40, 40, 0x0000FF);
  ASSERT_TRUE(other.Valid());
  other.TakeFocus();
  ASSERT_EQ(other.FocusNow(), other.Id());
  auto cancel = Next(*FBackend, {TKind::Cancel});
  ASSERT_TRUE(cancel);
  EXPECT_EQ(cancel->Window, kWindow);
}

// The wait cursor over the window while asked for, and only there; not after the arrow is
// asked for. Which cursor the arrow is differs: tests/x11 has the Xlib backend's.
TEST_P(BackendContractTest, WaitCursorShowsOverTheWindowUntilTheArrowIsAsked) {
  ASSERT_NO_FATAL_FAILURE(OpenShown());
  const unsigned long desktop = CursorSerialAt(5, 5);  // over the root window
  ASSERT_NE(desktop, 0u);
  const unsigned long arrow = CursorSerialOver(FNative, 100, 50);
  ASSERT_NE(arrow, 0u);

  FBackend->SetCursor(Win::TCursorShape::Wait);
  unsigned long waiting = 0;
  EXPECT_TRUE(WaitFor([&] {
    Pump();
    waiting = CursorSerialOver(FNative, 100, 50);
    return waiting != arrow && waiting != desktop;
  }));
  EXPECT_EQ(CursorSerialAt(5, 5), desktop) << "the wait cursor reached beyond the window";

  FBackend->SetCursor(Win::TCursorShape::Arrow);
  EXPECT_TRUE(WaitFor([&] {
    Pump();
    return CursorSerialOver(FNative, 100, 50) != waiting;
  }));
  // A window opened while waiting shows the wait cursor from the start. The theme's watch may be
  // animated, each of its frames a cursor of its own: which frame shows depends on when it is
  // looked at, so the window's cursor is told by being neither the arrow nor the desktop's.
  FBackend->SetCursor(Win::TCursorShape::Wait);
  FBackend->CloseWindow(kWindow);
  OpenWindow();
  PresentAll();
  ASSERT_TRUE(WaitFor([&] { return static_cast<bool>(FNative = WindowTitled(TMapping::Viewable)); }));
  EXPECT_TRUE(WaitFor([&] {
    Pump();
    const unsigned long now = CursorSerialOver(FNative, 100, 50);
    return now != 0 && now != arrow && now != desktop;
  }));
}

// -- Windows of another size than asked --------------------------------------------------------

// A window manager that fills the screen with its windows makes the window larger than its
// frame: the frame is shown centred, the rest in the plain surround colour, and input is
// measured from the frame.
TEST_P(BackendContractTest, WindowMadeLargerShowsItsFrameCentredAndInputFollows) {
  ASSERT_NO_FATAL_FAILURE(OpenShown());
  ASSERT_TRUE(ResizeWindow(FNative, 1001, 700));
  const Win::TFramePlacement at = Win::CentreFrame(1001, 700, kWidth, kHeight);
  ASSERT_EQ(at.X, 125);
  EXPECT_TRUE(WaitFor([&] {
    // The window asks for its frame again where the backend keeps no copy of it.
    TInputEvent event;
    while (FBackend->WaitInput(event, 0))
      if (event.Kind == TKind::Expose) PresentAll();
    return PixelAt(FNative, 5, 5) == (Win::kSurroundPixel & 0xFFFFFF) &&
           PixelAt(FNative, at.X + 10, at.Y + 10) == 0x808080u &&
           PixelAt(FNative, 1000, 620) == (Win::kSurroundPixel & 0xFFFFFF);  // on the screen
  })) << "shown: "
      << std::hex << PixelAt(FNative, 5, 5) << " " << PixelAt(FNative, at.X + 10, at.Y + 10);
  EXPECT_EQ(PixelAt(FNative, at.X - 1, at.Y + 100), Win::kSurroundPixel & 0xFFFFFF);
  EXPECT_EQ(PixelAt(FNative, at.X + kWidth, at.Y + 100), Win::kSurroundPixel & 0xFFFFFF);
  EXPECT_EQ(PixelAt(FNative, at.X + kWidth - 1, at.Y + kHeight - 1), 0x808080u);

  Click(at.X + 100, at.Y + 50);
  const auto down = Next(*FBackend, {TKind::PointerDown});
  ASSERT_TRUE(down);
  EXPECT_EQ(down->X, 100);
  EXPECT_EQ(down->Y, 50);
}

// A window's own scale, as its owner chose it to fit the screen, sizes it and measures its
// input, whatever the screen's scale.
TEST_P(BackendContractTest, WindowTakesTheScaleItsRequestGives) {
  Make();
  FBackend->OpenWindow(kWindow,
                       {.Left = 10, .Top = 20, .Width = kWidth, .Height = kHeight, .TitleUtf8 = Title(), .Scale = 0.5});
  FImage.emplace(376, 229, kGrey);
  PresentAll();
  ASSERT_TRUE(WaitFor([&] { return static_cast<bool>(FNative = WindowTitled(TMapping::Viewable)); }));
  const TOnScreen state = WhenViewable(FNative);
  EXPECT_EQ(state.Width, 376);
  EXPECT_EQ(state.Height, 229);
  EXPECT_EQ(state.X, 5);
  EXPECT_EQ(state.Y, 10);
  Click(50, 25);
  const auto down = Next(*FBackend, {TKind::PointerDown});
  ASSERT_TRUE(down);
  EXPECT_EQ(down->X, 100);
  EXPECT_EQ(down->Y, 50);
}

// -- No display -----------------------------------------------------------------------------

// The backend cannot start, and the error says how the dialog can still run.
TEST_P(BackendContractTest, DisplayThatDoesNotExistIsAnErrorWithTheWayOut) {
  const std::string missing = UnusedDisplayName();
  const std::string saved = std::getenv("DISPLAY");
  setenv("DISPLAY", missing.c_str(), 1);
  bool made = true;
  try {
    Kind().Make();
  } catch (const std::runtime_error&) {
    made = false;
  }
  std::string message;
  try {
    Win::CreateBackend(Kind().Registered);
  } catch (const std::runtime_error& error) {
    message = error.what();
  }
  setenv("DISPLAY", saved.c_str(), 1);
  EXPECT_FALSE(made) << "a backend on " << missing;
  ASSERT_FALSE(message.empty()) << "no runtime_error for " << missing;
  EXPECT_NE(message.find("--backend headless"), std::string::npos) << message;
}

// A scale nobody can mean stops the backend before it opens anything, naming the setting and
// its value, with no advice to run without a display, which would not help.
TEST_P(BackendContractTest, ScaleOutsideTheRangeStopsTheBackendNamingIt) {
  setenv("EDITA_SCALE", "9", 1);
  std::string message;
  try {
    Win::CreateBackend(Kind().Registered);
  } catch (const Win::EBackendUnavailable& error) {
    message = error.what();
  }
  unsetenv("EDITA_SCALE");
  EXPECT_NE(message.find("EDITA_SCALE=\"9\""), std::string::npos) << message;
  EXPECT_EQ(message.find("--backend"), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(Backends, BackendContractTest, ::testing::ValuesIn(kBackends),
                         [](const ::testing::TestParamInfo<TBackendKind>& info) { return info.param.Name; });

// -- Scale ----------------------------------------------------------------------------------

struct TScaleCase {
  const char* Name;
  const char* Environment;  // EDITA_SCALE
  double Scale;
  int ScreenWidth, ScreenHeight;  // logical
  int WindowWidth, WindowHeight;  // device
  int ClickX, ClickY;             // device, in the window
  int LogicalX, LogicalY;
};

void PrintTo(const TScaleCase& row, std::ostream* out) { *out << "EDITA_SCALE=" << row.Environment; }

const TScaleCase kScales[] = {
    {"Two", "2", 2.0, 640, 400, 1502, 916, 201, 101, 100, 50},
    {"OneAndAHalf", "1.5", 1.5, 853, 533, 1127, 687, 151, 76, 100, 50},
};

class BackendScaleTest : public TBackendCase,
                         public ::testing::WithParamInterface<std::tuple<TBackendKind, TScaleCase>> {
 protected:
  const TBackendKind& Kind() const override { return std::get<0>(GetParam()); }
};

TEST_P(BackendScaleTest, WindowTakesDevicePixelsAndInputIsLogical) {
  const TScaleCase& row = std::get<1>(GetParam());
  setenv("EDITA_SCALE", row.Environment, 1);
  ASSERT_NO_FATAL_FAILURE(OpenShown());
  EXPECT_EQ(FScreen.Scale, row.Scale);
  EXPECT_EQ(FScreen.Width, row.ScreenWidth);
  EXPECT_EQ(FScreen.Height, row.ScreenHeight);
  const TOnScreen state = WhenViewable(FNative);
  EXPECT_EQ(state.Width, row.WindowWidth);
  EXPECT_EQ(state.Height, row.WindowHeight);
  EXPECT_EQ(state.X, std::lround((row.ScreenWidth - kWidth) / 2 * row.Scale));

  Click(row.ClickX, row.ClickY);
  auto down = Next(*FBackend, {TKind::PointerDown});
  ASSERT_TRUE(down);
  EXPECT_EQ(down->X, row.LogicalX);
  EXPECT_EQ(down->Y, row.LogicalY);
}

INSTANTIATE_TEST_SUITE_P(Scales, BackendScaleTest,
                         ::testing::Combine(::testing::ValuesIn(kBackends), ::testing::ValuesIn(kScales)),
                         [](const ::testing::TestParamInfo<std::tuple<TBackendKind, TScaleCase>>& info) {
                           return std::string(std::get<0>(info.param).Name) + "_" + std::get<1>(info.param).Name;
                         });

}  // namespace
