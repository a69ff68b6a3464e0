// Test helpers for the editor: the headless backend, the package loaded as a host loads it,
// and input written as a person's actions (click this key, type this text).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EditaTexto.h"
#include "TfrmEdiTexto.h"
#include "support/TestPoints.h"
#include "vcl/Packages.h"
#include "vcl/TScreen.h"
#include "win/THeadlessBackend.h"

namespace Vcl {
// Failure messages show strings as text, bytes above 0x7F escaped.
inline void PrintTo(const String& s, std::ostream* os) {
  *os << '"';
  for (char c : s.View()) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) {
      *os << c;
    } else {
      static const char* hex = "0123456789ABCDEF";
      *os << "\\x" << hex[b >> 4] << hex[b & 15];
    }
  }
  *os << '"';
}
}  // namespace Vcl

namespace EditaTest {

using namespace Vcl;
using Cli_Lum00731::TfrmEdiTexto;
using Dll::TBlendedBitBtn;

// Loads PKG_LUM00731 once per test program and gives each test a fresh headless backend.
class TEditorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetPackagePath({EDITA_BINARY_DIR "/lib"});
    if (Package() == nullptr) Package() = LoadPackage("PKG_LUM00731");
  }

  void SetUp() override { UseScreen({1280, 800, 1.0}); }

  // Replaces the headless backend with one showing a screen of this size and scale factor;
  // the queued input feeds the new one.
  void UseScreen(Win::THeadlessScreen screen) {
    auto backend = std::make_unique<Win::THeadlessBackend>(screen);
    FBackend = backend.get();
    FBackend->SetFeeder([this](Win::THeadlessBackend& b) {
      while (FNextStep < FSteps.size() && b.Pending() == 0) FSteps[FNextStep++](b);
    });
    Win::SetBackend(std::move(backend));
  }

  void TearDown() override {
    delete FForm;
    FForm = nullptr;
    Win::SetBackend(nullptr);
  }

  static HMODULE& Package() {
    static HMODULE package = nullptr;
    return package;
  }

  Win::THeadlessBackend& Backend() { return *FBackend; }

  // No dialog open and nothing of one left: the globals cleared, the host's cursor back.
  void ExpectNoDialog() {
    EXPECT_EQ(Cli_Lum00731::frmEdiTexto, nullptr);
    EXPECT_FALSE(Cli_Lum00731::boCriado);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_EQ(FBackend->Cursor(), Win::TCursorShape::Arrow);
    EXPECT_EQ(Screen->ActiveForm(), nullptr);
  }

  // A window created and prepared as EditaTexto does, but not shown: handlers run directly.
  TfrmEdiTexto& Open(const String& titulo = "", const String& texto = "") {
    delete FForm;
    FForm = new TfrmEdiTexto(nullptr);
    FForm->InicializaForm(titulo, texto, 0, 0, 0);
    return *FForm;
  }
  TfrmEdiTexto& Form() { return *FForm; }

  TControl& Control(std::string_view name) {
    auto* c = dynamic_cast<TControl*>(FForm->FindComponent(name));
    if (c == nullptr) throw std::runtime_error("no control named " + std::string(name));
    return *c;
  }

  // A press and release at the centre of the named control, through the window's messages.
  void Click(std::string_view name) {
    const Win::TPoint at = TestPoints::CentreOf(Control(name));
    const Win::HWND h = FForm->Handle();
    Win::SendMessageA(h, Win::WM_LBUTTONDOWN, 1, Win::MakePointParam(at.X, at.Y));
    Win::SendMessageA(h, Win::WM_LBUTTONUP, 0, Win::MakePointParam(at.X, at.Y));
  }
  void Char(std::uint8_t c) { Win::SendMessageA(FForm->Handle(), Win::WM_CHAR, c, 0); }
  void Type(std::string_view bytes) {
    for (char c : bytes) Char(static_cast<std::uint8_t>(c));
  }
  void KeyDown(std::uint16_t vk) { Win::SendMessageA(FForm->Handle(), Win::WM_KEYDOWN, vk, 0); }

  std::string EditLine() { return FForm->lblTexto->Caption().ToStdString(); }
  std::string Caption(std::string_view name) { return Control(name).Caption().ToStdString(); }

  // Input for a whole EditaTexto call: steps run one at a time whenever the dialog wants
  // input, with the window then open at hand. When they run out the dialog is closed.
  void Then(std::function<void(Win::THeadlessBackend&)> step) { FSteps.push_back(std::move(step)); }
  void ThenClick(const std::string& name) {
    Then([name](Win::THeadlessBackend& b) {
      TForm* form = Screen->ActiveForm();
      const auto at = form ? TestPoints::CentreOf(*form, name) : std::nullopt;
      ASSERT_TRUE(at) << "no control named " << name;
      b.PushPointerClick(at->X, at->Y);
    });
  }
  void ThenChars(std::string_view bytes) {
    const std::string copy(bytes);
    Then([copy](Win::THeadlessBackend& b) {
      for (char c : copy) b.PushChar(static_cast<std::uint8_t>(c));
    });
  }
  void ThenKey(std::uint16_t vk) {
    Then([vk](Win::THeadlessBackend& b) { b.PushKey(vk); });
  }
  void ThenClose() {
    Then([](Win::THeadlessBackend& b) { b.PushClose(); });
  }
  // Time passing on the headless clock: the timers due meanwhile run.
  void ThenWait(int ms) {
    Then([ms](Win::THeadlessBackend& b) { b.PushWait(ms); });
  }
  // The pointer pressed, moved or released at the centre of the named control, or at a point.
  void ThenPointer(Win::TInputEvent::TKind kind, const std::string& name) {
    Then([kind, name](Win::THeadlessBackend& b) {
      TForm* form = Screen->ActiveForm();
      const auto at = form ? TestPoints::CentreOf(*form, name) : std::nullopt;
      ASSERT_TRUE(at) << "no control named " << name;
      b.Push({kind, Win::NullWindow, at->X, at->Y});
    });
  }
  void ThenPointer(Win::TInputEvent::TKind kind, Win::TPoint at) {
    Then([kind, at](Win::THeadlessBackend& b) { b.Push({kind, Win::NullWindow, at.X, at.Y}); });
  }
  // Input events as the display sends them, all in one step.
  void ThenEvents(std::vector<Win::TInputEvent> events) {
    Then([events](Win::THeadlessBackend& b) {
      for (const Win::TInputEvent& e : events) b.Push(e);
    });
  }
  // Keeps the open window's frame as last presented, everything before it handled and drawn.
  void ThenCapture(Win::THeadlessBackend::TFrame& frame) {
    Then([&frame](Win::THeadlessBackend& b) {
      const Win::THeadlessBackend::TFrame* last = b.LastFrame(b.TopWindow());
      ASSERT_NE(last, nullptr) << "the dialog presented no frame";
      frame = *last;
    });
  }

 private:
  Win::THeadlessBackend* FBackend = nullptr;
  TfrmEdiTexto* FForm = nullptr;
  std::vector<std::function<void(Win::THeadlessBackend&)>> FSteps;
  std::size_t FNextStep = 0;
};

}  // namespace EditaTest
