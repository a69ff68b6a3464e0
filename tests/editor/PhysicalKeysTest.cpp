// Physical keys shown on the on-screen keyboard: which key each keyboard key lights while it is
// held, characters with no key-up lit for 100 ms, nothing lit for what the window sends itself,
// and the repaint of each press and release kept to the faces involved.
#include "TScript.h"
#include "support/EditorHarness.h"
#include "support/Keys.h"

namespace EditaTest {
namespace {

using Cli_Lum00731::EditaTexto;
using Cli_Lum00731::frmEdiTexto;
using Edita::KeyDownEvents;
using Edita::KeyUpEvents;
using K = Win::TInputEvent::TKind;

// The keys the open dialog shows pressed for the keyboard, by name, in the window's order.
std::string ShownDown() {
  std::string names;
  if (frmEdiTexto == nullptr) return "(no dialog)";
  for (int i = 0; i < frmEdiTexto->ComponentCount(); ++i)
    if (auto* key = dynamic_cast<TBlendedBitBtn*>(frmEdiTexto->Components(i)); key && key->ShownDown())
      names += (names.empty() ? "" : " ") + key->Name().ToStdString();
  return names;
}

long long FaceArea(std::string_view name) {
  const TestKeys::TKey& k = TestKeys::Key(name);
  return static_cast<long long>(k.Width) * k.Height;
}

class PhysicalKeysTest : public TEditorTest {
 protected:
  // What ShownDown() says now, kept in order.
  void ThenReadShown() {
    Then([this](Win::THeadlessBackend&) { Shown.push_back(ShownDown()); });
  }
  void ThenKeyDown(const std::string& name) { ThenEvents(KeyDownEvents(name)); }
  void ThenKeyUp(const std::string& name) { ThenEvents(KeyUpEvents(name)); }
  std::vector<std::string> Shown;
};

TEST_F(PhysicalKeysTest, AHeldKeyShowsItsOnScreenKeyUntilItsRelease) {
  struct TCase {
    const char* Key;    // as scripts name it
    const char* Shown;  // the on-screen keys shown pressed while it is held
  };
  const TCase cases[] = {
      {"q", "sbtq"},
      {"Q", "sbtq sbtShift"},
      {"7", "sbt7"},
      {"space", "sbtEspaco"},
      {"comma", "sbtVirgula"},
      {"period", "sbtPonto"},
      {"slash", "sbtBarraD"},
      {"underscore", "sbt_ sbtShift"},
      {"ccedilla", "sbtCCdil"},
      {"Ccedilla", "sbtCCdil"},
      {"BackSpace", "spdBackSpace"},
      {"Delete", "sbtCorrigir"},
      {"Caps_Lock", "sbtCapsLock"},
      {"Shift_R", "sbtShift"},
      // Characters no key shows, and keys of no on-screen key, light nothing else.
      {"percent", "sbtShift"},
      {"shift+1", "sbtShift"},
      {"minus", ""},
      {"Tab", ""},
      {"Left", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Key);
    Shown.clear();
    ThenChars("ab");
    ThenWait(100);
    ThenReadShown();
    ThenKeyDown(c.Key);
    ThenReadShown();
    ThenKeyUp(c.Key);
    ThenReadShown();
    ThenClose();
    EditaTexto("", "", 0, 0, 0);
    EXPECT_EQ(Shown, (std::vector<std::string>{"", c.Shown, ""}));
  }
}

// Return and Escape show their key before they close the dialog: the frame presented for the
// key-down, the last, repaints that key's face alone.
TEST_F(PhysicalKeysTest, ReturnAndEscapeShowTheirKeyAsTheLastFrame) {
  for (const auto& [key, shown] : {std::pair{"Return", "sbtEnter"}, {"Escape", "sbtSair"}, {"KP_Enter", "sbtEnter"}}) {
    SCOPED_TRACE(key);
    Win::HWND window = Win::NullWindow;
    int presents = 0;
    Then([&](Win::THeadlessBackend& b) {
      window = b.TopWindow();
      presents = b.PresentCount(window);
    });
    ThenKeyDown(key);
    EditaTexto("", "", 0, 0, 0);
    EXPECT_EQ(Backend().PresentCount(window), presents + 1);
    EXPECT_EQ(Backend().LastDirtyArea(window), FaceArea(shown));
  }
}

// Each press and release repaints the faces of the keys it shows or lets go, and with a typed
// character the edit line, nothing else.
TEST_F(PhysicalKeysTest, PressesAndReleasesRepaintOnlyTheFacesInvolved) {
  const auto push = [](std::vector<Win::TInputEvent> events) {
    return [events](Win::THeadlessBackend& b) {
      for (const Win::TInputEvent& e : events) b.Push(e);
    };
  };
  Win::TInputEvent repeat{K::KeyDown}, r{K::Char}, a{K::Char}, b{K::Char};
  repeat.Key = 'R', repeat.Repeat = true;
  r.Char = 'r', a.Char = 'a', b.Char = 'b';
  const long long editLine = [] {
    const TRect bounds = TfrmEdiTexto(nullptr).lblTexto->BoundsRect();
    return static_cast<long long>(bounds.Width()) * bounds.Height();
  }();
  struct TStep {
    const char* What;
    std::function<void(Win::THeadlessBackend&)> Input;
    int Presents;
    long long DirtyArea;  // of the last present
  };
  const TStep steps[] = {
      {"q down", push(KeyDownEvents("q")), 1, FaceArea("sbtq") + editLine},
      {"q up", push(KeyUpEvents("q")), 1, FaceArea("sbtq")},
      {"Shift down", push(KeyDownEvents("Shift_L")), 1, FaceArea("sbtShift")},
      {"Shift up", push(KeyUpEvents("Shift_L")), 1, FaceArea("sbtShift")},
      {"r down", push(KeyDownEvents("r")), 1, FaceArea("sbtr") + editLine},
      {"r repeated by the display", push({repeat, r}), 1, editLine},
      {"r up", push(KeyUpEvents("r")), 1, FaceArea("sbtr")},
      {"a character with no key-up", push({a}), 1, FaceArea("sbta") + editLine},
      {"another: the first goes back", push({b}), 1, FaceArea("sbta") + FaceArea("sbtb") + editLine},
      {"100 ms on", [](Win::THeadlessBackend& backend) { backend.PushWait(100); }, 1, FaceArea("sbtb")},
  };
  Win::HWND window = Win::NullWindow;
  int presents = 0;
  std::vector<std::string> wrong;
  ThenChars("x");  // the shift armed at opening taken, so no caption changes below
  ThenWait(100);
  for (const TStep& s : steps) {
    Then([&](Win::THeadlessBackend& backend) {
      window = backend.TopWindow();
      presents = backend.PresentCount(window);
      s.Input(backend);
    });
    Then([&](Win::THeadlessBackend& backend) {
      const int made = backend.PresentCount(window) - presents;
      const long long area = made ? backend.LastDirtyArea(window) : 0;
      if (made != s.Presents || area != s.DirtyArea)
        wrong.push_back(std::string(s.What) + ": " + std::to_string(made) + " presents, the last " +
                        std::to_string(area) + " pixels");
    });
  }
  ThenClose();
  EditaTexto("", "", 0, 0, 0);
  EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
}

TEST_F(PhysicalKeysTest, ACharacterWithNoKeyUpShowsItsKeyFor100Ms) {
  ThenChars("a");
  ThenReadShown();
  ThenWait(99);
  ThenReadShown();
  ThenWait(1);
  ThenReadShown();
  ThenChars("bc");  // only the last one shows
  ThenReadShown();
  ThenWait(100);
  ThenReadShown();
  ThenKeyDown("d");  // a key-down and its key-up: no time limit
  ThenWait(1000);
  ThenReadShown();
  ThenKeyUp("d");
  ThenReadShown();
  ThenClose();
  EditaTexto("", "", 0, 0, 0);
  EXPECT_EQ(Shown, (std::vector<std::string>{"sbta", "sbta", "", "sbtc", "", "sbtd", ""}));
}

TEST_F(PhysicalKeysTest, WhatTheWindowSendsItselfAndTheLostKeyboardShowNothing) {
  // The on-screen keys send characters and key-downs to the window (PostText): no key shows
  // pressed once the pointer is up.
  for (const char* key : {"sbtq", "spdBackSpace", "sbtCorrigir", "sbtCCdil", "sbtShift"}) ThenClick(key);
  ThenReadShown();
  // The window losing the keyboard with keys held: their releases will not come.
  ThenKeyDown("Shift_L");
  ThenKeyDown("e");
  ThenReadShown();
  ThenEvents({Win::TInputEvent{K::Cancel}});
  ThenReadShown();
  ThenClose();
  EditaTexto("", "", 0, 0, 0);
  EXPECT_EQ(Shown, (std::vector<std::string>{"", "sbte sbtShift", ""}));
}

}  // namespace
}  // namespace EditaTest
