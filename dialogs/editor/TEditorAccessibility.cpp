#include "TEditorAccessibility.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "TfrmEdiTexto.h"
#include "vcl/TTimer.h"
#include "win/Backend.h"
#include "win/Windows.h"

namespace Cli_Lum00731 {

namespace {

using Vcl::TAnnouncementKind;

// Posted to the window after an input: the modal loop presents the frame before it delivers
// what was posted, so what the input did is said only once it is on the screen.
constexpr Win::UINT kSayPending = 0x8000 + 0x5A;

// How long a press on the title line lasts before the dialog is reviewed; twice as long, the
// typed text is spelt.
constexpr unsigned kReviewMs = 1000;

// What keypad + and - change the volume by, on espeak-ng's scale of 0 to 200.
constexpr int kVolumeStep = 20;

// Three taps on the title line within this long turn speech on or off.
constexpr std::int64_t kTapsMs = 1500;

// One of the package's texts in the user's language, written here in UTF-8.
Vcl::String Tr(const char* utf8) { return TradTexto(Vcl::FromUtf8(utf8)); }

// One of the package's texts with its "%s" replaced by value (appended when the translation
// lost it): the catalogue's texts are not formats.
Vcl::String Phrase(const char* text, const Vcl::String& value) {
  std::string s = Tr(text).ToStdString();
  // Only the first "%s" is replaced: with "A", "%s maiúsculo" becomes "A maiúsculo", while a
  // translation reading just "maiúsculo" gives "maiúsculo A".
  if (const std::size_t at = s.find("%s"); at != std::string::npos)
    s.replace(at, 2, value.ToStdString());
  else
    s += " " + value.ToStdString();
  return Vcl::String(s);
}

Vcl::String WithoutTrailingBlanks(const Vcl::String& s) {
  // Control characters count as blanks too. The unsigned cast keeps bytes above 127, such as
  // accented letters, from comparing as negative and being cut off.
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
    case '\t': return Tr("tabulação");
    case '*': return Tr("asterisco");
    case '+': return Tr("mais");
    case '-': return Tr("menos");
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
  form.lblTexto->SetAccessibleLabel(form.lblTitulo);
  form.sbtShift->SetAccessibleRole(Vcl::TAccessibleRole::ToggleButton);
  form.sbtCapsLock->SetAccessibleRole(Vcl::TAccessibleRole::ToggleButton);
  Relabelled();
}

void TEditorAccessibility::Relabelled() {
  FForm.sbtShift->SetAccessibleChecked(FForm.boShift);
  FForm.sbtCapsLock->SetAccessibleChecked(FForm.boCapsLock);
  // The descriptions are for the modules alone: with none asked for, a change of case costs
  // the key that made it nothing more.
  if (!Vcl::Accessibility().Requested()) return;
  for (int i = 0; i < FForm.ComponentCount(); ++i)
    if (auto* key = dynamic_cast<TBlendedBitBtn*>(FForm.Components(i)))
      key->SetAccessibleDescription(Described(*key));
}

Vcl::String TEditorAccessibility::KeyName(const Vcl::TControl& key) {
  const Vcl::String& name = key.Name();
  if (name == "spdBackSpace") return Tr("apagar");
  if (name == "sbtCorrigir") return Tr("limpar");
  if (name == "sbtSair") return Tr("sair");
  if (name == "sbtEspaco") return Tr("espaço");
  return Vcl::String();
}

bool TEditorAccessibility::Speaking() { return Vcl::Accessibility().SpeechRequested(); }

void TEditorAccessibility::Say(const Vcl::String& text, TAnnouncementKind kind) {
  // Nothing asked for: nothing said, nothing posted, the window as it always was.
  if (!Vcl::Accessibility().Requested()) return;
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
  // The flag is cleared and the queue taken over before speaking, so a phrase added meanwhile
  // lands in a new queue with its own posted message.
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
  if (Speaking() && !FHinted) {
    FHinted = true;
    Say(Tr("Toque numa tecla para ouvi-la e levante o dedo para digitá-la."),
        TAnnouncementKind::Hint);
  }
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
  // Input gives the idle timeout its full time back: a count that comes next starts afresh.
  if (message == Win::WM_KEYDOWN || message == Win::WM_CHAR || message == Win::WM_LBUTTONDOWN) FWarned = false;
  if (FHoldTimer != nullptr && (message == Win::WM_LBUTTONUP || message == Win::WM_CANCELMODE))
    FHoldTimer->SetEnabled(false);
  // Nothing asked for: nothing would be said, so only a press is looked at (three taps on the
  // title line may turn speech on); every other message, each key and paint, goes straight on.
  if (message != Win::WM_LBUTTONDOWN && !Vcl::Accessibility().Requested()) {
    if (message == Win::WM_LBUTTONUP || message == Win::WM_CANCELMODE) FHeld = {};
    return FForm.TForm::WndProc(message, wParam, lParam);
  }
  const TState before = Capture();
  bool onTitle = false;
  if (message == Win::WM_LBUTTONDOWN) {
    const Vcl::TPoint p = Win::PointFromParam(lParam);
    Vcl::TControl* held = FForm.ControlAtPos(p);
    FHeld = Vcl::TWeakRef<Vcl::TControl>(held);
    onTitle = FForm.lblTitulo->BoundsRect().Contains(p);
    if (onTitle) {
      TitleTapped();
      if (FHoldTimer == nullptr) {
        FHoldTimer = new Vcl::TTimer(&FForm);
        FHoldTimer->SetInterval(kReviewMs);
        FHoldTimer->OnTimer = [this](Vcl::TObject*) { HoldTimer(); };
      }
      FHoldStage = 0;
      FHoldTimer->SetEnabled(true);
      FHoldTimer->Restart();
    }
  }
  if (!onTitle && Speaking() && Explore(message, lParam)) return 0;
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
      // Tab is said at its key-down: not every keyboard sends its character; nor is the keypad's
      // + or - after its key changed the volume.
      if (wParam == '\t') return;
      if (std::exchange(FVolumeKeyDown, false) && (wParam == '+' || wParam == '-')) return;
      if (!IsAcceptedChar(static_cast<std::uint8_t>(wParam)) &&
          FForm.lblTexto->Caption() == before.Text) {
        const char c = static_cast<char>(wParam);
        Say(Phrase("não aceito: %s", CharName(c)), TAnnouncementKind::Key);
        return;
      }
      SayTyped(before);
      return;
    case Win::WM_KEYDOWN:
      if (wParam == Win::VK_BACK) SayKey(*FForm.spdBackSpace, before);
      if (wParam == Win::VK_DELETE) SayKey(*FForm.sbtCorrigir, before);
      if (wParam == Win::VK_CAPITAL) SayKey(*FForm.sbtCapsLock, before);
      if (wParam == Win::VK_HOME || wParam == Win::VK_F1) Review();
      if (wParam == Win::VK_LEFT || wParam == Win::VK_RIGHT || wParam == Win::VK_UP ||
          wParam == Win::VK_DOWN)
        if (TBlendedBitBtn* key = FForm.FocusedKey()) Say(Described(*key), TAnnouncementKind::Key);
      if (wParam == Win::VK_INSERT || wParam == Win::VK_CLEAR)
        if (TBlendedBitBtn* key = FForm.FocusedKey()) SayKey(*key, before);
      if (wParam == Win::VK_END) Spell();
      if ((wParam == Win::VK_ADD || wParam == Win::VK_SUBTRACT) && Speaking())
        ChangeVolume(wParam == Win::VK_ADD);
      if (wParam == Win::VK_TAB)
        Say(Phrase("não aceito: %s", CharName('\t')), TAnnouncementKind::Key);
      return;
    default:
      return;
  }
}

void TEditorAccessibility::SayKey(const Vcl::TControl& key, const TState& before) {
  const Vcl::String& name = key.Name();
  if (name == "sbtEnter" || name == "sbtSair") return;  // the ending says it
  if (name == "spdBackSpace") {
    const Vcl::String now = FForm.lblTexto->Caption();
    if (before.Text.IsEmpty())
      return Say(Phrase("apagar: %s", Tr("texto vazio")), TAnnouncementKind::Key);
    if (now.Length() + 1 == before.Text.Length())
      return Say(Phrase("apagar %s", CharName(before.Text.View().back())), TAnnouncementKind::Key);
    return Say(Tr("apagar"), TAnnouncementKind::Key);
  }
  if (name == "sbtCorrigir") {
    if (before.Text.IsEmpty())
      return Say(Phrase("limpar: %s", Tr("texto vazio")), TAnnouncementKind::Key);
    return Say(Tr("limpar"), TAnnouncementKind::Key);
  }
  if (name == "sbtFiltro") return Say(CharName('%'), TAnnouncementKind::Key);
  if (name == "sbtCapsLock")
    return Say(Tr(FForm.boCapsLock ? "Caps Lock ligado" : "Caps Lock desligado"), TAnnouncementKind::Key);
  if (name == "sbtShift")
    return Say(Tr(FForm.boShift ? "Shift" : "Shift desligado"), TAnnouncementKind::Key);
  SayTyped(before);
}

void TEditorAccessibility::SayTyped(const TState& before) {
  const Vcl::String text = FForm.lblTexto->Caption();
  // Going from "AB" to "ABC" says "C"; a refused character leaves the text as it was and nothing
  // is said.
  if (text.Length() == before.Text.Length() + 1 && text.Left(before.Text.Length()) == before.Text)
    Say(CharName(text.View().back()), TAnnouncementKind::Key);
}

void TEditorAccessibility::HoldTimer() {
  // Held on: the review first, the spelling a step later.
  if (++FHoldStage == 1) return Review();
  FHoldTimer->SetEnabled(false);
  Spell();
}

void TEditorAccessibility::Review() {
  const Vcl::String orig = WithoutTrailingBlanks(FForm.lblTextoOrig->Caption());
  const Vcl::String text = FForm.lblTexto->Caption();
  Vcl::String said = FForm.lblTitulo->Caption() + ". ";
  if (!EmptyString(orig)) said = said + Phrase("texto existente: %s", orig) + ". ";
  said = said + (text.IsEmpty() ? Tr("texto vazio") : Phrase("texto: %s", text));
  Say(said, TAnnouncementKind::ReadBack);
}

void TEditorAccessibility::Spell() {
  const Vcl::String text = FForm.lblTexto->Caption();
  if (text.IsEmpty()) return Say(Tr("texto vazio"), TAnnouncementKind::ReadBack);
  std::string said;
  for (const char c : text.View()) {
    if (!said.empty()) said += ", ";
    said += CharName(c).ToStdString();
  }
  Say(Vcl::String(said), TAnnouncementKind::ReadBack);
}

void TEditorAccessibility::ChangeVolume(bool louder) {
  FVolumeKeyDown = true;
  Vcl::TSpeechParameters p = Vcl::Accessibility().SpeechParameters();
  const int now = p.Volume > 0 ? p.Volume : 100;
  p.Volume = std::clamp(now + (louder ? kVolumeStep : -kVolumeStep), kVolumeStep, 200);
  Vcl::Accessibility().SetSpeechParameters(p);
  Say(Phrase("volume %s", Vcl::String(std::to_string(p.Volume))), TAnnouncementKind::Key);
}

void TEditorAccessibility::TitleTapped() {
  const std::int64_t now = Win::CurrentBackend().NowMs();
  FTaps.push_back(now);
  if (FTaps.size() > 3) FTaps.erase(FTaps.begin());
  if (FTaps.size() < 3 || now - FTaps.front() > kTapsMs) return;
  FTaps.clear();
  const std::string voice = Tr("pt-br").ToStdString();
  if (Speaking()) {
    // Said while still on, then off.
    SayPending();
    Vcl::Accessibility().Announce(Vcl::ToUtf8(Tr("fala desligada")), voice, TAnnouncementKind::Key);
    Vcl::Accessibility().SetSpeechOn(false);
    return;
  }
  Vcl::Accessibility().SetSpeechOn(true);
  Relabelled();
  Say(Tr("fala ligada"), TAnnouncementKind::Opened);
  if (!FHinted) {
    FHinted = true;
    Say(Tr("Toque numa tecla para ouvi-la e levante o dedo para digitá-la."),
        TAnnouncementKind::Hint);
  }
}

Vcl::String TEditorAccessibility::Described(const TBlendedBitBtn& key) const {
  const Vcl::String& name = key.Name();
  if (name == "sbtSair") return Tr("sair: fecha sem o texto digitado");
  if (name == "sbtCorrigir") return Tr("limpar: apaga todo o texto digitado");
  if (name == "sbtFiltro") return Tr("por cento: substitui todo o texto digitado");
  if (name == "sbtEnter") return Tr("Enter: confirma o texto");
  if (name == "spdBackSpace") return Tr("apagar");
  if (name == "sbtEspaco") return Tr("espaço");
  if (name == "sbtShift") return Tr("Shift");
  if (name == "sbtCapsLock") return Tr("Caps Lock");
  const Vcl::String caption = key.Caption();
  return caption.Length() == 1 ? CharName(caption.View()[0]) : caption;
}

void TEditorAccessibility::Touched(TBlendedBitBtn* key) {
  if (key == FTouched.Get()) return;
  if (TBlendedBitBtn* old = FTouched.Get()) old->SetShownDown(false);
  FTouched = Vcl::TWeakRef<TBlendedBitBtn>(key);
  if (key == nullptr) return;
  key->SetShownDown(true);
  Say(Described(*key), TAnnouncementKind::Key);
}

bool TEditorAccessibility::Explore(Win::UINT message, Win::LPARAM lParam) {
  const auto keyAt = [this](Win::LPARAM at) {
    return dynamic_cast<TBlendedBitBtn*>(FForm.ControlAtPos(Win::PointFromParam(at)));
  };
  switch (message) {
    case Win::WM_LBUTTONDOWN:
      FExploring = true;
      Touched(keyAt(lParam));
      return true;
    case Win::WM_MOUSEMOVE:
      if (!FExploring) return false;
      Touched(keyAt(lParam));
      return true;
    case Win::WM_LBUTTONUP: {
      if (!FExploring) return false;
      FExploring = false;
      FHeld = {};
      TBlendedBitBtn* key = keyAt(lParam);
      Touched(nullptr);
      if (key == nullptr) {
        Say(Tr("nada digitado"), TAnnouncementKind::Key);
        return true;
      }
      // Typed as a click of the key: the window's own rules, and what it did said after.
      const TState before = Capture();
      const Vcl::TWeakRef<TfrmEdiTexto> alive(&FForm);
      const Vcl::TWeakRef<TBlendedBitBtn> pressed(key);
      ++FDepth;
      key->Click();
      if (!alive) return true;
      --FDepth;
      if (TBlendedBitBtn* k = pressed.Get()) SayKey(*k, before);
      return true;
    }
    case Win::WM_CANCELMODE:
      FExploring = false;
      Touched(nullptr);
      return false;
    default: return false;
  }
}

void TEditorAccessibility::SecondsLeft(int seconds, const Vcl::String& shown) {
  // The first warning of a count says the whole line, later ones just the number, such as "9".
  // Dispatch clears FWarned on input, so the next count starts with the full line again.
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
    case TEnding::Closed: Say(Tr("janela fechada"), TAnnouncementKind::Ended); break;
    default: break;
  }
}

}  // namespace Cli_Lum00731
