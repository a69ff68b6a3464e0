// What every display backend promises the window layer (win/Backend.h), checked for each
// backend and each of its ways of running against a real display: x11 and sdl against an X
// server, each case against a server of its own (support/x11/run-under-xvfb.sh), driven by
// xdotool; wayland against a sway each case starts, driven by a keyboard and a pointer plugged
// into sway's seat. Input travels the path a user's does, and what a window shows is read back
// from the display (the X server, grim). A case that holds for one backend only lives in that
// backend's own suite (tests/x11, tests/sdl, tests/wayland).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "backends/sdl/TSdlBackend.h"
#include "backends/wayland/TWaylandBackend.h"
#include "backends/x11/TX11Backend.h"
#include "support/BackendInput.h"
#include "support/wayland/TCompositor.h"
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

// The display a case runs on, as the person at the screen and the window system see it: where
// the window is and what it shows, and the input made on it. Points are the window's own, in
// the display's pixels.
class TDisplay {
 public:
  virtual ~TDisplay() = default;
  // Makes the display ready for a case; why it cannot be (empty: it is).
  virtual std::string Start() = 0;
  // The window of that title, once the display shows it (mapped, viewable); nullopt when it does
  // not (yet).
  virtual std::optional<TOnScreen> Shown(const std::string& title) = 0;
  // Whether the window exists and is not shown, as before its first frame; whether it is gone.
  virtual bool Hidden(const std::string& title) = 0;
  virtual bool Gone(const std::string& title) = 0;
  // The process that owns it (0: unknown).
  virtual long OwnerPid(const std::string& title) = 0;
  // A pixel of it as 0xRRGGBB, or ~0 when it cannot be read.
  virtual unsigned long PixelAt(const std::string& title, int x, int y) = 0;
  virtual void Click(const std::string& title, int x, int y) = 0;
  // Return pressed and released.
  virtual void PressReturn() = 0;
  // Typed as a user types it: "a", "A" (with Shift), "\xC3\xA7" (ç).
  virtual void Type(const std::string& utf8) = 0;
  // The key of 'a' held down and released.
  virtual bool HoldA() = 0;
  virtual void ReleaseA() = 0;
  virtual bool AskToClose(const std::string& title) = 0;
  // Another program's window, which takes the keyboard; it stays while the handle does.
  virtual std::shared_ptr<void> FocusAnotherWindow() = 0;
  // The cursor seen at that point of the window (or, with no title, of the screen), named so
  // that the same cursor at the same place has the same name; 0 when it cannot be seen.
  virtual unsigned long CursorAt(const std::string& title, int x, int y) = 0;
  // Makes the window larger than asked, as a window manager that fills the screen does; the
  // size it has then, 0 by 0 when it cannot.
  virtual std::pair<int, int> MakeLarger(const std::string& title) = 0;
  // Whether a window covered and uncovered loses what it showed (a compositor keeps it).
  virtual bool LosesCoveredPixels() const = 0;
  // Whether the window opens where its request puts it (Wayland leaves it to the compositor).
  virtual bool PlacesWindows() const = 0;
  // The variable that names the display, and a value that names none.
  virtual std::pair<std::string, std::string> NoDisplay() = 0;
};

// An X server started for the test's process (run-under-xvfb.sh), driven by xdotool.
class TXDisplay final : public TDisplay {
 public:
  std::string Start() override {
    return std::getenv("DISPLAY") == nullptr ? "no X display; run under run-under-xvfb.sh" : "";
  }
  std::optional<TOnScreen> Shown(const std::string& title) override {
    const TXWindowId window = Window(title, TMapping::Viewable);
    if (!window) return std::nullopt;
    return OnScreen(window);
  }
  bool Hidden(const std::string& title) override {
    const TXWindowId window = Window(title, TMapping::Any);
    const std::optional<TOnScreen> state = window ? OnScreen(window) : std::nullopt;
    return state && !state->Viewable;
  }
  bool Gone(const std::string& title) override { return !Window(title, TMapping::Any); }
  long OwnerPid(const std::string& title) override {
    const std::optional<TProperty> pid = PropertyOf(Window(title, TMapping::Any), "_NET_WM_PID");
    return pid && pid->Type == "CARDINAL" && pid->Values.size() == 1 ? pid->Values[0] : 0;
  }
  unsigned long PixelAt(const std::string& title, int x, int y) override {
    return ::PixelAt(Window(title, TMapping::Viewable), x, y);
  }
  void Click(const std::string& title, int x, int y) override {
    Xdotool("mousemove --window " + Window(title, TMapping::Viewable).Text() + " " + std::to_string(x) + " " +
            std::to_string(y) + " click 1");
  }
  void PressReturn() override { Xdotool("key Return"); }
  void Type(const std::string& utf8) override {
    if (!FBound) FBound = BindKeysym("ccedilla");
    Xdotool("type '" + utf8 + "'");
  }
  bool HoldA() override {
    if (!EnableAutoRepeat()) return false;
    Xdotool("keydown a");
    return true;
  }
  void ReleaseA() override { [[maybe_unused]] const int status = std::system("xdotool keyup a"); }
  bool AskToClose(const std::string& title) override { return SendDeleteWindow(Window(title, TMapping::Viewable)); }
  std::shared_ptr<void> FocusAnotherWindow() override {
    auto other = std::make_shared<TOtherWindow>(0, 0, 40, 40, 0x0000FF);
    if (!other->Valid()) return nullptr;
    other->TakeFocus();
    return other->FocusNow() == other->Id() ? other : nullptr;
  }
  unsigned long CursorAt(const std::string& title, int x, int y) override {
    return title.empty() ? CursorSerialAt(x, y) : CursorSerialOver(Window(title, TMapping::Viewable), x, y);
  }
  std::pair<int, int> MakeLarger(const std::string& title) override {
    return ResizeWindow(Window(title, TMapping::Viewable), 1001, 700) ? std::pair{1001, 700} : std::pair{0, 0};
  }
  bool LosesCoveredPixels() const override { return true; }
  bool PlacesWindows() const override { return true; }
  std::pair<std::string, std::string> NoDisplay() override { return {"DISPLAY", UnusedDisplayName()}; }

 private:
  // ASCII titles, looked for in WM_NAME: the SDL backend in a process of the C locale (as this
  // one is) sets no _NET_WM_NAME, so the UTF-8 title is the Xlib backend's own case.
  static TXWindowId Window(const std::string& title, TMapping mapping) {
    return TopLevelTitled(title, TTitle::WmName, mapping);
  }
  bool FBound = false;
};

// sway headless started for the case, typed into by a keyboard of the tests' own (which keeps
// every key, where a program that brings a keyboard for each call loses its first) and clicked
// through sway's seat, read back with grim.
class TSwayDisplay final : public TDisplay {
 public:
  std::string Start() override {
    std::string missing = TestWayland::Missing(TestWayland::TShell::Sway, {"grim"});
    if (!missing.empty()) return missing;
    FCompositor = std::make_unique<TestWayland::TCompositor>();
    if (!FCompositor->Failure().empty()) return "sway did not start: " + FCompositor->Failure();
    if (!FCompositor->PlugPointer() || !FCompositor->PlugKeyboard()) return "no pointer or keyboard for sway's seat";
    FCompositor->UseInThisProcess();
    return "";
  }
  std::optional<TOnScreen> Shown(const std::string& title) override {
    const std::optional<TestWayland::TSwayWindow> window = FCompositor->SwayWindowTitled(title);
    if (!window) return std::nullopt;
    const bool border = window->Border == "normal" || window->Border == "pixel";  // sway's own
    return TOnScreen{window->X, window->Y, window->Width, window->Height, border ? 1 : 0, true};
  }
  // A surface with no buffer is no window of sway's tree.
  bool Hidden(const std::string& title) override { return !FCompositor->SwayWindowTitled(title); }
  bool Gone(const std::string& title) override { return !FCompositor->SwayWindowTitled(title); }
  long OwnerPid(const std::string& title) override {
    const auto window = FCompositor->SwayWindowTitled(title);
    return window ? window->Pid : 0;
  }
  unsigned long PixelAt(const std::string& title, int x, int y) override {
    const auto window = FCompositor->SwayWindowTitled(title);
    const auto shot = window ? FCompositor->Screenshot() : std::nullopt;
    return shot ? shot->At(window->X + x, window->Y + y) : ~0ul;
  }
  void Click(const std::string& title, int x, int y) override {
    const auto window = FCompositor->SwayWindowTitled(title);
    if (!window) return;
    // The point asked for, as X's whole pixels are, and a tenth into it: sway's cursor lands a
    // hair before a whole position. Sway centres a floating window on the 1280x800 output half
    // a unit off the whole one its tree shows where the room left is odd.
    const auto half = [](int room) { return room % 2 != 0 ? 0.5 : 0.0; };
    const bool floating = window->Type == "floating_con";
    const double left = window->X + (floating ? half(1280 - window->Width) : 0) + x + 0.1;
    const double top = window->Y + (floating ? half(800 - window->Height) : 0) + y + 0.1;
    FCompositor->Swaymsg("seat - cursor set " + std::to_string(left) + " " + std::to_string(top));
    FCompositor->Swaymsg("seat - cursor press button1");
    FCompositor->Swaymsg("seat - cursor release button1");
  }
  void PressReturn() override { FCompositor->Keys({{kReturn, true}, {kReturn, false}}); }
  void Type(const std::string& utf8) override {
    // The keyboard's keymap is Brazilian ABNT2: ç has the key to the right of L.
    const int key = utf8 == "\xC3\xA7" ? kSemicolon : kA;
    const bool shifted = utf8 == "A";
    std::vector<std::pair<int, bool>> keys;
    if (shifted) keys.emplace_back(kShift, true);
    keys.insert(keys.end(), {{key, true}, {key, false}});
    if (shifted) keys.emplace_back(kShift, false);
    FCompositor->Keys(keys);
  }
  bool HoldA() override { return FCompositor->Keys({{kA, true}}); }
  void ReleaseA() override { FCompositor->Keys({{kA, false}}); }
  bool AskToClose(const std::string& title) override {
    const auto window = FCompositor->SwayWindowTitled(title);
    return window && FCompositor->Swaymsg("'[con_id=" + std::to_string(window->Id) + "]' kill");
  }
  // A window of another connection: sway gives a new window the keyboard.
  std::shared_ptr<void> FocusAnotherWindow() override {
    auto other = std::make_shared<Win::TWaylandBackend>();
    other->OpenWindow(kOther, {.Width = 40, .Height = 40, .TitleUtf8 = "Another program", .ClassName = "other"});
    const TImage image(40, 40, 0xFF0000FF);
    const Win::TRect all = image.All();
    other->Present(kOther, image.View(), {&all, 1});
    return WaitFor([&] { return FCompositor->SwayWindow("other").has_value(); }) ? other : nullptr;
  }
  unsigned long CursorAt(const std::string& title, int x, int y) override {
    const auto window = title.empty() ? std::nullopt : FCompositor->SwayWindowTitled(title);
    if (!title.empty() && !window) return 0;
    const int left = window ? window->X : 0, top = window ? window->Y : 0;
    if (!FCompositor->Swaymsg("seat - cursor set " + std::to_string(left + x) + " " + std::to_string(top + y)))
      return 0;
    const auto shot = FCompositor->Screenshot(true);
    if (!shot) return 0;
    // The square the cursor is drawn in, its pixels as a name.
    std::string square;
    for (int dy = -4; dy < 28; ++dy)
      for (int dx = -4; dx < 28; ++dx) square += std::to_string(shot->At(left + x + dx, top + y + dy)) + ",";
    return std::hash<std::string>{}(square) | 1;
  }
  std::pair<int, int> MakeLarger(const std::string& title) override {
    const auto window = FCompositor->SwayWindowTitled(title);
    if (!window || !FCompositor->Swaymsg("'[con_id=" + std::to_string(window->Id) + "]' fullscreen enable"))
      return {0, 0};
    return {1280, 800};
  }
  bool LosesCoveredPixels() const override { return false; }
  bool PlacesWindows() const override { return false; }
  std::pair<std::string, std::string> NoDisplay() override { return {"WAYLAND_DISPLAY", "wayland-none"}; }

 private:
  static constexpr Win::HWND kOther{8};
  static constexpr int kA = 30, kSemicolon = 39, kReturn = 28, kShift = 42;  // evdev
  std::unique_ptr<TestWayland::TCompositor> FCompositor;
};

// One backend, made one way, on its display. A backend joins the contract with an entry in
// kBackends.
struct TBackendKind {
  const char* Name;  // in the cases' names; lower case, so `ctest -R x11` finds its cases
  const char* Registered;  // the name CreateBackend knows it by
  std::unique_ptr<Win::TBackend> (*Make)();
  std::unique_ptr<TDisplay> (*Display)();
  // Uncovered, the window shows its frame again from a copy the backend keeps (0 Expose), or
  // the backend asks the caller for a whole frame with one Expose.
  int ExposesWhenUncovered;
};

void PrintTo(const TBackendKind& kind, std::ostream* out) { *out << kind.Name; }

std::unique_ptr<TDisplay> XDisplay() { return std::make_unique<TXDisplay>(); }
std::unique_ptr<TDisplay> SwayDisplay() { return std::make_unique<TSwayDisplay>(); }

const TBackendKind kBackends[] = {
    {"x11_shm", "x11",
     []() -> std::unique_ptr<Win::TBackend> {
       return std::make_unique<Win::TX11Backend>(Win::TX11Options{.SharedMemory = true});
     },
     &XDisplay, 0},
    // Frames over the connection, as to a server on another machine: the backend keeps no copy
    // of them, so an uncovered window asks for its frame.
    {"x11_wire", "x11",
     []() -> std::unique_ptr<Win::TBackend> {
       return std::make_unique<Win::TX11Backend>(Win::TX11Options{.SharedMemory = false});
     },
     &XDisplay, 1},
    {"sdl", "sdl", []() -> std::unique_ptr<Win::TBackend> { return std::make_unique<Win::TSdlBackend>(); }, &XDisplay,
     0},
    {"wayland", "wayland",
     []() -> std::unique_ptr<Win::TBackend> { return std::make_unique<Win::TWaylandBackend>(); }, &SwayDisplay, 0},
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
    unsetenv("EDITA_SCALE");
    FDisplay = Kind().Display();
    const std::string missing = FDisplay->Start();
    if (!missing.empty()) GTEST_SKIP() << missing;
  }
  void TearDown() override {
    FBackend.reset();
    FDisplay.reset();
    unsetenv("EDITA_SCALE");
  }

  // Each case's own title, so a window another case left behind is never taken for its own.
  static std::string Title() {
    return std::string("Backend contract ") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }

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

  // Takes what input there is without waiting, as the window layer's loop would between two
  // looks at the screen: a backend may act on the window system's news only then.
  void Pump() {
    TInputEvent event;
    while (FBackend->WaitInput(event, 0)) {
    }
  }

  // The window once the display shows it, the backend's input taken meanwhile (a compositor
  // shows a window once its client has answered it).
  std::optional<TOnScreen> WhenShown() {
    std::optional<TOnScreen> shown;
    WaitFor([&] {
      Pump();
      return static_cast<bool>(shown = FDisplay->Shown(Title()));
    });
    return shown;
  }

  // Makes the backend, opens the window and shows it with a grey frame of its device size.
  void OpenShown() {
    Make();
    OpenWindow();
    FImage.emplace(static_cast<int>(std::lround(kWidth * FScreen.Scale)),
                   static_cast<int>(std::lround(kHeight * FScreen.Scale)), kGrey);
    PresentAll();
    ASSERT_TRUE(FShown = WhenShown()) << "the first Present did not map the window";
  }

  unsigned long PixelAt(int x, int y) { return FDisplay->PixelAt(Title(), x, y); }
  // A frame is not always waited for by whoever sent it: the pixel is read until it is the one
  // expected (0xRRGGBB), and the last reading returned.
  unsigned long PixelOnceItIs(int x, int y, unsigned long rgb) {
    unsigned long seen = ~0ul;
    WaitFor([&] { return (seen = PixelAt(x, y)) == (rgb & 0xFFFFFF); });
    return seen;
  }
  void Click(int x, int y) { FDisplay->Click(Title(), x, y); }

  std::unique_ptr<TDisplay> FDisplay;
  std::unique_ptr<Win::TBackend> FBackend;
  Win::TScreenInfo FScreen;  // as the window layer sees it: EDITA_SCALE applied
  std::optional<TImage> FImage;
  std::optional<TOnScreen> FShown;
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
  ASSERT_TRUE(WaitFor([&] { return FDisplay->Hidden(Title()); })) << "the window was never created";
  EXPECT_FALSE(FDisplay->Shown(Title())) << "the window was mapped before it had pixels";

  TImage image(kWidth, kHeight, kGrey);
  image.Fill({0, 0, 1, 1}, 0xFF102030);
  image.Fill({kWidth - 1, kHeight - 1, kWidth, kHeight}, 0xFF405060);
  const Win::TRect all = image.All();
  FBackend->Present(kWindow, image.View(), {&all, 1});
  const std::optional<TOnScreen> state = WhenShown();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->X, left);
  EXPECT_EQ(state->Y, top);
  EXPECT_EQ(state->Width, kWidth);
  EXPECT_EQ(state->Height, kHeight);
  EXPECT_EQ(state->Border, 0);
  EXPECT_EQ(PixelOnceItIs(10, 10, kGrey), 0x808080u);
  EXPECT_EQ(PixelAt(0, 0), 0x102030u);
  EXPECT_EQ(PixelAt(kWidth - 1, kHeight - 1), 0x405060u);
  EXPECT_EQ(FDisplay->OwnerPid(Title()), static_cast<long>(getpid()));

  // Only the dirty rectangle may reach the screen: the change outside it must not show.
  image.Fill({100, 100, 200, 150}, 0xFFC02010);
  image.Fill({400, 300, 420, 320}, 0xFF0000FF);
  const Win::TRect dirty{100, 100, 200, 150};
  FBackend->Present(kWindow, image.View(), {&dirty, 1});
  EXPECT_EQ(PixelOnceItIs(150, 120, 0xFFC02010), 0xC02010u);
  EXPECT_EQ(PixelAt(199, 149), 0xC02010u);
  EXPECT_EQ(PixelAt(410, 310), 0x808080u);
  EXPECT_EQ(PixelAt(99, 99), 0x808080u);
  EXPECT_EQ(PixelAt(200, 150), 0x808080u);

  FBackend->CloseWindow(kWindow);
  EXPECT_TRUE(WaitFor([&] { return FDisplay->Gone(Title()); })) << "the window outlived CloseWindow";
}

// Covered by another window and uncovered, the window shows its frame again: repainted by the
// backend alone, or by the caller when asked with Expose, as the window layer does.
TEST_P(BackendContractTest, UncoveredWindowGetsItsPixelsBack) {
  if (!FDisplay->LosesCoveredPixels()) GTEST_SKIP() << "a compositor keeps what a window showed";
  ASSERT_NO_FATAL_FAILURE(OpenShown());
  FImage->Fill({120, 120, 180, 180}, 0xFF2040C0);
  PresentAll();
  ASSERT_EQ(PixelOnceItIs(150, 150, 0xFF2040C0), 0x2040C0u);
  Drain(*FBackend);

  {
    TOtherWindow cover(FShown->X + 100, FShown->Y + 100, 200, 150, 0x00FF00);
    ASSERT_TRUE(cover.Valid());
    ASSERT_TRUE(WhenViewable(cover.Id()).Viewable);
  }
  // The window has no background of its own: what the other window showed stays until the
  // frame is put back.
  ASSERT_NE(PixelAt(150, 150), 0x2040C0u) << "nothing was lost";

  std::vector<TInputEvent> seen;
  const bool back = WaitFor([&] {
    TInputEvent event;
    while (FBackend->WaitInput(event, 20)) {
      seen.push_back(event);
      if (event.Kind == TKind::Expose) PresentAll();
    }
    return PixelAt(150, 150) == 0x2040C0u;
  });
  EXPECT_TRUE(back) << "the covered part stayed lost";
  EXPECT_EQ(PixelAt(110, 110), 0x808080u);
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
  Drain(*FBackend);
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
  FDisplay->PressReturn();
  const std::vector<TInputEvent> enter = Until(*FBackend, {TKind::KeyDown, TKind::KeyUp, TKind::Char},
                                               [](const TInputEvent& e) { return e.Kind == TKind::KeyUp; });
  ASSERT_EQ(enter.size(), 2u);
  EXPECT_EQ(enter[0].Kind, TKind::KeyDown);
  EXPECT_EQ(enter[0].Key, Win::VK_RETURN);
  EXPECT_EQ(enter[0].Window, kWindow);
  EXPECT_FALSE(enter[0].Repeat);
  EXPECT_EQ(enter[1].Kind, TKind::KeyUp);
  EXPECT_EQ(enter[1].Key, Win::VK_RETURN);

  struct TTyped {
    const char* Text;                 // as the user types it, UTF-8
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
    FDisplay->Type(row.Text);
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
  ASSERT_NO_FATAL_FAILURE(OpenShown());
  Drain(*FBackend);
  // Released whatever an assertion does, or every later case on this display would type a's.
  struct TRelease {
    TDisplay& Display;
    ~TRelease() { Display.ReleaseA(); }
  } release{*FDisplay};
  if (!FDisplay->HoldA()) GTEST_SKIP() << "the display's keyboard auto-repeat cannot be turned on";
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

  FDisplay->ReleaseA();
  auto up = Next(*FBackend, {TKind::KeyUp});
  ASSERT_TRUE(up);
  EXPECT_EQ(up->Key, 'A');
}

// -- The window system's requests -----------------------------------------------------------

TEST_P(BackendContractTest, CloseRequestFromTheWindowManagerGivesClose) {
  ASSERT_NO_FATAL_FAILURE(OpenShown());
  EXPECT_EQ(CountOf(Drain(*FBackend), TKind::Close), 0);
  ASSERT_TRUE(FDisplay->AskToClose(Title()));
  auto close = Next(*FBackend, {TKind::Close});
  ASSERT_TRUE(close);
  EXPECT_EQ(close->Window, kWindow);
  // A request only: the window goes when its owner closes it.
  EXPECT_TRUE(FDisplay->Shown(Title()));
  FBackend->CloseWindow(kWindow);
  EXPECT_TRUE(WaitFor([&] { return !FDisplay->Shown(Title()); })) << "the window stayed on the screen";
}

TEST_P(BackendContractTest, FocusGoingToAnotherWindowGivesCancel) {
  ASSERT_NO_FATAL_FAILURE(OpenShown());
  EXPECT_EQ(CountOf(Drain(*FBackend), TKind::Cancel), 0);
  const std::shared_ptr<void> other = FDisplay->FocusAnotherWindow();
  ASSERT_TRUE(other) << "the other window did not take the keyboard";
  auto cancel = Next(*FBackend, {TKind::Cancel});
  ASSERT_TRUE(cancel);
  EXPECT_EQ(cancel->Window, kWindow);
}

// The wait cursor over the window while asked for, and only there; not after the arrow is
// asked for. Which cursor the arrow is differs: tests/x11 has the Xlib backend's.
TEST_P(BackendContractTest, WaitCursorShowsOverTheWindowUntilTheArrowIsAsked) {
  ASSERT_NO_FATAL_FAILURE(OpenShown());
  const unsigned long desktop = FDisplay->CursorAt("", 5, 5);  // over no window
  ASSERT_NE(desktop, 0u);
  Pump();
  const unsigned long arrow = FDisplay->CursorAt(Title(), 100, 50);
  ASSERT_NE(arrow, 0u);

  FBackend->SetCursor(Win::TCursorShape::Wait);
  unsigned long waiting = 0;
  EXPECT_TRUE(WaitFor([&] {
    Pump();
    waiting = FDisplay->CursorAt(Title(), 100, 50);
    return waiting != arrow && waiting != desktop;
  }));
  EXPECT_EQ(FDisplay->CursorAt("", 5, 5), desktop) << "the wait cursor reached beyond the window";

  FBackend->SetCursor(Win::TCursorShape::Arrow);
  EXPECT_TRUE(WaitFor([&] {
    Pump();
    return FDisplay->CursorAt(Title(), 100, 50) != waiting;
  }));
  // A window opened while waiting shows the wait cursor from the start. The theme's watch may be
  // animated, each of its frames a cursor of its own: which frame shows depends on when it is
  // looked at, so the window's cursor is told by being neither the arrow nor the desktop's.
  FBackend->SetCursor(Win::TCursorShape::Wait);
  FBackend->CloseWindow(kWindow);
  ASSERT_TRUE(WaitFor([&] { return FDisplay->Gone(Title()); }));
  OpenWindow();
  PresentAll();
  ASSERT_TRUE(WhenShown());
  EXPECT_TRUE(WaitFor([&] {
    Pump();
    const unsigned long now = FDisplay->CursorAt(Title(), 100, 50);
    return now != 0 && now != arrow && now != desktop;
  }));
}

// -- Windows of another size than asked --------------------------------------------------------

// A window manager that fills the screen with its windows makes the window larger than its
// frame: the frame is shown centred, the rest in the plain surround colour, and input is
// measured from the frame.
TEST_P(BackendContractTest, WindowMadeLargerShowsItsFrameCentredAndInputFollows) {
  ASSERT_NO_FATAL_FAILURE(OpenShown());
  const auto [width, height] = FDisplay->MakeLarger(Title());
  ASSERT_GT(width, kWidth);
  const Win::TFramePlacement at = Win::CentreFrame(width, height, kWidth, kHeight);
  constexpr unsigned long kSurround = Win::kSurroundPixel & 0xFFFFFF;
  EXPECT_TRUE(WaitFor([&] {
    // The window asks for its frame again where the backend keeps no copy of it.
    TInputEvent event;
    while (FBackend->WaitInput(event, 0))
      if (event.Kind == TKind::Expose) PresentAll();
    return PixelAt(5, 5) == kSurround && PixelAt(at.X + 10, at.Y + 10) == 0x808080u &&
           PixelAt(width - 1, 620) == kSurround;  // on the screen
  })) << "shown: "
      << std::hex << PixelAt(5, 5) << " " << PixelAt(at.X + 10, at.Y + 10);
  EXPECT_EQ(PixelAt(at.X - 1, at.Y + 100), kSurround);
  EXPECT_EQ(PixelAt(at.X + kWidth, at.Y + 100), kSurround);
  EXPECT_EQ(PixelAt(at.X + kWidth - 1, at.Y + kHeight - 1), 0x808080u);

  Drain(*FBackend);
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
  const std::optional<TOnScreen> state = WhenShown();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->Width, 376);
  EXPECT_EQ(state->Height, 229);
  if (FDisplay->PlacesWindows()) {
    EXPECT_EQ(state->X, 5);
    EXPECT_EQ(state->Y, 10);
  }
  Drain(*FBackend);
  Click(50, 25);
  const auto down = Next(*FBackend, {TKind::PointerDown});
  ASSERT_TRUE(down);
  EXPECT_EQ(down->X, 100);
  EXPECT_EQ(down->Y, 50);
}

// -- No display -----------------------------------------------------------------------------

// The backend cannot start, and the error says how the dialog can still run.
TEST_P(BackendContractTest, DisplayThatDoesNotExistIsAnErrorWithTheWayOut) {
  const auto [variable, missing] = FDisplay->NoDisplay();
  const std::string saved = std::getenv(variable.c_str());
  setenv(variable.c_str(), missing.c_str(), 1);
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
  setenv(variable.c_str(), saved.c_str(), 1);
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
  EXPECT_EQ(FShown->Width, row.WindowWidth);
  EXPECT_EQ(FShown->Height, row.WindowHeight);
  if (FDisplay->PlacesWindows()) {
    EXPECT_EQ(FShown->X, std::lround((row.ScreenWidth - kWidth) / 2 * row.Scale));
  }

  Drain(*FBackend);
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
