// What only the Xlib backend does, against a real X server (each case against one of its own,
// support/x11/run-under-xvfb.sh): its two ways of sending frames, the desktop's resolution
// setting and RandR monitors. What every backend does, this one included both ways, is
// checked by backends/BackendContractTest.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <sys/resource.h>

#include "backends/x11/TX11Backend.h"
#include "support/BackendInput.h"
#include "support/x11/TDesktopDpi.h"
#include "support/x11/TMonitors.h"
#include "support/x11/XServer.h"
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

// What the form decides reaches the window manager as asked: the class the request names
// (WM_CLASS: the name, then the same with a capital initial, or the program's name when the
// request names none), and the Motif hints only for a borderless window, so a window that asks
// for a border gets the window manager's.
struct TRequestCase {
  const char* Name;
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
  FBackend->OpenWindow(kWindow, {.Width = 200, .Height = 100, .TitleUtf8 = "request",
                                 .ClassName = c.ClassName, .Borderless = c.Borderless});
  const TXWindowId native{FBackend->NativeWindow(kWindow)};
  ASSERT_TRUE(native);
  const std::optional<TProperty> wmClass = PropertyOf(native, "WM_CLASS");
  ASSERT_TRUE(wmClass);
  const std::string program = program_invocation_short_name;
  std::string capitalised = program;
  capitalised[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capitalised[0])));
  const std::string expected = (c.Instance ? std::string(c.Instance) : program) + '\0' +
                               (c.Class ? std::string(c.Class) : capitalised) + '\0';
  EXPECT_EQ(wmClass->Bytes, expected);
  EXPECT_EQ(PropertyOf(native, "_MOTIF_WM_HINTS").has_value(), c.Borderless);
  FBackend->CloseWindow(kWindow);
}

const TRequestCase kRequests[] = {
    {"named_borderless", "kiosk", true, "kiosk", "Kiosk"},
    {"named_with_border", "kiosk", false, "kiosk", "Kiosk"},
    {"unnamed_borderless", "", true, nullptr, nullptr},
};
INSTANTIATE_TEST_SUITE_P(Requests, X11RequestTest, ::testing::ValuesIn(kRequests),
                         [](const ::testing::TestParamInfo<TRequestCase>& info) { return info.param.Name; });

// The shared frame's pages are made when it is, in one call, not one fault at a time as the
// window first paints all of it: a few hundred faults, each dearer on a virtual machine than the
// whole call. Where the kernel has no such call the pages come with the first paint.
TEST_F(X11BackendTest, TheSharedFrameIsPaintedWithoutAFaultForEachOfItsPages) {
  void* probe = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(probe, MAP_FAILED);
  const bool populates = madvise(probe, 4096, MADV_POPULATE_WRITE) == 0;
  munmap(probe, 4096);
  if (!populates) GTEST_SKIP() << "this kernel cannot make a mapping's pages in one call";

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
