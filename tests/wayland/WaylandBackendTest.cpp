// What the wayland backend does under real compositors, each case with one of its own: sway
// headless (floating, pixels read back with grim, clicks through sway's seat, typing through
// wtype's virtual keyboards), weston's kiosk shell and cage (a window made as large as the
// screen). The backend runs in the test; the compositors run as an unprivileged user.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "backends/wayland/TWaylandBackend.h"
#include "backends/wayland/TWaylandOutputs.h"
#include "support/BackendInput.h"
#include "support/TProcess.h"
#include "support/wayland/TCompositor.h"
#include "support/wayland/TWaylandFilter.h"
#include "win/Screen.h"

namespace {

using namespace TestBackend;
using TestSupport::WaitFor;
using TestWayland::TCompositor;
using TestWayland::TCompositorOptions;
using TestWayland::TShell;
using Win::HWND;

constexpr HWND kWindow{7};
constexpr int kWidth = 751;
constexpr int kHeight = 458;
constexpr std::uint32_t kGrey = 0xFF808080;
constexpr std::uint32_t kSurround = Win::kSurroundPixel & 0xFFFFFF;

int CountOf(const std::vector<TInputEvent>& events, TKind kind) {
  return static_cast<int>(
      std::count_if(events.begin(), events.end(), [kind](const TInputEvent& e) { return e.Kind == kind; }));
}

class WaylandBackendTest : public ::testing::Test {
 protected:
  void TearDown() override {
    FBackend.reset();
    FCompositor.reset();
    unsetenv("EDITA_SCALE");
  }

  // Starts the compositor and makes the backend on it.
  void Start(TCompositorOptions options = {}, const std::vector<std::string>& tools = {"wtype", "grim"}) {
    const std::string missing = TestWayland::Missing(options.Shell, tools);
    if (!missing.empty()) GTEST_SKIP() << missing;
    unsetenv("EDITA_SCALE");
    FCompositor = std::make_unique<TCompositor>(options);
    ASSERT_EQ(FCompositor->Failure(), "");
    if (options.Shell == TShell::Sway) {
      ASSERT_TRUE(FCompositor->PlugPointer()) << "no pointer for sway's seat";
    }
    FCompositor->UseInThisProcess();
    FBackend = std::make_unique<Win::TWaylandBackend>();
    FScreen = Win::ScreenOf(*FBackend);
  }

  void OpenWindow(HWND window = kWindow, double scale = 0) {
    FBackend->OpenWindow(window, {.Width = kWidth,
                                  .Height = kHeight,
                                  .TitleUtf8 = "Wayland backend",
                                  .ClassName = "edita",
                                  .Scale = scale > 0 ? scale : FScreen.Scale});
  }

  void Present(HWND window = kWindow) {
    const Win::TRect all = FImage->All();
    FBackend->Present(window, FImage->View(), {&all, 1});
  }

  // Answers what the compositor asks (a new size) as the window layer does, until `done`.
  bool PumpUntil(const std::function<bool()>& done, std::vector<TInputEvent>* seen = nullptr) {
    return WaitFor([&] {
      TInputEvent event;
      while (FBackend->WaitInput(event, 20)) {
        if (seen != nullptr) seen->push_back(event);
        if (event.Kind == TKind::Expose) Present(event.Window);
      }
      return done();
    });
  }

  // Opens the window and shows it with a grey frame of its device size, floating in sway.
  void OpenShown(double scale = 0) {
    OpenWindow(kWindow, scale);
    const double device = scale > 0 ? scale : FScreen.Scale;
    FImage.emplace(static_cast<int>(std::lround(kWidth * device)), static_cast<int>(std::lround(kHeight * device)),
                   kGrey);
    Present();
    ASSERT_TRUE(PumpUntil([&] { return FCompositor->SwayWindow("edita").has_value(); }))
        << "the first Present did not map the window";
  }

  // Clicks the middle of a point of the output, in the compositor's units, through sway's seat
  // (whose cursor lands a hair before a whole position).
  void Click(int x, int y) {
    ASSERT_TRUE(FCompositor->Swaymsg("seat - cursor set " + std::to_string(x) + ".5 " + std::to_string(y) + ".5"));
    ASSERT_TRUE(FCompositor->Swaymsg("seat - cursor press button1"));
    ASSERT_TRUE(FCompositor->Swaymsg("seat - cursor release button1"));
  }

  // The screenshot once the pixel is the one expected, else the last one taken.
  std::optional<TestWayland::TShot> ShotOnceItIs(int x, int y, std::uint32_t rgb) {
    std::optional<TestWayland::TShot> shot;
    PumpUntil([&] {
      shot = FCompositor->Screenshot();
      return shot && shot->At(x, y) == rgb;
    });
    return shot;
  }

  std::unique_ptr<TCompositor> FCompositor;
  std::unique_ptr<Win::TWaylandBackend> FBackend;
  Win::TScreenInfo FScreen;  // as the window layer sees it: EDITA_SCALE applied
  std::optional<TImage> FImage;
};

// -- Windows and frames ---------------------------------------------------------------------

TEST_F(WaylandBackendTest, HiddenUntilPresentedThenFloatingAtItsSizeWithItsPixels) {
  ASSERT_NO_FATAL_FAILURE(Start());
  if (IsSkipped()) return;
  EXPECT_EQ(FScreen.Width, 1280);
  EXPECT_EQ(FScreen.Height, 800);
  EXPECT_EQ(FScreen.Scale, 1.0);
  OpenWindow();
  Drain(*FBackend);
  EXPECT_FALSE(FCompositor->SwayWindow("edita")) << "the window was mapped before it had pixels";

  FImage.emplace(kWidth, kHeight, kGrey);
  TImage& image = *FImage;
  image.Fill({0, 0, 1, 1}, 0xFF102030);
  image.Fill({kWidth - 1, kHeight - 1, kWidth, kHeight}, 0xFF405060);
  Present();
  std::optional<TestWayland::TSwayWindow> shown;
  ASSERT_TRUE(WaitFor([&] { return static_cast<bool>(shown = FCompositor->SwayWindow("edita")); }));
  // Floating, undecorated, centred by sway, of exactly its size: the tiling layout left alone.
  EXPECT_EQ(shown->Type, "floating_con");
  EXPECT_NE(shown->Border, "normal") << "a title bar of sway's";
  EXPECT_NE(shown->Border, "pixel") << "a border of sway's";
  EXPECT_EQ(shown->Width, kWidth);
  EXPECT_EQ(shown->Height, kHeight);
  EXPECT_EQ(shown->X, (1280 - kWidth) / 2);
  EXPECT_EQ(shown->Y, (800 - kHeight) / 2);
  EXPECT_EQ(shown->Title, "Wayland backend");
  const int left = shown->X, top = shown->Y;
  std::optional<TestWayland::TShot> shot = ShotOnceItIs(left + 10, top + 10, 0x808080);
  ASSERT_TRUE(shot) << "grim took no screenshot";
  EXPECT_EQ(shot->At(left + 10, top + 10), 0x808080u);
  EXPECT_EQ(shot->At(left, top), 0x102030u);
  EXPECT_EQ(shot->At(left + kWidth - 1, top + kHeight - 1), 0x405060u);

  // Only the dirty rectangle may reach the screen: the change outside it must not show.
  image.Fill({100, 100, 200, 150}, 0xFFC02010);
  image.Fill({400, 300, 420, 320}, 0xFF0000FF);
  const Win::TRect dirty{100, 100, 200, 150};
  FBackend->Present(kWindow, image.View(), {&dirty, 1});
  shot = ShotOnceItIs(left + 150, top + 120, 0xC02010);
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->At(left + 150, top + 120), 0xC02010u);
  EXPECT_EQ(shot->At(left + 199, top + 149), 0xC02010u);
  EXPECT_EQ(shot->At(left + 410, top + 310), 0x808080u);
  EXPECT_EQ(shot->At(left + 99, top + 99), 0x808080u);
  EXPECT_EQ(shot->At(left + 200, top + 150), 0x808080u);
  // Twice more, so each of the two buffers has taken a change it did not see itself.
  for (std::uint32_t colour : {0xFF20A040u, 0xFF3060F0u}) {
    image.Fill({300, 50, 320, 70}, colour);
    const Win::TRect key{300, 50, 320, 70};
    FBackend->Present(kWindow, image.View(), {&key, 1});
    shot = ShotOnceItIs(left + 310, top + 60, colour & 0xFFFFFF);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->At(left + 150, top + 120), 0xC02010u) << "a buffer lost an earlier change";
    EXPECT_EQ(shot->At(left + 410, top + 310), 0x808080u);
  }

  FBackend->CloseWindow(kWindow);
  EXPECT_TRUE(WaitFor([&] { return !FCompositor->SwayWindow("edita"); })) << "the window outlived CloseWindow";
}

// A window the compositor makes larger than asked (full screen here, as kiosk shells do) shows
// its frame centred and the rest a plain dark colour; a click lands where it is seen.
TEST_F(WaylandBackendTest, LargerSizeFromTheCompositorCentresTheFrameAndInputFollows) {
  ASSERT_NO_FATAL_FAILURE(Start());
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(OpenShown());
  ASSERT_TRUE(FCompositor->Swaymsg("'[app_id=edita]' fullscreen enable"));
  ASSERT_TRUE(PumpUntil([&] {
    const auto layout = FBackend->Layout(kWindow);
    return layout && layout->BufferWidth == 1280 && layout->BufferHeight == 800;
  })) << "the frame was not presented again at the compositor's size";
  const int left = (1280 - kWidth) / 2, top = (800 - kHeight) / 2;
  const std::optional<TestWayland::TShot> shot = ShotOnceItIs(left + 10, top + 10, 0x808080);
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->At(5, 5), kSurround);
  EXPECT_EQ(shot->At(left - 1, top + 10), kSurround);
  EXPECT_EQ(shot->At(left + kWidth, top + 10), kSurround);
  EXPECT_EQ(shot->At(left + 10, top - 1), kSurround);
  EXPECT_EQ(shot->At(1279, 799), kSurround);
  EXPECT_EQ(shot->At(left, top), 0x808080u);
  EXPECT_EQ(shot->At(left + kWidth - 1, top + kHeight - 1), 0x808080u);

  Drain(*FBackend);
  Click(left + 100, top + 50);
  auto down = Next(*FBackend, {TKind::PointerDown});
  ASSERT_TRUE(down);
  EXPECT_EQ(down->X, 100);
  EXPECT_EQ(down->Y, 50);
}

// A configure that arrives while a frame waits for a buffer the compositor still holds is
// acknowledged by that frame, laid out for the size the configure asks.
TEST_F(WaylandBackendTest, ConfigureArrivingWhileAFrameWaitsForItsBufferIsAnsweredAtItsSize) {
  ASSERT_NO_FATAL_FAILURE(Start({}, {}));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(OpenShown());
  // Both buffers on the compositor's side: the next frame has to wait for one to come back.
  Present();
  ASSERT_TRUE(FCompositor->Swaymsg("'[app_id=edita]' fullscreen enable"));
  // A second request, so the configure sway sends after the first is on its way before the
  // frame's wait begins.
  ASSERT_TRUE(FCompositor->Swaymsg("-t get_version"));
  Present();
  const std::optional<Win::TSurfaceLayout> layout = FBackend->Layout(kWindow);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->BufferWidth, 1280) << "the configure was acknowledged with a frame of the old size";
  EXPECT_EQ(layout->BufferHeight, 800);
  EXPECT_EQ(layout->FrameX, (1280 - kWidth) / 2);
}

struct TScaleCase {
  const char* Name;
  int OutputScale;      // sway's
  double WindowScale;   // the request's (0: the screen's)
  const char* Environment;  // EDITA_SCALE, or nullptr
  double ScreenScale;   // what Screen() reports
  int ScreenWidth, ScreenHeight;
  int SurfaceWidth, SurfaceHeight;  // the window in sway's units
};

const TScaleCase kScales[] = {
    {"OutputTwo", 2, 0, nullptr, 2.0, 1280, 800, 751, 458},
    // The form chose a smaller scale to fit: device pixels one to one, half the size in units.
    {"OutputTwoWindowOne", 2, 1.0, nullptr, 2.0, 1280, 800, 376, 229},
    {"OutputTwoEnvironmentOne", 2, 0, "1", 1.0, 2560, 1600, 376, 229},
    {"OutputOneEnvironmentTwo", 1, 0, "2", 2.0, 640, 400, 1502, 916},
};

class WaylandScaleTest : public WaylandBackendTest, public ::testing::WithParamInterface<TScaleCase> {};

TEST_P(WaylandScaleTest, WindowTakesDevicePixelsAndInputIsLogical) {
  const TScaleCase& row = GetParam();
  if (row.Environment != nullptr) setenv("EDITA_SCALE", row.Environment, 1);
  const std::string missing = TestWayland::Missing(TShell::Sway, {});
  if (!missing.empty()) GTEST_SKIP() << missing;
  FCompositor = std::make_unique<TCompositor>(
      TCompositorOptions{.Width = 1280 * row.OutputScale, .Height = 800 * row.OutputScale, .Scale = static_cast<double>(row.OutputScale)});
  ASSERT_EQ(FCompositor->Failure(), "");
  ASSERT_TRUE(FCompositor->PlugPointer());
  FCompositor->UseInThisProcess();
  FBackend = std::make_unique<Win::TWaylandBackend>();
  FScreen = Win::ScreenOf(*FBackend);
  EXPECT_EQ(FScreen.Scale, row.ScreenScale);
  EXPECT_EQ(FScreen.Width, row.ScreenWidth);
  EXPECT_EQ(FScreen.Height, row.ScreenHeight);
  ASSERT_NO_FATAL_FAILURE(OpenShown(row.WindowScale));
  const std::optional<TestWayland::TSwayWindow> shown = FCompositor->SwayWindow("edita");
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->Width, row.SurfaceWidth);
  EXPECT_EQ(shown->Height, row.SurfaceHeight);

  // (100, 50) of the window in its own logical pixels, as sway's units.
  const double window = row.WindowScale > 0 ? row.WindowScale : FScreen.Scale;
  const double units = window / row.OutputScale;
  Click(shown->X + static_cast<int>(100 * units), shown->Y + static_cast<int>(50 * units));
  auto down = Next(*FBackend, {TKind::PointerDown});
  ASSERT_TRUE(down);
  EXPECT_NEAR(down->X, 100, 1);
  EXPECT_NEAR(down->Y, 50, 1);
}

INSTANTIATE_TEST_SUITE_P(Scales, WaylandScaleTest, ::testing::ValuesIn(kScales),
                         [](const ::testing::TestParamInfo<TScaleCase>& info) { return info.param.Name; });

// -- Outputs --------------------------------------------------------------------------------

// The outputs and the xdg-output manager in either order the registry may announce them: each
// output learns its size in the compositor's units, and so its fractional scale (sway's output
// of 1920x1200 at 1.5 is 1280x800 units; without xdg-output it would pass for 960x600 at 2).
TEST(WaylandOutputsTest, OutputsAnnouncedBeforeTheManagerGetTheirXdgOutputs) {
  const std::string missing = TestWayland::Missing(TShell::Sway, {});
  if (!missing.empty()) GTEST_SKIP() << missing;
  TCompositor compositor({.Width = 1920, .Height = 1200, .Scale = 1.5});
  ASSERT_EQ(compositor.Failure(), "");
  compositor.UseInThisProcess();
  wl_display* display = wl_display_connect(nullptr);
  ASSERT_NE(display, nullptr);
  struct TGlobal {
    std::uint32_t Name, Version;
    std::string Interface;
  };
  std::vector<TGlobal> globals;
  static const wl_registry_listener kListener = {
      .global = [](void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
        static_cast<std::vector<TGlobal>*>(data)->push_back({name, version, interface});
      },
      .global_remove = [](void*, wl_registry*, std::uint32_t) {},
  };
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kListener, &globals);
  ASSERT_GE(wl_display_roundtrip(display), 0);
  for (const bool managerFirst : {true, false}) {
    SCOPED_TRACE(managerFirst ? "the manager first" : "the outputs first");
    Win::TWaylandOutputs outputs;
    for (const bool managers : {managerFirst, !managerFirst})
      for (const TGlobal& global : globals) {
        if (managers && global.Interface == "zxdg_output_manager_v1")
          outputs.BindManager(registry, global.Name, global.Version);
        if (!managers && global.Interface == "wl_output") outputs.AddOutput(registry, global.Name, global.Version);
      }
    ASSERT_GE(wl_display_roundtrip(display), 0);
    ASSERT_GE(wl_display_roundtrip(display), 0);
    ASSERT_TRUE(outputs.HasManager());
    const Win::TWaylandOutputs::TOutput* output = outputs.First();
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->ModeWidth, 1920);
    EXPECT_EQ(output->Logical(), std::make_pair(1280, 800));
    EXPECT_EQ(output->DeviceScale(), 1.5);
  }
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
}

// -- Input ----------------------------------------------------------------------------------

TEST_F(WaylandBackendTest, ClickKeysAndTextArriveTranslated) {
  ASSERT_NO_FATAL_FAILURE(Start());
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(OpenShown());
  const TestWayland::TSwayWindow shown = *FCompositor->SwayWindow("edita");
  Drain(*FBackend);
  Click(shown.X + 100, shown.Y + 50);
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

  // A control key types nothing.
  auto typing = FCompositor->Type("-k Return");
  const std::vector<TInputEvent> enter = Until(*FBackend, {TKind::KeyDown, TKind::KeyUp, TKind::Char},
                                               [](const TInputEvent& e) { return e.Kind == TKind::KeyUp; });
  ASSERT_EQ(enter.size(), 2u);
  EXPECT_EQ(enter[0].Kind, TKind::KeyDown);
  EXPECT_EQ(enter[0].Key, Win::VK_RETURN);
  EXPECT_FALSE(enter[0].Repeat);
  EXPECT_EQ(enter[1].Kind, TKind::KeyUp);
  EXPECT_EQ(typing->Finish().Status, 0);

  struct TTyped {
    const char* Text;  // as wtype types it, UTF-8
    std::uint8_t Char;
  };
  for (const TTyped& row : {TTyped{"a", 'a'}, TTyped{"A", 'A'}, TTyped{"\xC3\xA7", 0xE7}, TTyped{"/", '/'}}) {
    SCOPED_TRACE(row.Text);
    typing = FCompositor->Type(TestProcess::ShellQuote(row.Text));
    const std::vector<TInputEvent> events =
        Until(*FBackend, {TKind::Char}, [](const TInputEvent& e) { return e.Kind == TKind::Char; });
    EXPECT_EQ(typing->Finish().Status, 0);
    ASSERT_EQ(events.size(), 1u) << "nothing was typed";
    EXPECT_EQ(events[0].Char, row.Char);
    EXPECT_EQ(events[0].Window, kWindow);
  }
  EXPECT_EQ(CountOf(Drain(*FBackend), TKind::Char), 0) << "a key typed more than once";
}

TEST_F(WaylandBackendTest, HeldKeyRepeatsAsPressesAloneAtTheCompositorsRate) {
  ASSERT_NO_FATAL_FAILURE(Start());
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(OpenShown());
  Drain(*FBackend);
  // Held for longer than sway's delay (600 ms), then released.
  const auto held = FCompositor->Type("-P a -s 1500 -p a");
  ASSERT_TRUE(held->Started());
  auto first = Next(*FBackend, {TKind::KeyDown});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Key, 'A');
  EXPECT_FALSE(first->Repeat);
  const std::vector<TInputEvent> events = Until(*FBackend, {TKind::KeyDown, TKind::KeyUp, TKind::Char},
                                                [](const TInputEvent& e) { return e.Kind == TKind::KeyUp; });
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().Kind, TKind::KeyUp) << "never released";
  EXPECT_GE(CountOf(events, TKind::KeyDown), 2) << "no auto-repeat";
  for (const TInputEvent& e : events) {
    if (e.Kind == TKind::KeyDown) {
      EXPECT_TRUE(e.Repeat);
      EXPECT_EQ(e.Key, 'A');
    }
    if (e.Kind == TKind::Char) {
      EXPECT_EQ(e.Char, 'a');
    }
  }
  EXPECT_EQ(CountOf(events, TKind::Char), CountOf(events, TKind::KeyDown) + 1);
  EXPECT_EQ(held->Finish().Status, 0);
  // Released: nothing repeats any more.
  EXPECT_EQ(CountOf(Drain(*FBackend), TKind::KeyDown), 0);
}

// On a seat with no keyboard of its own each wtype brings a virtual keyboard with a keymap of
// its own and takes it away again: the seat gains and loses the keyboard every time.
TEST_F(WaylandBackendTest, VirtualKeyboardsComingAndGoingTypeEachTime) {
  ASSERT_NO_FATAL_FAILURE(Start());
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(OpenShown());
  Drain(*FBackend);
  const char* const words[] = {"abc 123", "\xC3\xA7", "xyz", "Q.W,E/"};
  for (int round = 0; round < 12; ++round) {
    const std::string word = words[round % 4];
    SCOPED_TRACE(word);
    auto typing = FCompositor->Type(TestProcess::ShellQuote(word) + " -k Return");
    const std::vector<TInputEvent> events =
        Until(*FBackend, {TKind::Char, TKind::KeyDown},
              [](const TInputEvent& e) { return e.Kind == TKind::KeyDown && e.Key == Win::VK_RETURN; });
    EXPECT_EQ(typing->Finish().Status, 0);
    std::string typed;
    for (const TInputEvent& e : events) {
      if (e.Kind == TKind::Char) typed.push_back(static_cast<char>(e.Char));
      EXPECT_FALSE(e.Repeat) << "a key repeated by itself";
    }
    const std::string expected = word == "\xC3\xA7" ? std::string("\xE7") : word;
    EXPECT_EQ(typed, expected);
  }
}

// A keyboard that goes away with a key held lets the key go, whatever the compositor says
// first: the window hears it released (or the keyboard's leaving as a Cancel) and nothing
// repeats after. Under sway as it is, the keyboard's program ends with the key held (sway
// releases it and leaves first), or the keyboard is moved to another seat (sway leaves first);
// through a relay that holds back releases and leaves, the seat's keyboard capability just
// goes.
struct TGoneCase {
  const char* Name;
  bool MovedToAnotherSeat;
  bool Filtered;
};

class WaylandKeyboardGoneTest : public WaylandBackendTest, public ::testing::WithParamInterface<TGoneCase> {};

TEST_P(WaylandKeyboardGoneTest, KeyHeldIsLetGoAndRepeatsNoMore) {
  const TGoneCase& row = GetParam();
  const std::string missing = TestWayland::Missing(TShell::Sway, {});
  if (!missing.empty()) GTEST_SKIP() << missing;
  FCompositor = std::make_unique<TCompositor>();
  ASSERT_EQ(FCompositor->Failure(), "");
  FCompositor->UseInThisProcess();
  std::optional<TestWayland::TWaylandFilter> filter;
  if (row.Filtered) {
    filter.emplace(FCompositor->RuntimeDir(), FCompositor->Socket(), "wayland-filtered");
    ASSERT_EQ(filter->Failure(), "");
    setenv("WAYLAND_DISPLAY", "wayland-filtered", 1);
  }
  const std::string seat = row.MovedToAnotherSeat ? "seat1" : "";
  if (row.MovedToAnotherSeat) {
    ASSERT_TRUE(FCompositor->Swaymsg("seat seat1 fallback false"));
  }
  ASSERT_TRUE(FCompositor->PlugKeyboard(seat));
  FBackend = std::make_unique<Win::TWaylandBackend>();
  FScreen = Win::ScreenOf(*FBackend);
  // Opened once the keyboard is there, so that sway focuses it on every seat.
  ASSERT_NO_FATAL_FAILURE(OpenShown());
  Drain(*FBackend);
  constexpr int kKeyA = 30;
  ASSERT_TRUE(FCompositor->Keys({{kKeyA, true}}));
  auto first = Next(*FBackend, {TKind::KeyDown});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Key, 'A');
  if (filter) filter->DropKeyboardGoodbyes();
  if (row.MovedToAnotherSeat) {
    ASSERT_TRUE(FCompositor->Swaymsg("seat seat0 attach 0:0:virtual_keyboard"));
  } else {
    FCompositor->UnplugKeyboard();
  }
  const std::vector<TInputEvent> events =
      Until(*FBackend, {TKind::KeyUp, TKind::Cancel}, [](const TInputEvent&) { return true; });
  ASSERT_EQ(events.size(), 1u) << "the key stayed held after its keyboard went";
  EXPECT_EQ(events[0].Window, kWindow);
  if (events[0].Kind == TKind::KeyUp) {
    EXPECT_EQ(events[0].Key, 'A');
  }
  // Past sway's repeat delay (600 ms), for any repeat still scheduled to show.
  std::vector<TInputEvent> after;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  PumpUntil([&] { return std::chrono::steady_clock::now() > until; }, &after);
  EXPECT_EQ(CountOf(after, TKind::KeyDown), 0) << "the key went on repeating";
  FBackend.reset();
}

const TGoneCase kGone[] = {
    {"ProgramEnded", false, false},
    {"MovedToAnotherSeat", true, false},
    {"CapabilityGoneWithoutReleaseOrLeave", false, true},
};

INSTANTIATE_TEST_SUITE_P(Ways, WaylandKeyboardGoneTest, ::testing::ValuesIn(kGone),
                         [](const ::testing::TestParamInfo<TGoneCase>& info) { return info.param.Name; });

// The wait cursor over the window while asked for, the arrow again after; a window opened
// while waiting shows it from the start. Read back from screenshots with the cursor drawn in.
TEST_F(WaylandBackendTest, WaitCursorShowsOverTheWindowUntilTheArrowIsAsked) {
  ASSERT_NO_FATAL_FAILURE(Start());
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(OpenShown());
  const TestWayland::TSwayWindow shown = *FCompositor->SwayWindow("edita");
  const int x = shown.X + 200, y = shown.Y + 200;
  ASSERT_TRUE(FCompositor->Swaymsg("seat - cursor set " + std::to_string(x) + " " + std::to_string(y)));
  // The cursor's square, as the screen shows it.
  const auto cursor = [&] {
    std::vector<std::uint32_t> square;
    if (const auto shot = FCompositor->Screenshot(true))
      for (int dy = -4; dy < 28; ++dy)
        for (int dx = -4; dx < 28; ++dx) square.push_back(shot->At(x + dx, y + dy));
    return square;
  };
  std::vector<std::uint32_t> arrow;
  ASSERT_TRUE(PumpUntil([&] {
    arrow = cursor();
    return !arrow.empty() && std::any_of(arrow.begin(), arrow.end(), [](std::uint32_t p) { return p != 0x808080; });
  })) << "no cursor over the window";
  FBackend->SetCursor(Win::TCursorShape::Wait);
  std::vector<std::uint32_t> waiting;
  EXPECT_TRUE(PumpUntil([&] { return (waiting = cursor()) != arrow; })) << "the wait cursor never showed";
  FBackend->SetCursor(Win::TCursorShape::Arrow);
  EXPECT_TRUE(PumpUntil([&] { return cursor() == arrow; })) << "the arrow did not come back";
  FBackend->SetCursor(Win::TCursorShape::Wait);
  FBackend->CloseWindow(kWindow);
  ASSERT_TRUE(WaitFor([&] { return !FCompositor->SwayWindow("edita"); }));
  OpenShown();
  EXPECT_TRUE(PumpUntil([&] { return cursor() == waiting; })) << "a window opened while waiting showed no wait cursor";
}

// A pointer unplugged and plugged again (the seat loses and regains its pointer capability)
// clicks each time, at the right place.
TEST_F(WaylandBackendTest, PointersComingAndGoingClickEachTime) {
  ASSERT_NO_FATAL_FAILURE(Start({}, {}));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(OpenShown());
  const TestWayland::TSwayWindow shown = *FCompositor->SwayWindow("edita");
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    FCompositor->UnplugPointer();
    Drain(*FBackend);
    ASSERT_TRUE(FCompositor->PlugPointer());
    Drain(*FBackend);
    Click(shown.X + 100 + round * 10, shown.Y + 50);
    auto down = Next(*FBackend, {TKind::PointerDown});
    ASSERT_TRUE(down) << "no click after the pointer came back";
    EXPECT_EQ(down->X, 100 + round * 10);
    EXPECT_EQ(down->Y, 50);
    EXPECT_TRUE(Next(*FBackend, {TKind::PointerUp}));
  }
}

// -- The compositor's requests --------------------------------------------------------------

TEST_F(WaylandBackendTest, CloseRequestGivesClose) {
  ASSERT_NO_FATAL_FAILURE(Start({}, {}));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(OpenShown());
  EXPECT_EQ(CountOf(Drain(*FBackend), TKind::Close), 0);
  ASSERT_TRUE(FCompositor->Swaymsg("'[app_id=edita]' kill"));
  auto close = Next(*FBackend, {TKind::Close});
  ASSERT_TRUE(close);
  EXPECT_EQ(close->Window, kWindow);
  // A request only: the window goes when its owner closes it.
  EXPECT_TRUE(FCompositor->SwayWindow("edita"));
  FBackend->CloseWindow(kWindow);
  EXPECT_TRUE(WaitFor([&] { return !FCompositor->SwayWindow("edita"); }));
}

TEST_F(WaylandBackendTest, FocusGoingToAnotherWindowGivesCancel) {
  ASSERT_NO_FATAL_FAILURE(Start({}, {}));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(OpenShown());
  EXPECT_EQ(CountOf(Drain(*FBackend), TKind::Cancel), 0);
  constexpr HWND kOther{8};
  OpenWindow(kOther);
  Present(kOther);
  auto cancel = Next(*FBackend, {TKind::Cancel});
  ASSERT_TRUE(cancel);
  EXPECT_EQ(cancel->Window, kWindow);
}

// -- The compositor going away --------------------------------------------------------------

TEST_F(WaylandBackendTest, CompositorGoneEndsTheWaitWithTheDisplaysName) {
  ASSERT_NO_FATAL_FAILURE(Start({}, {}));
  if (IsSkipped()) return;
  ASSERT_NO_FATAL_FAILURE(OpenShown());
  const std::string socket = FCompositor->Socket();
  FCompositor->Kill();
  std::string first;
  try {
    TInputEvent event;
    while (true) FBackend->WaitInput(event, -1);
  } catch (const std::runtime_error& error) {
    first = error.what();
  }
  EXPECT_NE(first.find("Wayland display \"" + socket + "\""), std::string::npos) << first;
  // Every later call says the same at once; closing sends nothing and throws nothing.
  TInputEvent event;
  EXPECT_THROW(FBackend->WaitInput(event, 0), std::runtime_error);
  EXPECT_THROW(Present(), std::runtime_error);
  EXPECT_THROW(OpenWindow(HWND{9}), std::runtime_error);
  EXPECT_NO_THROW(FBackend->SetCursor(Win::TCursorShape::Wait));
  EXPECT_NO_THROW(FBackend->SetTitle(kWindow, "gone"));
  EXPECT_NO_THROW(FBackend->CloseWindow(kWindow));
  try {
    FBackend->WaitInput(event, 0);
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(error.what(), first);
  }
  EXPECT_NO_THROW(FBackend.reset());
}

// -- No compositor --------------------------------------------------------------------------

// The backend cannot start, and the error names the display and how the dialog can still run.
TEST(WaylandNoCompositorTest, DisplayThatDoesNotExistIsAnErrorWithTheWayOut) {
  char folder[] = "/tmp/edita-no-compositor.XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  setenv("XDG_RUNTIME_DIR", folder, 1);
  setenv("WAYLAND_DISPLAY", "wayland-none", 1);
  std::string direct, made;
  try {
    Win::TWaylandBackend backend;
  } catch (const std::runtime_error& error) {
    direct = error.what();
  }
  try {
    Win::CreateBackend("wayland");
  } catch (const std::runtime_error& error) {
    made = error.what();
  }
  rmdir(folder);
  EXPECT_NE(direct.find("Wayland display \"wayland-none\""), std::string::npos) << direct;
  EXPECT_NE(made.find("--backend headless"), std::string::npos) << made;
}

// -- Kiosk compositors ----------------------------------------------------------------------

// Kiosk compositors give a toplevel the whole screen whatever it asks for: the frame is
// presented again at that size, centred. (Their headless outputs cannot be read back with
// grim reliably: weston has no screencopy, and cage's stays at its first frame; the pixels of a
// centred frame are read back under sway above.)
class WaylandKioskTest : public WaylandBackendTest, public ::testing::WithParamInterface<TShell> {};

TEST_P(WaylandKioskTest, TheScreenIsGivenAndTheFrameSitsCentred) {
  ASSERT_NO_FATAL_FAILURE(Start({.Shell = GetParam()}, {}));
  if (IsSkipped()) return;
  OpenWindow();
  FImage.emplace(kWidth, kHeight, kGrey);
  Present();
  ASSERT_TRUE(PumpUntil([&] {
    const auto layout = FBackend->Layout(kWindow);
    return layout && layout->BufferWidth == FScreen.Width && layout->BufferHeight == FScreen.Height;
  })) << "the frame never took the screen's size, " << FScreen.Width << "x" << FScreen.Height;
  const Win::TSurfaceLayout layout = *FBackend->Layout(kWindow);
  EXPECT_EQ(layout.FrameX, (FScreen.Width - kWidth) / 2);
  EXPECT_EQ(layout.FrameY, (FScreen.Height - kHeight) / 2);
}

INSTANTIATE_TEST_SUITE_P(Kiosks, WaylandKioskTest, ::testing::Values(TShell::WestonKiosk, TShell::Cage),
                         [](const ::testing::TestParamInfo<TShell>& info) {
                           return info.param == TShell::Cage ? "cage" : "weston_kiosk";
                         });

}  // namespace
