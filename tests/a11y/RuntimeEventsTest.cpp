// What the runtime itself tells the accessibility modules, for any form: a small form of the
// test's own (no dialog, no code of its own for screen readers) shown, its texts changed by a
// click, its control pressed and let go, and the form hidden, as a module of the test records
// them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vcl/Accessibility.h"
#include "vcl/TForm.h"
#include "vcl/TLabel.h"
#include "win/THeadlessBackend.h"
#include "win/Windows.h"

namespace {

using namespace Vcl;

// Every call a module gets, one line each, controls by their names.
class TRecordingModule : public TAccessibilityModule {
 public:
  void FormShown(TForm& form) override {
    std::string roles;
    for (int i = 0; i < form.ComponentCount(); ++i)
      if (const auto* c = dynamic_cast<const TControl*>(form.Components(i)))
        roles += " " + c->Name().ToStdString() + (c->AccessibleRole() == TAccessibleRole::Label ? "=label" : "");
    Log.push_back("shown " + Quoted(form) + roles);
  }
  void FormHidden(TForm& form) override { Log.push_back("hidden " + Quoted(form)); }
  void TextChanged(TControl& control, const String& before) override {
    Log.push_back("text " + control.Name().ToStdString() + " '" + before.ToStdString() + "' -> " + Quoted(control));
  }
  void Pressed(TControl& control, bool down) override {
    Log.push_back("pressed " + control.Name().ToStdString() + (down ? " down" : " up"));
  }
  bool KeyInput(TForm&, const TKeyInput& key) override {
    using K = TKeyInput::TKind;
    Log.push_back(key.Kind == K::Char
                      ? std::string("module char ") + static_cast<char>(key.Char)
                      : std::string("module ") + (key.Kind == K::Down ? "down " : "up ") + std::to_string(key.Key));
    return key.Kind == K::Down && key.Key == TakenKey;
  }
  std::vector<std::string> Log;
  std::uint16_t TakenKey = 0;  // a screen reader's command: its press is taken

 private:
  static std::string Quoted(const TControl& c) { return "'" + c.Caption().ToStdString() + "'"; }
};

// Clicks when a press is released inside it, as a button does.
class TPressable : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  void MouseUp(TPoint, bool inside) override {
    if (inside) Click();
  }
};

class RuntimeEventsTest : public testing::Test {
 protected:
  void SetUp() override {
    auto backend = std::make_unique<Win::THeadlessBackend>();
    FBackend = backend.get();
    Win::SetBackend(std::move(backend));
    Accessibility().AddModule(FModule);
  }
  void TearDown() override {
    Accessibility().RemoveModule(FModule);
    Win::SetBackend(nullptr);
  }

  Win::THeadlessBackend* FBackend = nullptr;
  TRecordingModule FModule;
};

TEST_F(RuntimeEventsTest, AFormOfItsOwnIsToldShownChangedPressedAndHidden) {
  struct TCase {
    const char* Name;
    std::vector<Win::TInputEvent> Input;  // then the window system closes the form
    std::vector<std::string> Expected;    // after the form was shown
  };
  using K = Win::TInputEvent::TKind;
  const TCase cases[] = {
      {"a click changes the texts",
       {{K::PointerDown, {}, 20, 20}, {K::PointerUp, {}, 20, 20}},
       {"pressed Key down", "pressed Key up", "text Line 'before' -> 'after'", "text Form 'Title' -> 'Changed'"}},
      {"a press slid off and let go",
       {{K::PointerDown, {}, 20, 20}, {K::PointerMove, {}, 200, 150}, {K::PointerUp, {}, 200, 150}},
       {"pressed Key down", "pressed Key up"}},
      {"a press the window loses", {{K::PointerDown, {}, 20, 20}, {K::Cancel}}, {"pressed Key down", "pressed Key up"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FModule.Log.clear();
    TForm form(nullptr);
    form.SetName("Form");
    form.SetCaption("Title");
    auto* key = new TPressable(&form);
    key->SetName("Key");
    key->SetParent(&form);
    key->SetBounds(10, 10, 40, 30);
    auto* line = new TLabel(&form);
    line->SetName("Line");
    line->SetParent(&form);
    line->SetBounds(10, 60, 200, 20);
    line->SetCaption("before");
    key->OnClick = [&](TObject*) {
      line->SetCaption("after");
      form.SetCaption("Changed");
    };
    // Only what happens from the form's showing on.
    FModule.Log.clear();
    for (const Win::TInputEvent& event : c.Input) FBackend->Push(event);
    form.ShowModal();
    // The label is one to a screen reader without the form saying so.
    std::vector<std::string> expected = {"shown 'Title' Key Line=label"};
    expected.insert(expected.end(), c.Expected.begin(), c.Expected.end());
    expected.push_back(std::string("hidden '") + form.Caption().ToStdString() + "'");
    EXPECT_EQ(FModule.Log, expected);
  }
}

// Every key of the keyboard reaches the modules before the form; a press a module takes (a
// screen reader's command) never reaches the form, and its release still does, as nothing was
// held back. A key message a program posts is not the keyboard's.
TEST_F(RuntimeEventsTest, KeysReachTheModulesFirstAndATakenPressStopsThere) {
  FModule.TakenKey = Win::VK_F1;
  TForm form(nullptr);
  form.SetCaption("Keys");
  form.OnKeyDown = [&](TObject*, std::uint16_t& key, TShiftState) {
    FModule.Log.push_back("form down " + std::to_string(key));
  };
  form.OnKeyUp = [&](TObject*, std::uint16_t& key, TShiftState) {
    FModule.Log.push_back("form up " + std::to_string(key));
  };
  form.OnKeyPress = [&](TObject*, char& key) { FModule.Log.push_back(std::string("form char ") + key); };
  using K = Win::TInputEvent::TKind;
  for (const Win::TInputEvent& event : std::vector<Win::TInputEvent>{{.Kind = K::KeyDown, .Key = 'A'},
                                                                     {.Kind = K::Char, .Char = 'a'},
                                                                     {.Kind = K::KeyUp, .Key = 'A'},
                                                                     {.Kind = K::KeyDown, .Key = Win::VK_F1},
                                                                     {.Kind = K::KeyUp, .Key = Win::VK_F1},
                                                                     {.Kind = K::Close}})
    FBackend->Push(event);
  // Posted by a program (a screen reader typing into the line): no key of the keyboard, so the
  // modules are not asked; it comes first, before the window system's input.
  Win::PostMessageA(form.Handle(), Win::WM_CHAR, 'z', 1);
  FModule.Log.clear();
  form.ShowModal();
  std::erase_if(FModule.Log,
                [](const std::string& line) { return line.rfind("module", 0) != 0 && line.rfind("form", 0) != 0; });
  EXPECT_EQ(FModule.Log, (std::vector<std::string>{"form char z", "module down 65", "form down 65", "module char a",
                                                   "form char a", "module up 65", "form up 65", "module down 112",
                                                   "module up 112", "form up 112"}));
}

}  // namespace
