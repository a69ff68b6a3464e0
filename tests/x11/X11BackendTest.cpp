// What only the Xlib backend does, against a real X server (each case against one of its own,
// support/x11/run-under-xvfb.sh): its two ways of sending frames, the desktop's resolution
// setting and RandR monitors. What every backend does, this one included both ways, is
// checked by backends/BackendContractTest.cpp.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "backends/common/TRaiseLimiter.h"
#include "backends/x11/TX11Backend.h"
#include "support/BackendInput.h"
#include "support/x11/TDesktopDpi.h"
#include "support/x11/TMonitors.h"
#include "support/x11/TOtherWindow.h"
#include "support/x11/TSelfRaisingWindow.h"
#include "support/x11/XServer.h"
#include "win/Application.h"
#include "win/Screen.h"

namespace {

using namespace TestBackend;
using TestSupport::WaitFor;
using Win::HWND;

constexpr HWND kWindow{7};
// Not Latin-1 throughout, so only the UTF-8 property can hold it.
constexpr const char* kTitle = "Saisie \xC3\xA0 l'\xC3\xA9" "cran \xE2\x80\x94 x11";
constexpr int kWidth = 751;
constexpr int kHeight = 458;

class X11BackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display; run under run-under-xvfb.sh";
    unsetenv("EDITA_SCALE");
  }
  void TearDown() override { unsetenv("EDITA_SCALE"); }

  // Opens the dialog-sized window centred the way the window layer computes it, and shows it
  // with a grey frame.
  void OpenShown(Win::TX11Options options = {}) {
    FBackend = std::make_unique<Win::TX11Backend>(options);
    FScreen = Win::ScreenOf(*FBackend);
    FBackend->OpenWindow(kWindow, {.Left = (FScreen.Width - kWidth) / 2,
                                   .Top = (FScreen.Height - kHeight) / 2,
                                   .Width = kWidth,
                                   .Height = kHeight,
                                   .TitleUtf8 = kTitle});
    FNative = {FBackend->NativeWindow(kWindow)};
    ASSERT_TRUE(FNative);
    const TImage image(kWidth, kHeight, 0xFF808080);
    const Win::TRect all = image.All();
    FBackend->Present(kWindow, image.View(), {&all, 1});
    ASSERT_TRUE(WhenViewable(FNative).Viewable) << "the first Present did not map the window";
  }

  // Serves the backend until the condition holds, within the tests' patience.
  bool PumpUntil(const std::function<bool()>& condition) {
    return WaitFor([&] {
      TInputEvent event;
      while (FBackend->WaitInput(event, 0)) {
      }
      return condition();
    });
  }

  // The window's place on the screen, in device pixels, as OpenShown put it.
  Win::TRect Placed() const {
    const int left = (FScreen.Width - kWidth) / 2, top = (FScreen.Height - kHeight) / 2;
    return {left, top, left + kWidth, top + kHeight};
  }

  std::unique_ptr<Win::TX11Backend> FBackend;
  Win::TScreenInfo FScreen;  // as the window layer sees it: EDITA_SCALE applied
  TXWindowId FNative;
};

// -- Frames both ways to the server; what the window tells the window system ----------------

struct TFramePath {
  const char* Name;
  bool SharedMemory;
};

void PrintTo(const TFramePath& path, std::ostream* out) { *out << path.Name; }

class X11FramePathTest : public X11BackendTest, public ::testing::WithParamInterface<TFramePath> {};

// The frames go the way asked (Xvfb offers shared memory), and the X window the backend names
// for tests is the one on the screen, until the window closes.
TEST_P(X11FramePathTest, FramesTakeThePathAskedAndTheNativeWindowIsTheOneShown) {
  ASSERT_NO_FATAL_FAILURE(OpenShown({.SharedMemory = GetParam().SharedMemory}));
  EXPECT_EQ(FBackend->UsesSharedMemory(), GetParam().SharedMemory);
  EXPECT_EQ(TopLevelTitled(kTitle, TTitle::NetWmName, TMapping::Viewable), FNative);
  FBackend->CloseWindow(kWindow);
  EXPECT_EQ(FBackend->NativeWindow(kWindow), 0u);
  EXPECT_TRUE(WaitFor([&] { return !OnScreen(FNative).has_value(); })) << "the window outlived CloseWindow";
}

// The title in UTF-8 whatever the process's locale, and no decorations asked for, which under a
// window manager keeps the dialog borderless. The SDL backend differs in both: it sets
// _NET_WM_NAME only in a process of a UTF-8 locale (edita's is: e2e_test finds both backends'
// windows by it), and the Motif hints only once another client has made their atom, which on
// a fresh server, before any window manager, none has.
TEST_P(X11FramePathTest, WindowIsTitledInUtf8AndAsksForNoDecorations) {
  ASSERT_NO_FATAL_FAILURE(OpenShown({.SharedMemory = GetParam().SharedMemory}));
  const std::optional<TProperty> name = PropertyOf(FNative, "_NET_WM_NAME");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->Type, "UTF8_STRING");
  EXPECT_EQ(name->Bytes, kTitle);
  // Decorations given (flag 2), and none.
  const std::optional<TProperty> motif = PropertyOf(FNative, "_MOTIF_WM_HINTS");
  ASSERT_TRUE(motif);
  ASSERT_GE(motif->Values.size(), 3u);
  EXPECT_NE(motif->Values[0] & 2, 0);
  EXPECT_EQ(motif->Values[2], 0);
}

// What the window says it is, so that window managers keep it at its size and in front: a
// dialog (kiosk window managers keep dialogs at their own size instead of filling the screen
// with them), of one size (minimum = maximum), above the other windows while it is open.
TEST_P(X11FramePathTest, WindowIsADialogOfOneSizeAboveTheRest) {
  ASSERT_NO_FATAL_FAILURE(OpenShown({.SharedMemory = GetParam().SharedMemory}));
  const std::vector<std::string> types = AtomsOf(FNative, "_NET_WM_WINDOW_TYPE");
  ASSERT_FALSE(types.empty());
  EXPECT_EQ(types[0], "_NET_WM_WINDOW_TYPE_DIALOG");
  const std::vector<std::string> states = AtomsOf(FNative, "_NET_WM_STATE");
  EXPECT_NE(std::find(states.begin(), states.end(), "_NET_WM_STATE_ABOVE"), states.end());
  // XSizeHints on the wire: flags, x, y, width, height, then the minimum and maximum sizes.
  const std::optional<TProperty> hints = PropertyOf(FNative, "WM_NORMAL_HINTS");
  ASSERT_TRUE(hints);
  ASSERT_GE(hints->Values.size(), 9u);
  EXPECT_EQ(hints->Values[0] & (16 | 32), 16 | 32);  // PMinSize | PMaxSize
  EXPECT_EQ(hints->Values[5], kWidth);
  EXPECT_EQ(hints->Values[6], kHeight);
  EXPECT_EQ(hints->Values[7], kWidth);
  EXPECT_EQ(hints->Values[8], kHeight);
}

const TFramePath kPaths[] = {{"shm", true}, {"wire", false}};
INSTANTIATE_TEST_SUITE_P(Paths, X11FramePathTest, ::testing::ValuesIn(kPaths),
                         [](const ::testing::TestParamInfo<TFramePath>& info) { return info.param.Name; });

// What the form decides reaches the window manager as asked: the names the request gives
// (WM_CLASS: the instance, the program's name when the request names none, then the class,
// "edita" when it names none), and the Motif hints only for a borderless window, so a window
// that asks for a border gets the window manager's.
struct TRequestCase {
  const char* Name;
  const char* InstanceName;
  const char* ClassName;
  bool Borderless;
  const char* Instance;  // expected WM_CLASS; null: the program's name
  const char* Class;
};

void PrintTo(const TRequestCase& c, std::ostream* out) { *out << c.Name; }

class X11RequestTest : public X11BackendTest, public ::testing::WithParamInterface<TRequestCase> {};

TEST_P(X11RequestTest, WindowTakesItsClassAndBorderFromTheRequest) {
  const TRequestCase& c = GetParam();
  FBackend = std::make_unique<Win::TX11Backend>();
  FBackend->OpenWindow(kWindow, {.Width = 200,
                                 .Height = 100,
                                 .TitleUtf8 = "request",
                                 .InstanceName = c.InstanceName,
                                 .ClassName = c.ClassName,
                                 .Borderless = c.Borderless});
  const TXWindowId native{FBackend->NativeWindow(kWindow)};
  ASSERT_TRUE(native);
  const std::optional<TProperty> wmClass = PropertyOf(native, "WM_CLASS");
  ASSERT_TRUE(wmClass);
  const std::string program = program_invocation_short_name;
  const std::string expected = (c.Instance ? std::string(c.Instance) : program) + '\0' + c.Class + '\0';
  EXPECT_EQ(wmClass->Bytes, expected);
  EXPECT_EQ(PropertyOf(native, "_MOTIF_WM_HINTS").has_value(), c.Borderless);
  FBackend->CloseWindow(kWindow);
}

const TRequestCase kRequests[] = {
    {"named_borderless", "kiosk", "till", true, "kiosk", "till"},
    {"named_with_border", "kiosk", "till", false, "kiosk", "till"},
    {"instance_alone", "kiosk", "", true, "kiosk", "edita"},
    {"unnamed_borderless", "", "", true, nullptr, "edita"},
};
INSTANTIATE_TEST_SUITE_P(Requests, X11RequestTest, ::testing::ValuesIn(kRequests),
                         [](const ::testing::TestParamInfo<TRequestCase>& info) { return info.param.Name; });

// The shared frame's pages are made when it is, in one call, not one fault at a time as the
// window first paints all of it: a few hundred faults, each dearer on a virtual machine than the
// whole call. Where the kernel has no such call the pages come with the first paint.
TEST_F(X11BackendTest, TheSharedFrameIsPaintedWithoutAFaultForEachOfItsPages) {
  void* probe = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(probe, MAP_FAILED);
  // An emulator (qemu-user) accepts the call and makes no page: whether it did is asked of mincore.
  unsigned char resident = 0;
  const bool accepted = madvise(probe, 4096, MADV_POPULATE_WRITE) == 0;
  const bool populates = accepted && mincore(probe, 4096, &resident) == 0 && (resident & 1) != 0;
  munmap(probe, 4096);
  if (!accepted) GTEST_SKIP() << "this kernel cannot make a mapping's pages in one call";
  if (!populates) GTEST_SKIP() << "madvise(MADV_POPULATE_WRITE) is accepted here but makes no page (an emulator)";

  FBackend = std::make_unique<Win::TX11Backend>(Win::TX11Options{.SharedMemory = true});
  FScreen = Win::ScreenOf(*FBackend);
  FBackend->OpenWindow(kWindow, {.Left = 0, .Top = 0, .Width = kWidth, .Height = kHeight, .TitleUtf8 = kTitle});
  int stride = 0;
  const std::shared_ptr<std::uint8_t> frame = FBackend->FrameBuffer(kWindow, kWidth, kHeight, stride);
  ASSERT_NE(frame, nullptr) << "Xvfb offers shared memory";
  const long pages = static_cast<long>(stride) * kHeight / 4096;
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  for (int y = 0; y < kHeight; ++y) std::fill_n(frame.get() + static_cast<std::ptrdiff_t>(y) * stride, stride, 0x80);
  getrusage(RUSAGE_SELF, &after);
  // A quarter leaves room for what else the writes fault in: under AddressSanitizer, its shadow
  // of the frame (an eighth of it).
  EXPECT_LT(after.ru_minflt - before.ru_minflt, pages / 4) << "of " << pages << " pages";
  const Win::TRect all{0, 0, kWidth, kHeight};
  FBackend->Present(kWindow, {frame.get(), kWidth, kHeight, stride}, {&all, 1});
  EXPECT_TRUE(WhenViewable(FNative = {FBackend->NativeWindow(kWindow)}).Viewable);
}

// -- Cursor, scale and placement ------------------------------------------------------------

// The arrow is the desktop's own cursor: the window shows none of its own, before the wait
// cursor and after it. The SDL backend's arrow is a cursor SDL makes.
TEST_F(X11BackendTest, ArrowIsTheDesktopsOwnCursor) {
  ASSERT_NO_FATAL_FAILURE(OpenShown());
  const unsigned long desktop = CursorSerialAt(5, 5);  // over the root window
  ASSERT_NE(desktop, 0u);
  EXPECT_EQ(CursorSerialOver(FNative, 100, 50), desktop);
  FBackend->SetCursor(Win::TCursorShape::Wait);
  EXPECT_TRUE(WaitFor([&] { return CursorSerialOver(FNative, 100, 50) != desktop; }));
  FBackend->SetCursor(Win::TCursorShape::Arrow);
  EXPECT_TRUE(WaitFor([&] { return CursorSerialOver(FNative, 100, 50) == desktop; }));
}

// The wait cursor asked for before the window is shown (as a dialog asks while it loads) is the
// window's once its first frame is out: the cursor theme's watch, or the core cursor font's where
// no theme is found (the cursor library reads its path once per process; ctest runs each case in
// a process of its own).
class X11WaitCursorTest : public X11BackendTest, public ::testing::WithParamInterface<bool> {};

TEST_P(X11WaitCursorTest, AskedBeforeTheFirstFrameItIsShownWithIt) {
  if (!GetParam()) {
    const std::string empty = ::testing::TempDir() + "edita-no-cursor-themes";
    std::filesystem::create_directories(empty);
    setenv("XCURSOR_PATH", empty.c_str(), 1);
  }
  FBackend = std::make_unique<Win::TX11Backend>();
  FBackend->SetCursor(Win::TCursorShape::Wait);
  FScreen = Win::ScreenOf(*FBackend);
  FBackend->OpenWindow(kWindow, {.Left = 0, .Top = 0, .Width = kWidth, .Height = kHeight, .TitleUtf8 = kTitle});
  FNative = {FBackend->NativeWindow(kWindow)};
  ASSERT_TRUE(FNative);
  const TImage image(kWidth, kHeight, 0xFF808080);
  const Win::TRect all = image.All();
  FBackend->Present(kWindow, image.View(), {&all, 1});
  ASSERT_TRUE(WhenViewable(FNative).Viewable);
  const unsigned long desktop = CursorSerialAt(FScreen.Width - 5, FScreen.Height - 5);
  ASSERT_NE(desktop, 0u);
  EXPECT_TRUE(WaitFor([&] { return CursorSerialOver(FNative, 100, 50) != desktop; }));
  FBackend->SetCursor(Win::TCursorShape::Arrow);
  EXPECT_TRUE(WaitFor([&] { return CursorSerialOver(FNative, 100, 50) == desktop; }));
  unsetenv("XCURSOR_PATH");
}

INSTANTIATE_TEST_SUITE_P(Themes, X11WaitCursorTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "cursor_theme" : "no_cursor_theme");
                         });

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
  // Still the user's to correct, above the backend.
  TDesktopDpi dpi("192");
  setenv("EDITA_SCALE", "1", 1);
  Win::TX11Backend backend;
  EXPECT_EQ(backend.Screen().Scale, 2.0);
  EXPECT_EQ(Win::ScreenOf(backend).Scale, 1.0);
}

// On a screen split into monitors the dialog is measured against, and centred on, the primary
// one, not across both.
TEST_F(X11BackendTest, WindowIsCentredOnThePrimaryMonitor) {
  TMonitors monitors({{0, 0, 400, 800, false}, {400, 0, 880, 800, true}});
  ASSERT_TRUE(monitors.Valid());
  ASSERT_NO_FATAL_FAILURE(OpenShown());
  EXPECT_EQ(FScreen.Width, 880);
  EXPECT_EQ(FScreen.Height, 800);
  const TOnScreen state = WhenViewable(FNative);
  EXPECT_EQ(state.X, 400 + (880 - kWidth) / 2);
  EXPECT_EQ(state.Y, (800 - kHeight) / 2);
}

// -- Other clients ---------------------------------------------------------------------------

// A window another client destroys (xdotool windowclose, as a kiosk's watchdog may) has been
// closed by the window system: a close for it, at once, and nothing more sent to it, so that what
// a dialog does as it ends (a last frame, its title and cursor, closing the window) reports no
// X error.
TEST_F(X11BackendTest, WindowDestroyedByAnotherClientIsClosedWithoutAnError) {
  std::vector<std::string> diagnostics;
  Win::SetDiagnosticSink([&](std::string_view line) { diagnostics.emplace_back(line); });
  ASSERT_NO_FATAL_FAILURE(OpenShown());
  Drain(*FBackend);
  Xdotool("windowclose " + FNative.Text());
  const std::optional<TInputEvent> close = Next(*FBackend, {TKind::Close});
  ASSERT_TRUE(close) << "no close for the destroyed window";
  EXPECT_EQ(close->Window, kWindow);
  const TImage image(kWidth, kHeight, 0xFF404040);
  const Win::TRect all = image.All();
  FBackend->Present(kWindow, image.View(), {&all, 1});
  FBackend->SetTitle(kWindow, "closing");
  FBackend->SetCursor(Win::TCursorShape::Wait);
  FBackend->SetCursor(Win::TCursorShape::Arrow);
  FBackend->CloseWindow(kWindow);
  Drain(*FBackend);
  Win::SetDiagnosticSink({});
  EXPECT_EQ(diagnostics, std::vector<std::string>{});
  EXPECT_FALSE(FBackend->DisplayLost());
}

// A connection the server closes while the server goes on (xdotool windowkill: XKillClient) is
// lost as one whose server has gone, and said to be what it is.
TEST_F(X11BackendTest, ConnectionClosedByAnotherClientIsReportedSo) {
  ASSERT_NO_FATAL_FAILURE(OpenShown());
  Xdotool("windowkill " + FNative.Text());
  std::string message;
  WaitFor([&] {
    try {
      TInputEvent event;
      FBackend->WaitInput(event, 10);
    } catch (const Win::EDisplayLost& lost) {
      message = lost.what();
    }
    return !message.empty();
  });
  EXPECT_TRUE(FBackend->DisplayLost());
  EXPECT_NE(message.find("\"" + std::string(std::getenv("DISPLAY")) + "\""), std::string::npos) << message;
  EXPECT_NE(message.find("was closed by the X server or another client"), std::string::npos) << message;
  FBackend->CloseWindow(kWindow);
}

// -- Staying in front without a window manager ---------------------------------------------

// With no window manager any part of the dialog covered takes the taps meant for it: the dialog
// raises itself over an application's window that leaves only a strip of it, and over a popup
// over its keys.
struct TCovering {
  const char* Name;
  // The covering window, from the dialog's own corner.
  int Left, Top, Width, Height;
};
void PrintTo(const TCovering& c, std::ostream* out) { *out << c.Name; }

class X11CoveredTest : public X11BackendTest, public ::testing::WithParamInterface<TCovering> {};

TEST_P(X11CoveredTest, WithoutAWindowManagerAWindowPartlyCoveredIsRaised) {
  const TCovering& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(OpenShown());
  Drain(*FBackend);
  const Win::TRect placed = Placed();
  TOtherWindow other(placed.Left + c.Left, placed.Top + c.Top, c.Width, c.Height, 0x20A040);
  ASSERT_TRUE(other.Valid());
  ASSERT_TRUE(StackedAbove(other.Id(), FNative));
  EXPECT_TRUE(PumpUntil([&] { return StackedAbove(FNative, other.Id()); })) << "the dialog stayed under it";
  EXPECT_EQ(FBackend->Raises(), 1);
}

const TCovering kCoverings[] = {
    // An 800x460 application window over an 800x480 screen, the dialog at its bottom edge.
    // An 800x460 application window on an 800x480 screen, the dialog centred on it: 9 rows of
    // the dialog's bottom left uncovered.
    {"all_but_a_strip", -(800 - kWidth) / 2, -(480 - kHeight) / 2, 800, 460},
    {"popup_over_the_keys", 200, 250, 240, 120},
};
INSTANTIATE_TEST_SUITE_P(Coverings, X11CoveredTest, ::testing::ValuesIn(kCoverings),
                         [](const ::testing::TestParamInfo<TCovering>& info) { return info.param.Name; });

// An application that raises itself and takes the keyboard whenever it is covered (a kiosk's
// habit) would have the two raise each other as fast as the server restacks them. The dialog
// raises itself a few times a second at most, then leaves the other on top for a while, and
// keeps the keyboard throughout. The other window counts the dialog's raises from outside.
TEST_F(X11BackendTest, AWindowThatRaisesItselfWhenCoveredIsNotFoughtWithoutEnd) {
  ASSERT_NO_FATAL_FAILURE(OpenShown());
  Drain(*FBackend);
  TSelfRaisingWindow other(0, 0, FScreen.DeviceWidth, FScreen.DeviceHeight, 0x2040A0);
  ASSERT_TRUE(other.Valid());
  constexpr int kSeconds = 2;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kSeconds);
  while (std::chrono::steady_clock::now() < end) {
    TInputEvent event;
    FBackend->WaitInput(event, 5);
    other.Serve();
  }
  // The most the limiter's rules allow in that time: its burst, then its rate.
  const Win::TRaiseLimiter::TRules rules;
  const int allowed = static_cast<int>(rules.Burst + rules.PerSecond * kSeconds);
  EXPECT_GE(other.TimesCovered(), 1) << "the dialog never raised itself";
  EXPECT_LE(other.TimesCovered(), allowed);
  EXPECT_LE(FBackend->Raises(), allowed);

  Xdotool("type ab");
  const std::vector<TInputEvent> typed =
      Until(*FBackend, {TKind::Char}, [](const TInputEvent& e) { return e.Char == 'b'; });
  ASSERT_EQ(typed.size(), 2u) << "the keys did not reach the dialog";
  EXPECT_EQ(typed[0].Char, 'a');
  EXPECT_EQ(typed[1].Window, kWindow);
}

// -- No display -----------------------------------------------------------------------------

// The error names the display that could not be opened, with the way out every backend's
// error gives (the contract's DisplayThatDoesNotExistIsAnErrorWithTheWayOut).
TEST_F(X11BackendTest, DisplayThatDoesNotExistIsNamedWithTheWayOut) {
  const std::string missing = UnusedDisplayName();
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
