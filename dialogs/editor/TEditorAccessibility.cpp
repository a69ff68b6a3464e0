#include "TEditorAccessibility.h"

#include <string>
#include <string_view>

#include "TfrmEdiTexto.h"
#include "vcl/TTimer.h"
#include "win/Windows.h"

namespace Cli_Lum00731 {

namespace {

using Vcl::TAnnouncementKind;

// Posted to the window after an input: the modal loop presents the frame before it delivers
// what was posted, so what the input did is said only once it is on the screen.
constexpr Win::UINT kSayPending = 0x8000 + 0x5A;

// How long a press on the title line lasts before the text so far is read.
constexpr unsigned kReadBackMs = 1000;

// One of the package's texts in the user's language, written here in UTF-8.
Vcl::String Tr(const char* utf8) { return TradTexto(Vcl::FromUtf8(utf8)); }

// One of the package's texts with its "%s" replaced by value (appended when the translation
// lost it): the catalogue's texts are not formats.
Vcl::String Phrase(const char* text, const Vcl::String& value) {
  std::string s = Tr(text).ToStdString();
  if (const std::size_t at = s.find("%s"); at != std::string::npos)
    s.replace(at, 2, value.ToStdString());
  else
    s += " " + value.ToStdString();
  return Vcl::String(s);
}

Vcl::String WithoutTrailingBlanks(const Vcl::String& s) {
  int length = s.Length();
  while (length > 0 && static_cast<unsigned char>(s.View()[static_cast<std::size_t>(length - 1)]) <= ' ') --length;
  return s.Left(length);
}

// What a typed character is called when said alone.
Vcl::String CharName(char c) {
  switch (c) {
    case ' ': return Tr("espaço");
    case ',': return Tr("vírgula");
    case '.': return Tr("ponto");
    case '/': return Tr("barra");
    case '_': return Tr("sublinhado");
    case '%': return Tr("por cento");
    default: break;
  }
  const Vcl::String s(&c, 1);
  if (UpperCase(s) == s && LowerCase(s) != s) return Phrase("%s maiúsculo", s);
  return s;
}

}  // namespace

TEditorAccessibility::TEditorAccessibility(TfrmEdiTexto& form) : FForm(form) {
  for (int i = 0; i < form.ComponentCount(); ++i)
    if (auto* key = dynamic_cast<TBlendedBitBtn*>(form.Components(i))) {
      key->SetAccessibleName(KeyName(*key));
      key->SetAccessibleRole(Vcl::TAccessibleRole::PushButton);
    }
  form.lblTitulo->SetAccessibleRole(Vcl::TAccessibleRole::Label);
  form.lblTextoOrig->SetAccessibleRole(Vcl::TAccessibleRole::Label);
  // The screen's code is not for reading.
  form.lblCodTela->SetAccessibleRole(Vcl::TAccessibleRole::None);
  form.lblTexto->SetAccessibleRole(Vcl::TAccessibleRole::EditLine);
}

Vcl::String TEditorAccessibility::KeyName(const Vcl::TControl& key) {
  const Vcl::String& name = key.Name();
  if (name == "spdBackSpace") return Tr("apagar");
  if (name == "sbtCorrigir") return Tr("limpar");
  if (name == "sbtSair") return Tr("sair");
  if (name == "sbtEspaco") return Tr("espaço");
  return Vcl::String();
}

void TEditorAccessibility::Say(const Vcl::String& text, TAnnouncementKind kind) {
  // The ending is said at once: no frame follows it.
  if (kind == TAnnouncementKind::Ended) {
    SayPending();
    Vcl::Accessibility().Announce(Vcl::ToUtf8(text), Tr("pt-br").ToStdString(), kind);
    return;
  }
  FPending.push_back({text, kind});
  if (!FPosted) FPosted = Win::PostMessageA(FForm.Handle(), kSayPending, 0, 0);
  if (!FPosted) SayPending();
}

void TEditorAccessibility::SayPending() {
  FPosted = false;
  std::vector<TPending> pending;
  pending.swap(FPending);
  const std::string voice = Tr("pt-br").ToStdString();
  for (const TPending& p : pending) Vcl::Accessibility().Announce(Vcl::ToUtf8(p.Text), voice, p.Kind);
}

void TEditorAccessibility::Opened() {
  const Vcl::String text = WithoutTrailingBlanks(FForm.lblTextoOrig->Caption());
  Say(EmptyString(text) ? FForm.lblTitulo->Caption() : FForm.lblTitulo->Caption() + ". " + text,
      TAnnouncementKind::Opened);
}

TEditorAccessibility::TState TEditorAccessibility::Capture() const {
  return {FForm.lblTexto->Caption(), FForm.boCapsLock, FForm.boShift};
}

Win::LRESULT TEditorAccessibility::Dispatch(Win::UINT message, Win::WPARAM wParam, Win::LPARAM lParam) {
  if (message == kSayPending) {
    SayPending();
    return 0;
  }
  if (FDepth > 0) return FForm.TForm::WndProc(message, wParam, lParam);  // inside an outer input
  const TState before = Capture();
  // Input gives the idle timeout its full time back: a count that comes next starts afresh.
  if (message == Win::WM_KEYDOWN || message == Win::WM_CHAR || message == Win::WM_LBUTTONDOWN) FWarned = false;
  if (message == Win::WM_LBUTTONDOWN) {
    const Vcl::TPoint p = Win::PointFromParam(lParam);
    Vcl::TControl* held = FForm.ControlAtPos(p);
    FHeld = Vcl::TWeakRef<Vcl::TControl>(held);
    if (FForm.lblTitulo->BoundsRect().Contains(p)) {
      if (FHoldTimer == nullptr) {
        FHoldTimer = new Vcl::TTimer(&FForm);
        FHoldTimer->SetInterval(kReadBackMs);
        FHoldTimer->OnTimer = [this](Vcl::TObject*) { HoldTimer(); };
      }
      FHoldTimer->SetEnabled(true);
      FHoldTimer->Restart();
    }
  }
  if (FHoldTimer != nullptr && (message == Win::WM_LBUTTONUP || message == Win::WM_CANCELMODE))
    FHoldTimer->SetEnabled(false);
  // The window may be destroyed by what the message does, and this with it.
  const Vcl::TWeakRef<TfrmEdiTexto> alive(&FForm);
  ++FDepth;
  const Win::LRESULT result = FForm.TForm::WndProc(message, wParam, lParam);
  if (!alive) return result;
  --FDepth;
  After(message, wParam, lParam, before);
  return result;
}

void TEditorAccessibility::After(Win::UINT message, Win::WPARAM wParam, Win::LPARAM lParam, const TState& before) {
  switch (message) {
    case Win::WM_LBUTTONUP: {
      Vcl::TControl* key = FHeld.Get();
      FHeld = {};
      if (key == nullptr) return;
      const Vcl::TPoint p = Win::PointFromParam(lParam);
      if (key->BoundsRect().Contains(p) && dynamic_cast<TBlendedBitBtn*>(key) != nullptr) SayKey(*key, before);
      return;
    }
    case Win::WM_CANCELMODE:
      FHeld = {};
      return;
    case Win::WM_CHAR:
      SayTyped(before);
      return;
    case Win::WM_KEYDOWN:
      if (wParam == Win::VK_BACK) SayKey(*FForm.spdBackSpace, before);
      if (wParam == Win::VK_DELETE) SayKey(*FForm.sbtCorrigir, before);
      if (wParam == Win::VK_CAPITAL) SayKey(*FForm.sbtCapsLock, before);
      return;
    default:
      return;
  }
}

void TEditorAccessibility::SayKey(const Vcl::TControl& key, const TState& before) {
  const Vcl::String& name = key.Name();
  if (name == "sbtEnter" || name == "sbtSair") return;  // the ending says it
  if (name == "spdBackSpace") return Say(Tr("apagar"), TAnnouncementKind::Key);
  if (name == "sbtCorrigir") return Say(Tr("limpar"), TAnnouncementKind::Key);
  if (name == "sbtFiltro") return Say(CharName('%'), TAnnouncementKind::Key);
  if (name == "sbtCapsLock")
    return Say(Tr(FForm.boCapsLock ? "Caps Lock ligado" : "Caps Lock desligado"), TAnnouncementKind::Key);
  if (name == "sbtShift")
    return Say(Tr(FForm.boShift ? "Shift" : "Shift desligado"), TAnnouncementKind::Key);
  SayTyped(before);
}

void TEditorAccessibility::SayTyped(const TState& before) {
  const Vcl::String text = FForm.lblTexto->Caption();
  if (text.Length() == before.Text.Length() + 1 && text.Left(before.Text.Length()) == before.Text)
    Say(CharName(text.View().back()), TAnnouncementKind::Key);
}

void TEditorAccessibility::HoldTimer() {
  FHoldTimer->SetEnabled(false);
  const Vcl::String text = FForm.lblTexto->Caption();
  Say(text.IsEmpty() ? Tr("texto vazio") : Phrase("texto: %s", text), TAnnouncementKind::ReadBack);
}

void TEditorAccessibility::SecondsLeft(int seconds, const Vcl::String& shown) {
  Say(FWarned ? Vcl::String(std::to_string(seconds)) : shown, TAnnouncementKind::Warning);
  FWarned = true;
}

void TEditorAccessibility::Closed() {
  const Vcl::String result = FForm.TextoRetorno;
  const Vcl::String said = EmptyString(result) ? Tr("texto vazio") : result;
  switch (FForm.Ending) {
    case TEnding::Entered: Say(Phrase("Enter: %s", said), TAnnouncementKind::Ended); break;
    case TEnding::Left: Say(Phrase("sair: %s", said), TAnnouncementKind::Ended); break;
    case TEnding::TimedOut: Say(Phrase("tempo esgotado: %s", said), TAnnouncementKind::Ended); break;
    default: break;
  }
}

}  // namespace Cli_Lum00731
