// The table of backends: the names a host offers, the default it falls back on, and how a
// backend that cannot start is told apart from a name no backend has.
#include "win/Backend.h"
#include "win/Screen.h"
#include "win/THeadlessBackend.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

using namespace Win;

// Sets (or, for nullptr, unsets) an environment variable for the scope, then puts it back.
class TEnvironment {
 public:
  TEnvironment(const char* name, const char* value) : FName(name) {
    if (const char* old = std::getenv(name)) FOld = old;
    Set(value);
  }
  ~TEnvironment() { Set(FOld ? FOld->c_str() : nullptr); }

 private:
  void Set(const char* value) {
    if (value != nullptr)
      setenv(FName, value, 1);
    else
      unsetenv(FName);
  }
  const char* FName;
  std::optional<std::string> FOld;
};

TEST(BackendsTest, EachNameIsFoundAndOneNeedsNoDisplay) {
  int fallbacks = 0;
  for (const TBackendInfo& info : Backends()) {
    EXPECT_EQ(FindBackend(info.Name), &info) << info.Name;
    EXPECT_FALSE(info.Description.empty()) << info.Name;
    ASSERT_NE(info.CanRun, nullptr) << info.Name;
    ASSERT_NE(info.Create, nullptr) << info.Name;
    if (!info.ShowsWindows) ++fallbacks;
  }
  EXPECT_EQ(fallbacks, 1);
  EXPECT_EQ(FindBackend("vnc"), nullptr);
  EXPECT_EQ(FindBackend(""), nullptr);
}

// The lists edita's messages name the choices with.
TEST(BackendsTest, NamesAsASentenceListsThem) {
  EXPECT_EQ(BackendNameList(), "headless, wayland, x11 or sdl");
  EXPECT_EQ(BackendNameList("'"), "'headless', 'wayland', 'x11' or 'sdl'");
}

bool DrmDeviceUsable() {
  struct stat st {};
  return stat("/dev/dri/card0", &st) == 0 && access("/dev/dri/card0", 06) == 0;
}

struct TDisplays {
  const char* X;        // DISPLAY, nullptr: unset
  const char* Wayland;  // WAYLAND_DISPLAY
  const char* Default;  // nullptr: sdl where a DRM device is usable, else headless
};

TEST(BackendsTest, DefaultIsTheFirstThatShowsWindowsAndCanRun) {
  const TDisplays cases[] = {
      {":0", nullptr, "x11"}, {":0", "wayland-0", "wayland"}, {nullptr, "wayland-0", "wayland"},
      {"", "wayland-0", "wayland"}, {":0", "", "x11"}, {nullptr, nullptr, nullptr}, {"", "", nullptr},
  };
  for (const TDisplays& c : cases) {
    SCOPED_TRACE(std::string("DISPLAY=") + (c.X ? c.X : "(unset)") + " WAYLAND_DISPLAY=" +
                 (c.Wayland ? c.Wayland : "(unset)"));
    TEnvironment x("DISPLAY", c.X), wayland("WAYLAND_DISPLAY", c.Wayland);
    const std::string expected = c.Default ? c.Default : DrmDeviceUsable() ? "sdl" : "headless";
    EXPECT_EQ(DefaultBackendName(), expected);
    EXPECT_EQ(DisplayReachable(), expected != "headless");
    EXPECT_EQ(FindBackend(expected)->CanRun(), true);
  }
}

TEST(BackendsTest, EnvironmentNamesTheBackendAsWritten) {
  {
    TEnvironment chosen("EDITA_BACKEND", "x11");
    EXPECT_EQ(BackendNameFromEnvironment(), "x11");
  }
  {
    TEnvironment chosen("EDITA_BACKEND", "wayland");
    EXPECT_EQ(BackendNameFromEnvironment(), "wayland");
  }
  {
    TEnvironment chosen("EDITA_BACKEND", nullptr);
    EXPECT_EQ(BackendNameFromEnvironment(), "");
  }
  TEnvironment chosen("EDITA_BACKEND", "headless");
  SetBackend(nullptr);
  EXPECT_EQ(CurrentBackend().Name(), "headless");
  SetBackend(nullptr);
}

TEST(CreateBackendTest, TheNamedBackendIsMade) {
  EXPECT_EQ(CreateBackend("headless")->Name(), "headless");
  EXPECT_EQ(FindBackend("headless")->Create()->Name(), "headless");
}

TEST(CreateBackendTest, AnUnknownNameIsNotAnUnavailableBackend) {
  try {
    CreateBackend("vnc");
    FAIL() << "no error";
  } catch (const EBackendUnavailable& e) {
    FAIL() << "an unknown name is not a backend that cannot start: " << e.what();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "unknown backend 'vnc': choose 'headless', 'wayland', 'x11' or 'sdl'");
  }
}

TEST(CreateBackendTest, AnXDisplayThatIsNotThereIsUnavailableNamingTheWayOut) {
  int number = 4000;
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
  const std::string missing = ":" + std::to_string(number);
  TEnvironment x("DISPLAY", missing.c_str());
  try {
    CreateBackend("x11");
    FAIL() << "no error for " << missing;
  } catch (const EBackendUnavailable& e) {
    EXPECT_EQ(std::string(e.what()), "cannot open the X display \"" + missing + "\"; use --backend headless");
  }
}

// EDITA_SCALE as given, or an error naming it and its value, which no backend starts with; the
// headless one included, as it shows its screenshots at that scale.
TEST(ScaleFromEnvironmentTest, AValueIsTakenAsGivenOrStopsEveryBackend) {
  const struct {
    const char* Value;
    std::optional<double> Scale;  // nothing: an error
  } cases[] = {
      {"2", 2.0},
      {"0.75", 0.75},
      {"8", 8.0},
      {"", std::nullopt},
      {"big", std::nullopt},
      {"0", std::nullopt},
      {"-1", std::nullopt},
      {"8.01", std::nullopt},
      {"nan", std::nullopt},
      {"inf", std::nullopt},
      {"1e400", std::nullopt},
      {"2x", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("EDITA_SCALE=") + c.Value);
    const TEnvironment scale("EDITA_SCALE", c.Value);
    if (c.Scale || *c.Value == '\0') {
      EXPECT_EQ(ScaleFromEnvironment(), c.Scale);
      continue;
    }
    try {
      (void)ScaleFromEnvironment();
      ADD_FAILURE() << "taken";
    } catch (const EBackendUnavailable& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("EDITA_SCALE=\"") + c.Value + "\""), std::string::npos)
          << e.what();
    }
    try {
      CreateBackend("headless");
      ADD_FAILURE() << "the headless backend started";
    } catch (const EBackendUnavailable& e) {
      EXPECT_EQ(std::string(e.what()).find("--backend"), std::string::npos) << "advice that cannot help: " << e.what();
    }
  }
}

// The scale policy, once for every backend: a display's facts and EDITA_SCALE give the
// screen's logical size, the scale a window opens at and where it sits. The display's own scale
// where the window fits, capped to the monitor in quarter steps down to 1, below 1 just fitting,
// never below 0.5; EDITA_SCALE's as given, fitting or not.
TEST(ScalePolicyTest, DisplayFactsAndTheSettingGiveTheWindowsScaleSizeAndPlace) {
  constexpr int kWidth = 751, kHeight = 458;
  const struct {
    const char* Name;
    TDisplayFacts Facts;            // device pixels, the display's own scale
    const char* Environment;        // EDITA_SCALE, or unset
    int ScreenWidth, ScreenHeight;  // logical, at the screen's scale
    double Scale;                   // the window's
    int WindowWidth, WindowHeight;  // device
    int Left, Top;                  // logical, at the window's scale
  } cases[] = {
      {"fits at its own scale", {1280, 800, 1.0}, nullptr, 1280, 800, 1.0, 751, 458, 264, 171},
      {"HiDPI that fits", {3840, 2400, 2.0}, nullptr, 1920, 1200, 2.0, 1502, 916, 584, 371},
      {"Xft.dpi 192 on 1280x800", {1280, 800, 2.0}, nullptr, 640, 400, 1.5, 1127, 687, 51, 37},
      {"an empty setting is none", {1280, 800, 2.0}, "", 640, 400, 1.5, 1127, 687, 51, 37},
      {"800x480", {800, 480, 1.0}, nullptr, 800, 480, 1.0, 751, 458, 24, 11},
      {"640x480", {640, 480, 1.0}, nullptr, 640, 480, 640.0 / 751, 640, 390, 0, 52},
      {"too small even at 0.5", {320, 200, 1.0}, nullptr, 320, 200, 0.5, 376, 229, 0, 0},
      {"EDITA_SCALE=2 on 1280x800", {1280, 800, 1.0}, "2", 640, 400, 2.0, 1502, 916, 0, 0},
      {"EDITA_SCALE=5", {1280, 800, 1.0}, "5", 256, 160, 5.0, 3755, 2290, 0, 0},
      {"EDITA_SCALE=0.75", {1280, 800, 1.0}, "0.75", 1707, 1067, 0.75, 563, 344, 477, 304},
      {"EDITA_SCALE=1 on a display of scale 2", {2560, 1600, 2.0}, "1", 2560, 1600, 1.0, 751, 458, 904, 571},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TScreenInfo screen = ScreenFromFacts(c.Facts, ScaleFromSetting(c.Environment));
    EXPECT_EQ(screen.Width, c.ScreenWidth);
    EXPECT_EQ(screen.Height, c.ScreenHeight);
    const TWindowPlace place = PlaceWindow(screen, kWidth, kHeight);
    EXPECT_DOUBLE_EQ(place.Scale, c.Scale);
    EXPECT_EQ(std::lround(kWidth * place.Scale), c.WindowWidth);
    EXPECT_EQ(std::lround(kHeight * place.Scale), c.WindowHeight);
    EXPECT_EQ(place.Left, c.Left);
    EXPECT_EQ(place.Top, c.Top);
    // Whatever the scale, the window fits where it can.
    if (!screen.ScaleRequested && place.Scale > kMinimumFitScale) {
      EXPECT_LE(kWidth * place.Scale, c.Facts.DeviceWidth + 1e-6);
      EXPECT_LE(kHeight * place.Scale, c.Facts.DeviceHeight + 1e-6);
    }
  }
}

// The screen every backend reports goes through the same policy: the headless one's under
// EDITA_SCALE as x11's would be, read when the screen is asked for.
TEST(ScalePolicyTest, ScreenOfAppliesTheSettingToAnyBackend) {
  THeadlessBackend backend(THeadlessScreen{1280, 800, 1.0});
  {
    const TEnvironment scale("EDITA_SCALE", "2");
    const TScreenInfo screen = ScreenOf(backend);
    EXPECT_EQ(screen.Scale, 2.0);
    EXPECT_TRUE(screen.ScaleRequested);
    EXPECT_EQ(screen.Width, 640);
  }
  const TEnvironment unset("EDITA_SCALE", nullptr);
  EXPECT_EQ(ScreenOf(backend).Scale, 1.0);
  EXPECT_FALSE(ScreenOf(backend).ScaleRequested);
}

}  // namespace

TEST(CentreFrameTest, ALargerWindowCentresTheFrameAndASmallerOneShowsItsCorner) {
  struct TCase {
    int WindowWidth, WindowHeight, FrameWidth, FrameHeight, X, Y;
  };
  const TCase cases[] = {
      {751, 458, 751, 458, 0, 0},     // the size asked for
      {1280, 800, 751, 458, 264, 171},  // filled to the screen by the window manager
      {752, 459, 751, 458, 0, 0},     // one pixel more: no half pixel
      {640, 480, 751, 458, 0, 11},    // narrower than the frame
  };
  for (const TCase& c : cases) {
    const Win::TFramePlacement p = Win::CentreFrame(c.WindowWidth, c.WindowHeight, c.FrameWidth, c.FrameHeight);
    EXPECT_EQ(p.X, c.X) << c.WindowWidth << "x" << c.WindowHeight;
    EXPECT_EQ(p.Y, c.Y) << c.WindowWidth << "x" << c.WindowHeight;
  }
}
