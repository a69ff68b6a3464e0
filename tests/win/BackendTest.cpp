// The table of backends: the names a host offers, the default it falls back on, and how a
// backend that cannot start is told apart from a name no backend has.
#include "win/Backend.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
