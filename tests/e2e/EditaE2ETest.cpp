// The real edita on a real X server (each case against one of its own,
// support/x11/run-under-xvfb.sh), used the way a person uses it: the window found by its title,
// keys clicked where they are drawn, a keyboard typed on with xdotool, the window manager's
// close request; touches through a test host.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "field/FieldX11.h"
#include "support/CaseName.h"
#include "support/Keys.h"
#include "support/Patience.h"
#include "support/TProcess.h"
#include "support/x11/XServer.h"

namespace {

using TestSupport::CaseFileName;
using TestSupport::WaitFor;

// A key's rectangle in the window, as the window resource places it.
using TestKeys::TKey;
constexpr const TKey& kQ = TestKeys::Key("sbtq");
constexpr const TKey& kW = TestKeys::Key("sbtw");
constexpr const TKey& kCCdil = TestKeys::Key("sbtCCdil");
constexpr const TKey& kEnter = TestKeys::Key("sbtEnter");
constexpr const TKey& kShift = TestKeys::Key("sbtShift");
constexpr const TKey& kBackSpace = TestKeys::Key("spdBackSpace");

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// Key faces: clGray, and clWindowText while held down.
constexpr unsigned long kGrey = 0x808080;
constexpr unsigned long kBlack = 0x000000;

using TestProcess::ReadFile;
using TestProcess::TProcess;
using TestProcess::TRun;

// Where a key is, for xdotool: its centre in the window.
std::string At(TXWindowId window, const TKey& key) {
  return "mousemove --window " + window.Text() + " " + std::to_string(key.CentreX()) + " " + std::to_string(key.CentreY());
}

// The run ended by itself, with the status of its ending: 0 Enter, 1 the exit key, Escape or a
// system close.
void ExpectDone(const TRun& run, int status = 0) {
  EXPECT_FALSE(run.Hung) << "still running at its time limit; killed";
  const bool lateWakeUp = run.Err.find("BadWindow") != std::string::npos &&
                          run.Err.find("X_SendEvent") != std::string::npos;
  EXPECT_EQ(run.Status, status) << run.Err
                           << (lateWakeUp ? "(SDL's wake-up message, sent through its second X connection, reached "
                                            "the window after the window was destroyed, and Xlib's default error "
                                            "handler ended the program)"
                                          : "");
}

// Every case runs with each backend that can show a window on X: Xlib directly and SDL.
class EditaE2ETest : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() {
    // The geometry and the pixels below are those of scale 1, the scale of Xvfb's 96 dpi.
    unsetenv("EDITA_SCALE");
  }

  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display; run under run-under-xvfb.sh";
  }

  // Each run's own title, so a window left behind by another run is never taken for it.
  static std::string Title() {
    return std::string("E2E t\xC3\xADtulo ") + CaseFileName() + " " + std::to_string(++Runs());
  }

  // Output files of the current run; the process id keeps suites running side by side apart.
  std::string Base() const {
    return ::testing::TempDir() + "e2e_" + std::to_string(getpid()) + "_" + CaseFileName() + "_" + std::to_string(Runs());
  }


  // Starts edita on the display and waits for its window; the window, or none.
  // `backend` empty leaves the choice to edita.
  TXWindowId Open(const std::string& text) { return OpenWith(GetParam(), text); }
  TXWindowId OpenWith(const std::string& backend, const std::string& text) {
    const std::string title = Title();
    std::vector<std::string> arguments{EDITA_PROGRAM, "--title", title, "--text", text};
    if (!backend.empty()) arguments.insert(arguments.begin() + 1, {"--backend", backend});
    FProcess.emplace(Base(), arguments);
    if (!FProcess->Started()) return {};
    TXWindowId window;
    WaitFor([&] { return static_cast<bool>(window = TopLevelTitled(title, TTitle::NetWmName, TMapping::Viewable)); });
    return window;
  }

  // Keyboard input goes to the focus, which the dialog takes just after it is mapped.
  static bool Focused(TXWindowId window) {
    return WaitFor([&] { return FocusWindow() == window; });
  }

  TRun Finish() {
    TRun run = FProcess->Finish();
    FProcess.reset();
    return run;
  }

  struct TTyping {
    std::vector<std::string> Keys;  // xdotool commands, one after the other
    const char* Printed;
    int Status = 0;
  };
  // One dialog typed on with the physical keyboard.
  void Type(const TTyping& typing, const std::string& text) {
    std::string steps;
    for (const std::string& step : typing.Keys) steps += (steps.empty() ? "" : ", ") + step;
    SCOPED_TRACE(steps);
    const TXWindowId window = Open(text);
    ASSERT_TRUE(window) << Finish().Err;
    ASSERT_TRUE(Focused(window)) << "the dialog never took the keyboard focus";
    for (const std::string& step : typing.Keys) Xdotool(step);
    const TRun run = Finish();
    ExpectDone(run, typing.Status);
    EXPECT_EQ(run.Out, typing.Printed);
  }

  // Another client destroys the dialog's window (xdotool windowclose, XDestroyWindow): the
  // dialog ends as on a close request, and nothing is said of the window afterwards.
  void DestroyAndExpectAClose(TXWindowId window) {
    Xdotool("windowclose " + window.Text());
    const TRun run = Finish();
    ExpectDone(run, 1);
    EXPECT_EQ(run.Out, "\n");
    EXPECT_EQ(run.Err, "");
  }

  static int& Runs() {
    static int runs = 0;
    return runs;
  }

  std::optional<TProcess> FProcess;
};

TEST_P(EditaE2ETest, WindowIsFoundByItsUtf8TitleCentredAndDialogSized) {
  const TXWindowId window = Open("abc");
  ASSERT_TRUE(window) << "no window with the title given; edita said: " << Finish().Err;
  const std::optional<TOnScreen> g = OnScreen(window);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->X, (1280 - 751) / 2);
  EXPECT_EQ(g->Y, (800 - 458) / 2);
  EXPECT_EQ(g->Width, 751);
  EXPECT_EQ(g->Height, 458);
  ASSERT_TRUE(SendDeleteWindow(window));
  const TRun run = Finish();
  ExpectDone(run, 1);
}

TEST_P(EditaE2ETest, ClickedKeysTypeAndEnterReturnsTheTextWithThemAppended) {
  for (const std::string text : {"", "Observa\xC3\xA7\xC3\xA3o: \xE2\x82\xAC" "5 "}) {
    SCOPED_TRACE("existing text '" + text + "'");
    const TXWindowId window = Open(text);
    ASSERT_TRUE(window) << Finish().Err;
    // The first letter is upper case because each dialog starts with the shift armed.
    for (const TKey* key : {&kQ, &kQ, &kShift, &kW, &kCCdil, &kEnter}) Xdotool(At(window, *key) + " click 1");
    const TRun run = Finish();
    ExpectDone(run);
    EXPECT_EQ(run.Out, text + "QqW\xC3\xA7\n");
  }
}

TEST_P(EditaE2ETest, PhysicalKeyboardTypesErasesAndConfirmsOrLeaves) {
  const TTyping cases[] = {
      {{"type abc", "key Return"}, "Pedido: Abc\n"},
      {{"type abc", "key Escape"}, "Pedido: \n", 1},
      // Caps Lock puts letters in upper case whatever the key typed, and drops the shift.
      {{"type abc", "key BackSpace", "key Caps_Lock", "type de", "key Caps_Lock", "type f", "key Return"},
       "Pedido: AbDEf\n"},
      {{"type hello", "key Delete", "type xy", "key Return"}, "Pedido: xy\n"},
      // A digit takes the armed shift too; Backspace on an empty line changes nothing.
      {{"key BackSpace", "type 1a", "key Return"}, "Pedido: 1a\n"},
  };
  for (const TTyping& c : cases) Type(c, "Pedido: ");
}

TEST_P(EditaE2ETest, PhysicalCCedillaKeyTypesCCedillaInEitherCase) {
  if (kAddressSanitizer && std::string_view(GetParam()) == "sdl")
    GTEST_SKIP() << "SDL 2.26 reads past the end of a heap block when it converts the Latin-1 text of this key";
  // Once for the server's life: the keyboard of Xvfb has no key for 'ç'.
  ASSERT_TRUE(BindKeysym("ccedilla"));
  // The case mapping leaves 'ç' and 'Ç' alone, so the armed shift goes without changing it;
  // the keyboard's own Caps Lock, though, makes the key type 'Ç'.
  const TTyping cases[] = {
      {{"type \xC3\xA7" "a", "key Return"}, "\xC3\xA7" "a\n"},
      {{"key Caps_Lock", "type \xC3\xA7" "a", "key Caps_Lock", "key Return"}, "\xC3\x87" "A\n"},
  };
  for (const TTyping& c : cases) Type(c, "");
}

TEST_P(EditaE2ETest, CloseRequestReturnsTheEmptyString) {
  const TXWindowId window = Open("abc");
  ASSERT_TRUE(window) << Finish().Err;
  Xdotool(At(window, kQ) + " click 1");
  ASSERT_TRUE(SendDeleteWindow(window));
  const TRun run = Finish();
  ExpectDone(run, 1);
  EXPECT_EQ(run.Out, "\n");
}

TEST_P(EditaE2ETest, KeyHeldDownIsDrawnInThePressedColourUntilReleased) {
  const TXWindowId window = Open("");
  ASSERT_TRUE(window) << Finish().Err;
  // A point of the face clear of the caption and of the rounded corners.
  const int faceX = 6, faceY = kQ.Height / 2;
  const auto face = [&](const TKey& key) { return PixelAt(window, key.Left + faceX, key.Top + faceY); };
  EXPECT_TRUE(WaitFor([&] { return face(kQ) == kGrey; })) << std::hex << face(kQ);

  Xdotool(At(window, kQ) + " mousedown 1");
  EXPECT_TRUE(WaitFor([&] { return face(kQ) == kBlack; })) << std::hex << face(kQ);
  EXPECT_EQ(face(kW), kGrey) << "a key that is not held changed colour";

  Xdotool(At(window, kQ) + " mouseup 1");
  EXPECT_TRUE(WaitFor([&] { return face(kQ) == kGrey; })) << std::hex << face(kQ);
  Xdotool(At(window, kEnter) + " click 1");
  const TRun run = Finish();
  ExpectDone(run);
  EXPECT_EQ(run.Out, "Q\n") << "the press and release typed other than one character";
}

// Held down for 1.2 s of real time, the backspace key deletes one character at 500 ms and one
// every 60 ms after: twelve on time, eight at least however late the timers run.
TEST_P(EditaE2ETest, BackspaceKeyHeldDeletesRepeatedlyAndItsReleaseNothingMore) {
  const std::string typed = "abcdefghijklmnop";
  const TXWindowId window = Open("");
  ASSERT_TRUE(window) << Finish().Err;
  ASSERT_TRUE(Focused(window)) << "the dialog never took the keyboard focus";
  Xdotool("type " + typed);
  Xdotool(At(window, kBackSpace) + " mousedown 1 sleep 1.2 mouseup 1");
  Xdotool("key Return");
  const TRun run = Finish();
  ExpectDone(run);
  ASSERT_FALSE(run.Out.empty());
  const std::string left = run.Out.substr(0, run.Out.size() - 1);
  const auto deleted = static_cast<int>(typed.size() - left.size());
  std::cout << "the backspace key held 1.2 s deleted " << deleted << " characters (" << GetParam() << ")\n";
  RecordProperty("deleted", deleted);
  EXPECT_LE(left.size(), typed.size() - 8) << "printed '" << left << "'";
  EXPECT_EQ(left, ("A" + typed.substr(1)).substr(0, left.size())) << "not the typed text's beginning";
}

// A physical key held shows its on-screen key pressed until it is let go.
TEST_P(EditaE2ETest, PhysicalKeyHeldShowsItsOnScreenKeyPressed) {
  const TXWindowId window = Open("");
  ASSERT_TRUE(window) << Finish().Err;
  ASSERT_TRUE(Focused(window)) << "the dialog never took the keyboard focus";
  const auto face = [&](const TKey& key) { return PixelAt(window, key.Left + 6, key.Top + key.Height / 2); };
  EXPECT_TRUE(WaitFor([&] { return face(kQ) == kGrey; })) << std::hex << face(kQ);
  Xdotool("keydown q");
  EXPECT_TRUE(WaitFor([&] { return face(kQ) == kBlack; })) << std::hex << face(kQ);
  EXPECT_EQ(face(kW), kGrey) << "a key that is not held changed colour";
  Xdotool("keyup q");
  EXPECT_TRUE(WaitFor([&] { return face(kQ) == kGrey; })) << std::hex << face(kQ);
  Xdotool("key Return");
  const TRun run = Finish();
  ExpectDone(run);
  EXPECT_EQ(run.Out, "Q\n");
}

// A key held down as the dialog opens (the Return that started it, held a moment too long) is
// not the dialog's: its repeats neither confirm nor type, its release ends nothing, and the
// keyboard is the dialog's as soon as it is let go.
TEST_P(EditaE2ETest, KeyHeldAcrossTheOpeningTypesNothingIntoTheDialog) {
  if (!EnableAutoRepeat()) GTEST_SKIP() << "the X server's keyboard auto-repeat cannot be turned on";
  for (const std::string key : {"Return", "a"}) {
    SCOPED_TRACE(key + " held");
    // Released whatever an assertion does, or every later case on this server would repeat it.
    struct TRelease {
      std::string Key;
      ~TRelease() { [[maybe_unused]] const int status = std::system(("xdotool keyup " + Key).c_str()); }
    } release{key};
    Xdotool("keydown " + key);
    const TXWindowId window = Open("");
    ASSERT_TRUE(window) << Finish().Err;
    ASSERT_TRUE(Focused(window)) << "the dialog never took the keyboard focus";
    // Past the server's delay before it repeats (660 ms), and through a few repeats.
    Xdotool("sleep 1.5 keyup " + key);
    Xdotool("type b");
    Xdotool("key Return");
    const TRun run = Finish();
    ExpectDone(run);
    EXPECT_EQ(run.Out, "B\n");
  }
}

// With a module asked for (speech, recorded so nothing is played), the keypad with Num Lock off
// moves the focus ring as the arrows do, and its 5 types the focused key as Insert does.
TEST_P(EditaE2ETest, KeypadWithNumLockOffMovesTheFocusRingAndItsFiveTypes) {
  setenv("EDITA_SPEECH", "1", 1);
  setenv("EDITA_SPEECH_RECORD", (Base() + ".said").c_str(), 1);
  struct TRestore {
    ~TRestore() {
      unsetenv("EDITA_SPEECH");
      unsetenv("EDITA_SPEECH_RECORD");
    }
  } restore;
  std::string typed[2];
  const char* keys[2][3] = {{"key Right", "key Down", "key Insert"}, {"key KP_Right", "key KP_Down", "key KP_Begin"}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(keys[i][2]);
    const TXWindowId window = Open("");
    ASSERT_TRUE(window) << Finish().Err;
    ASSERT_TRUE(Focused(window)) << "the dialog never took the keyboard focus";
    for (const char* key : keys[i]) Xdotool(key);
    Xdotool("key Return");
    const TRun run = Finish();
    ExpectDone(run);
    typed[i] = run.Out;
  }
  EXPECT_NE(typed[0], "\n") << "the arrows and Insert typed nothing";
  EXPECT_EQ(typed[1], typed[0]);
}

// A window another client destroys (xdotool windowclose, XDestroyWindow) has been closed by the
// window system: the dialog ends at once as on a close request, and nothing is said of the
// window afterwards.
TEST_P(EditaE2ETest, WindowDestroyedByAnotherClientEndsTheDialogAsAClose) {
  const TXWindowId window = Open("abc");
  ASSERT_TRUE(window) << Finish().Err;
  ASSERT_TRUE(Focused(window)) << "the dialog never took the keyboard focus";
  Xdotool("type x");
  DestroyAndExpectAClose(window);
}

// The same under the window managers kiosks run, which put the window into a frame of their own
// and see it destroyed too.
TEST_P(EditaE2ETest, WindowDestroyedByAnotherClientUnderAWindowManagerEndsTheDialogAsAClose) {
  const std::vector<std::vector<std::string>> managers = {{"openbox", "--sm-disable"},
                                                          {"matchbox-window-manager", "-use_titlebar", "no"}};
  for (const std::vector<std::string>& manager : managers) {
    SCOPED_TRACE(manager[0]);
    if (!Installed(manager[0])) {
      std::cout << manager[0] << " is not installed: its case is skipped\n";
      continue;
    }
    TWindowManager running(Base() + "_" + manager[0], manager);
    ASSERT_TRUE(running.Ready()) << manager[0] << " did not start: " << running.Log();
    const std::string title = Title();
    FProcess.emplace(Base(), std::vector<std::string>{EDITA_PROGRAM, "--backend", GetParam(), "--title", title});
    TXWindowId window;
    WaitFor([&] { return static_cast<bool>(window = ViewableTitled(title)); });
    ASSERT_TRUE(window) << Finish().Err;
    ASSERT_TRUE(Focused(window)) << "the dialog never took the keyboard focus";
    DestroyAndExpectAClose(window);
  }
}

// The dialog's connection closed by the X server at another client's request (xdotool
// windowkill, XKillClient): the dialog fails at once, saying so, with the display named.
TEST_P(EditaE2ETest, ConnectionClosedByAnotherClientEndsTheDialogSayingSo) {
  const TXWindowId window = Open("abc");
  ASSERT_TRUE(window) << Finish().Err;
  Xdotool("windowkill " + window.Text());
  const TRun run = Finish();
  ExpectDone(run, 4);
  EXPECT_EQ(run.Out, "");
  EXPECT_NE(
      run.Err.find("\"" + std::string(std::getenv("DISPLAY")) + "\" was closed by the X server or another client"),
      std::string::npos)
      << run.Err;
}

// On an X display the dialog needs no toolkit: SDL and what it brings are loaded only by a
// process that asks for it, and the wayland backend's module and libraries by none here.
using EditaDefaultE2ETest = EditaE2ETest;
TEST_P(EditaDefaultE2ETest, OnXTheDefaultBackendLoadsNeitherSdlNorWayland) {
  unsetenv("EDITA_BACKEND");
  for (const std::string backend : {"", "sdl"}) {
    SCOPED_TRACE("--backend '" + backend + "'");
    const TXWindowId window = OpenWith(backend, "");
    ASSERT_TRUE(window) << Finish().Err;
    const std::string maps = ReadFile("/proc/" + std::to_string(FProcess->Pid()) + "/maps");
    ASSERT_FALSE(maps.empty());
    // The system's libraries by their folder of this architecture: an emulator maps libraries of
    // its own, of the build machine's, into the process too.
    const auto system = [](const std::string& library) { return EDITA_TEST_MULTIARCH "/" + library; };
    EXPECT_EQ(maps.find(system("libSDL2")) != std::string::npos, backend == "sdl");
    EXPECT_EQ(maps.find("libedita_wayland"), std::string::npos);
    if (backend.empty()) {
      for (const char* library : {"libwayland-client", "libwayland-cursor", "libxkbcommon", "libffi"})
        EXPECT_EQ(maps.find(system(library)), std::string::npos) << library;
    }
    ASSERT_TRUE(SendDeleteWindow(window));
    ExpectDone(Finish(), 1);
  }
}

// Speech and the screen readers' bridge cost a dialog nothing unless asked for: their modules
// and the libraries they bring are not even mapped.
TEST_P(EditaDefaultE2ETest, AccessibilityModulesAreMappedOnlyWhenAskedFor) {
  struct TCase {
    const char* Name;
    const char* Speech;  // EDITA_SPEECH, or null for none
    const char* A11y;    // EDITA_A11Y, or null for none
    std::vector<std::string> Mapped;
    std::vector<std::string> Unmapped;
  };
  const TCase cases[] = {
      {"neither", nullptr, nullptr, {}, {"libedita_speech", "libespeak-ng", "libedita_atspi", "libatk"}},
      {"speech", "1", "0", {"libedita_speech", "libespeak-ng"}, {"libedita_atspi", "libatk"}},
      {"screen readers", nullptr, "1", {"libedita_atspi", "libatk-bridge"}, {"libedita_speech", "libespeak-ng"}},
  };
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const auto& [name, value] : {std::pair{"EDITA_SPEECH", c.Speech}, std::pair{"EDITA_A11Y", c.A11y}})
      value != nullptr ? setenv(name, value, 1) : unsetenv(name);
    const TXWindowId window = OpenWith("x11", "");
    unsetenv("EDITA_SPEECH");
    unsetenv("EDITA_A11Y");
    ASSERT_TRUE(window) << Finish().Err;
    const std::string maps = ReadFile("/proc/" + std::to_string(FProcess->Pid()) + "/maps");
    ASSERT_FALSE(maps.empty());
    for (const std::string& library : c.Mapped) EXPECT_NE(maps.find(library), std::string::npos) << library;
    for (const std::string& library : c.Unmapped) EXPECT_EQ(maps.find(library), std::string::npos) << library;
    ASSERT_TRUE(SendDeleteWindow(window));
    ExpectDone(Finish(), 1);
  }
}

// No touch device exists under Xvfb: the test host injects SDL's finger events.
using EditaTouchE2ETest = EditaE2ETest;
TEST_P(EditaTouchE2ETest, EachTouchTypesExactlyOneCharacter) {
  struct TCase {
    const char* Scenario;
    const char* Printed;
  };
  // A second finger landing ends the first one's press there and then: its key types once,
  // and its own lift later types nothing.
  const TCase cases[] = {{"tap", "Q\n"}, {"overlap", "Qw\n"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Scenario);
    TProcess host(Base() + c.Scenario, {TOUCH_HOST, c.Scenario});
    ASSERT_TRUE(host.Started());
    const TRun run = host.Finish();
    ExpectDone(run);
    EXPECT_EQ(run.Out, c.Printed);
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, EditaE2ETest, ::testing::Values("x11", "sdl"),
                         [](const auto& info) { return std::string(info.param); });
INSTANTIATE_TEST_SUITE_P(X11, EditaDefaultE2ETest, ::testing::Values("x11"),
                         [](const auto& info) { return std::string(info.param); });
INSTANTIATE_TEST_SUITE_P(Sdl, EditaTouchE2ETest, ::testing::Values("sdl"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
