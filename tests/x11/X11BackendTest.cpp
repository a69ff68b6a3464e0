// The Xlib backend against a real X server (run-under-xvfb.sh provides one): input is made
// with xdotool, so it travels the same path a user's does, and what the window shows is read
// back from the server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "XServer.h"
#include "support/BackendInput.h"
#include "XWindow.h"
#include "backends/x11/TX11Backend.h"

namespace {

using namespace TestBackend;
using Win::HWND;
using namespace std::chrono_literals;

constexpr HWND kWindow{7};
// Not Latin-1 throughout, so only the UTF-8 property can hold it.
constexpr const char* kTitle = "Saisie \xC3\xA0 l'\xC3\xA9" "cran \xE2\x80\x94 x11";
constexpr int kWidth = 751;
constexpr int kHeight = 458;
constexpr std::uint32_t kGrey = 0xFF808080;

void Shell(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr) << command;
  std::array<char, 256> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
  }
  EXPECT_EQ(pclose(pipe), 0) << command;
}

// Polls until the condition holds or patience runs out; the condition's last verdict.
bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// A frame over the wire is only flushed to the server, not waited for: the pixel is read
// until it is the one expected (or patience runs out) and the last reading returned.
unsigned long PixelOnceItIs(unsigned long window, int x, int y, std::uint32_t argb) {
  unsigned long pixel = ~0ul;
  WaitFor([&] {
    pixel = PixelAt(std::to_string(window), x, y);
    return pixel == (argb & 0xFFFFFF);
  });
  return pixel;
}

TOnScreen WhenViewable(unsigned long window) {
  std::optional<TOnScreen> state;
  WaitFor([&] {
    state = OnScreen(window);
    return state && state->Viewable;
  });
  return state.value_or(TOnScreen{});
}

int CountOf(const std::vector<TInputEvent>& events, TKind kind) {
  return static_cast<int>(
      std::count_if(events.begin(), events.end(), [kind](const TInputEvent& e) { return e.Kind == kind; }));
}

class X11BackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display; run under run-under-xvfb.sh";
    unsetenv("EDITA_SCALE");
  }
  void TearDown() override { unsetenv("EDITA_SCALE"); }

  // Opens the dialog-sized window centred the way the window layer computes it and shows it
  // with a grey frame.
  void OpenShown(Win::TX11Options options = {}) {
    FBackend = std::make_unique<Win::TX11Backend>(options);
    FScreen = FBackend->Screen();
    FBackend->OpenWindow(kWindow,
                         {(FScreen.Width - kWidth) / 2, (FScreen.Height - kHeight) / 2, kWidth, kHeight, kTitle});
    FImage.emplace(static_cast<int>(std::lround(kWidth * FScreen.Scale)),
                   static_cast<int>(std::lround(kHeight * FScreen.Scale)), kGrey);
    const Win::TRect all = FImage->All();
    FBackend->Present(kWindow, FImage->View(), {&all, 1});
    FNative = FBackend->NativeWindow(kWindow);
    ASSERT_NE(FNative, 0u);
    ASSERT_TRUE(WhenViewable(FNative).Viewable) << "the first Present did not map the window";
  }

  void Click(int x, int y) {
    Shell("xdotool mousemove --window " + std::to_string(FNative) + " " + std::to_string(x) + " " +
          std::to_string(y) + " click 1");
  }

  std::unique_ptr<Win::TX11Backend> FBackend;
  Win::TScreenInfo FScreen;
  std::optional<TImage> FImage;
  unsigned long FNative = 0;
};

// -- Frames, both ways to the server --------------------------------------------------------

struct TFramePath {
  const char* Name;
  bool SharedMemory;
};

void PrintTo(const TFramePath& path, std::ostream* out) { *out << path.Name; }

class X11FramePathTest : public X11BackendTest, public ::testing::WithParamInterface<TFramePath> {};

TEST_P(X11FramePathTest, HiddenUntilPresentedThenCentredBorderlessWithItsPixels) {
  Win::TX11Backend backend(Win::TX11Options{.SharedMemory = GetParam().SharedMemory});
  const Win::TScreenInfo screen = backend.Screen();
  EXPECT_EQ(screen.Width, 1280);
  EXPECT_EQ(screen.Height, 800);
  EXPECT_EQ(screen.Scale, 1.0);
  const int left = (1280 - kWidth) / 2;
  const int top = (800 - kHeight) / 2;
  backend.OpenWindow(kWindow, {left, top, kWidth, kHeight, kTitle});
  const unsigned long native = backend.NativeWindow(kWindow);
  ASSERT_NE(native, 0u);
  Drain(backend);
  ASSERT_TRUE(WaitFor([&] { return OnScreen(native).has_value(); })) << "the window was never created";
  EXPECT_FALSE(OnScreen(native)->Viewable) << "the window was mapped before it had pixels";

  TImage image(kWidth, kHeight, kGrey);
  image.Fill({0, 0, 1, 1}, 0xFF102030);
  image.Fill({kWidth - 1, kHeight - 1, kWidth, kHeight}, 0xFF405060);
  const Win::TRect all = image.All();
  backend.Present(kWindow, image.View(), {&all, 1});
  EXPECT_EQ(backend.UsesSharedMemory(), GetParam().SharedMemory);
  const TOnScreen state = WhenViewable(native);
  ASSERT_TRUE(state.Viewable);
  EXPECT_EQ(state.X, left);
  EXPECT_EQ(state.Y, top);
  EXPECT_EQ(state.Width, kWidth);
  EXPECT_EQ(state.Height, kHeight);
  EXPECT_EQ(state.Border, 0);
  EXPECT_EQ(PixelOnceItIs(native, 10, 10, kGrey), 0x808080u);
  EXPECT_EQ(PixelAt(std::to_string(native), 0, 0), 0x102030u);
  EXPECT_EQ(PixelAt(std::to_string(native), kWidth - 1, kHeight - 1), 0x405060u);

  const std::optional<TProperty> name = PropertyOf(native, "_NET_WM_NAME");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->Type, "UTF8_STRING");
  EXPECT_EQ(name->Bytes, kTitle);
  const std::optional<TProperty> pid = PropertyOf(native, "_NET_WM_PID");
  ASSERT_TRUE(pid);
  EXPECT_EQ(pid->Type, "CARDINAL");
  ASSERT_EQ(pid->Values.size(), 1u);
  EXPECT_EQ(pid->Values[0], static_cast<long>(getpid()));
  // Under a window manager too: decorations given (flag 2), and none.
  const std::optional<TProperty> motif = PropertyOf(native, "_MOTIF_WM_HINTS");
  ASSERT_TRUE(motif);
  ASSERT_GE(motif->Values.size(), 3u);
  EXPECT_NE(motif->Values[0] & 2, 0);
  EXPECT_EQ(motif->Values[2], 0);

  // Only the dirty rectangle may reach the screen: the change outside it must not show.
  image.Fill({100, 100, 200, 150}, 0xFFC02010);
  image.Fill({400, 300, 420, 320}, 0xFF0000FF);
  const Win::TRect dirty{100, 100, 200, 150};
  backend.Present(kWindow, image.View(), {&dirty, 1});
  EXPECT_EQ(PixelOnceItIs(native, 150, 120, 0xFFC02010), 0xC02010u);
  EXPECT_EQ(PixelAt(std::to_string(native), 199, 149), 0xC02010u);
  EXPECT_EQ(PixelAt(std::to_string(native), 410, 310), 0x808080u);
  EXPECT_EQ(PixelAt(std::to_string(native), 99, 99), 0x808080u);
  EXPECT_EQ(PixelAt(std::to_string(native), 200, 150), 0x808080u);

  backend.CloseWindow(kWindow);
  EXPECT_EQ(backend.NativeWindow(kWindow), 0u);
  EXPECT_TRUE(WaitFor([&] { return !OnScreen(native).has_value(); })) << "the window outlived CloseWindow";
}

// Covered by another window and uncovered, the dialog shows its frame again: from the
// shared segment the backend repaints it alone; over the wire the caller is asked to, as the
// window layer does.
TEST_P(X11FramePathTest, UncoveredWindowGetsItsPixelsBack) {
  OpenShown({.SharedMemory = GetParam().SharedMemory});
  ASSERT_EQ(FBackend->UsesSharedMemory(), GetParam().SharedMemory);
  FImage->Fill({120, 120, 180, 180}, 0xFF2040C0);
  const Win::TRect all = FImage->All();
  FBackend->Present(kWindow, FImage->View(), {&all, 1});
  ASSERT_EQ(PixelOnceItIs(FNative, 150, 150, 0xFF2040C0), 0x2040C0u);
  Drain(*FBackend);

  const TOnScreen dialog = WhenViewable(FNative);
  {
    TOtherWindow cover(dialog.X + 100, dialog.Y + 100, 200, 150, 0x00FF00);
    ASSERT_TRUE(cover.Valid());
    ASSERT_TRUE(WhenViewable(cover.Id()).Viewable);
  }
  // The dialog has no background of its own: what the other window showed stays until the
  // frame is put back.
  ASSERT_NE(PixelAt(std::to_string(FNative), 150, 150), 0x2040C0u) << "nothing was lost";

  std::vector<TInputEvent> seen;
  const bool back = WaitFor([&] {
    TInputEvent event;
    while (FBackend->WaitInput(event, 20)) {
      seen.push_back(event);
      if (event.Kind == TKind::Expose) FBackend->Present(kWindow, FImage->View(), {&all, 1});
    }
    return PixelAt(std::to_string(FNative), 150, 150) == 0x2040C0u;
  });
  EXPECT_TRUE(back) << "the covered part stayed lost";
  EXPECT_EQ(PixelAt(std::to_string(FNative), 110, 110), 0x808080u);
  for (const TInputEvent& e : Drain(*FBackend)) seen.push_back(e);
  EXPECT_EQ(CountOf(seen, TKind::Expose), GetParam().SharedMemory ? 0 : 1);
  for (const TInputEvent& e : seen) {
    if (e.Kind == TKind::Expose) {
      EXPECT_EQ(e.Window, kWindow);
    }
  }
}

const TFramePath kPaths[] = {{"SharedMemory", true}, {"Wire", false}};
INSTANTIATE_TEST_SUITE_P(Paths, X11FramePathTest, ::testing::ValuesIn(kPaths),
                         [](const ::testing::TestParamInfo<TFramePath>& info) { return info.param.Name; });

// -- Input ----------------------------------------------------------------------------------

TEST_F(X11BackendTest, ClickKeysAndTextArriveTranslated) {
  OpenShown();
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
  Shell("xdotool key Return");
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
    // A UTF-8 locale, or xdotool would type the two bytes of 'ç' as two characters.
    Shell(std::string("LC_ALL=C.UTF-8 xdotool type '") + row.Text + "'");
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

TEST_F(X11BackendTest, HeldKeyRepeatsAsPressesAlone) {
  if (!EnableAutoRepeat()) GTEST_SKIP() << "the X server's keyboard auto-repeat cannot be turned on";
  OpenShown();
  Drain(*FBackend);
  // Released whatever an assertion does, or every later test would type a's.
  struct TRelease {
    ~TRelease() { [[maybe_unused]] const int status = std::system("xdotool keyup a"); }
  } release;
  Shell("xdotool keydown a");
  auto first = Next(*FBackend, {TKind::KeyDown});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Key, 'A');
  EXPECT_FALSE(first->Repeat);

  const std::vector<TInputEvent> held =
      Until(*FBackend, {TKind::KeyDown, TKind::KeyUp, TKind::Char},
            [](const TInputEvent& e) { return e.Kind == TKind::KeyDown && e.Repeat; });
  ASSERT_FALSE(held.empty());
  const TInputEvent& repeat = held.back();
  ASSERT_EQ(repeat.Kind, TKind::KeyDown) << "no auto-repeat within " << kPatience.count() << " s";
  EXPECT_TRUE(repeat.Repeat);
  EXPECT_EQ(repeat.Key, 'A');
  EXPECT_EQ(CountOf(held, TKind::KeyUp), 0) << "a release before the repeat";
  EXPECT_GE(CountOf(held, TKind::Char), 1);
  for (const TInputEvent& e : held) {
    if (e.Kind == TKind::Char) {
      EXPECT_EQ(e.Char, 'a');
    }
  }

  Shell("xdotool keyup a");
  auto up = Next(*FBackend, {TKind::KeyUp});
  ASSERT_TRUE(up);
  EXPECT_EQ(up->Key, 'A');
}

// -- The window system's requests -----------------------------------------------------------

TEST_F(X11BackendTest, CloseRequestFromTheWindowManagerGivesClose) {
  OpenShown();
  EXPECT_EQ(CountOf(Drain(*FBackend), TKind::Close), 0);
  ASSERT_TRUE(SendDeleteWindow(std::to_string(FNative)));
  auto close = Next(*FBackend, {TKind::Close});
  ASSERT_TRUE(close);
  EXPECT_EQ(close->Window, kWindow);
}

TEST_F(X11BackendTest, FocusGoingToAnotherWindowGivesCancel) {
  OpenShown();
  EXPECT_EQ(CountOf(Drain(*FBackend), TKind::Cancel), 0);
  TOtherWindow other(0, 0, 40, 40, 0x0000FF);
  ASSERT_TRUE(other.Valid());
  other.TakeFocus();
  ASSERT_EQ(other.FocusNow(), other.Id());
  auto cancel = Next(*FBackend, {TKind::Cancel});
  ASSERT_TRUE(cancel);
  EXPECT_EQ(cancel->Window, kWindow);
}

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

class X11ScaleTest : public X11BackendTest, public ::testing::WithParamInterface<TScaleCase> {};

TEST_P(X11ScaleTest, WindowTakesDevicePixelsAndInputIsLogical) {
  const TScaleCase& row = GetParam();
  setenv("EDITA_SCALE", row.Environment, 1);
  OpenShown();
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

const TScaleCase kScales[] = {
    {"Two", "2", 2.0, 640, 400, 1502, 916, 201, 101, 100, 50},
    {"OneAndAHalf", "1.5", 1.5, 853, 533, 1127, 687, 151, 76, 100, 50},
    // Ignored: Xvfb's screen, near 96 dpi, is scale 1.
    {"Invalid", "big", 1.0, 1280, 800, 751, 458, 100, 50, 100, 50},
};
INSTANTIATE_TEST_SUITE_P(Scales, X11ScaleTest, ::testing::ValuesIn(kScales),
                         [](const ::testing::TestParamInfo<TScaleCase>& info) { return info.param.Name; });

// The wait cursor over the window while asked for; then the desktop's own again.
TEST_F(X11BackendTest, WaitCursorShowsOverTheWindowUntilTheArrowIsAsked) {
  OpenShown();
  const TOnScreen at = WhenViewable(FNative);
  const int insideX = at.X + 100, insideY = at.Y + 50;
  const unsigned long desktop = CursorSerialAt(5, 5);  // over the root window
  ASSERT_NE(desktop, 0u);
  EXPECT_EQ(CursorSerialAt(insideX, insideY), desktop);

  FBackend->SetCursor(Win::TCursorShape::Wait);
  unsigned long waiting = 0;
  EXPECT_TRUE(WaitFor([&] { return (waiting = CursorSerialAt(insideX, insideY)) != desktop; }));
  EXPECT_EQ(CursorSerialAt(5, 5), desktop) << "the wait cursor reached beyond the window";

  FBackend->SetCursor(Win::TCursorShape::Arrow);
  EXPECT_TRUE(WaitFor([&] { return CursorSerialAt(insideX, insideY) == desktop; }));
  // A window opened while waiting shows the wait cursor from the start.
  FBackend->SetCursor(Win::TCursorShape::Wait);
  FBackend->CloseWindow(kWindow);
  FBackend->OpenWindow(kWindow, {(FScreen.Width - kWidth) / 2, (FScreen.Height - kHeight) / 2, kWidth, kHeight, kTitle});
  const Win::TRect all = FImage->All();
  FBackend->Present(kWindow, FImage->View(), {&all, 1});
  ASSERT_TRUE(WhenViewable(FBackend->NativeWindow(kWindow)).Viewable);
  EXPECT_TRUE(WaitFor([&] { return CursorSerialAt(insideX, insideY) == waiting; }));
}

// A desktop's own resolution setting decides the scale where EDITA_SCALE does not.
TEST_F(X11BackendTest, DesktopDpiSetsTheScale) {
  const struct {
    const char* Dpi;
    double Scale;
  } rows[] = {{"192", 2.0}, {"144", 1.5}, {"96", 1.0}, {"110", 1.25}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string("Xft.dpi ") + row.Dpi);
    TDesktopDpi dpi(row.Dpi);
    ASSERT_TRUE(dpi.Valid());
    EXPECT_EQ(Win::TX11Backend().Screen().Scale, row.Scale);
  }
  // Still the user's to correct.
  TDesktopDpi dpi("192");
  setenv("EDITA_SCALE", "1", 1);
  EXPECT_EQ(Win::TX11Backend().Screen().Scale, 1.0);
}

// On a screen split into monitors the dialog is measured against, and centred on, the primary
// one, not across both.
TEST_F(X11BackendTest, WindowIsCentredOnThePrimaryMonitor) {
  TMonitors monitors({{0, 0, 400, 800, false}, {400, 0, 880, 800, true}});
  ASSERT_TRUE(monitors.Valid());
  OpenShown();
  EXPECT_EQ(FScreen.Width, 880);
  EXPECT_EQ(FScreen.Height, 800);
  const TOnScreen state = WhenViewable(FNative);
  EXPECT_EQ(state.X, 400 + (880 - kWidth) / 2);
  EXPECT_EQ(state.Y, (800 - kHeight) / 2);
}

// -- No display -----------------------------------------------------------------------------

TEST_F(X11BackendTest, DisplayThatDoesNotExistIsNamedWithTheWayOut) {
  int number = 4000;
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
  const std::string missing = ":" + std::to_string(number);
  const std::string saved = std::getenv("DISPLAY");
  setenv("DISPLAY", missing.c_str(), 1);
  std::string message;
  try {
    Win::CreateBackend("x11");
  } catch (const std::runtime_error& error) {
    message = error.what();
  }
  setenv("DISPLAY", saved.c_str(), 1);
  ASSERT_FALSE(message.empty()) << "no runtime_error for " << missing;
  EXPECT_NE(message.find("\"" + missing + "\""), std::string::npos) << message;
  EXPECT_NE(message.find("--backend headless"), std::string::npos) << message;
}

}  // namespace
