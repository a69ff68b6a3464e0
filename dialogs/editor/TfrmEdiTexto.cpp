#include "TfrmEdiTexto.h"

#include <algorithm>
#include <bitset>
#include <cstdlib>
#include <string>

#include "EditaTexto.h"
#include "vcl/Accessibility.h"

namespace Cli_Lum00731 {

namespace {

// Space, ",", ".", "/", digits, unaccented letters, "_", "ç" and "Ç".
const std::bitset<256> kAccepted = [] {
  // The codes are single bytes. Backspace (8), Return (13) and Escape (27) are absent, so the
  // WM_CHAR that Windows makes for those keys adds nothing to the text.
  std::bitset<256> set;
  for (int c : {32, 44, 46, 47, 95, 199, 231}) set.set(c);
  for (int c = '0'; c <= '9'; ++c) set.set(c);
  for (int c = 'A'; c <= 'Z'; ++c) set.set(c);
  for (int c = 'a'; c <= 'z'; ++c) set.set(c);
  return set;
}();

// The longest the title line counts down before the idle timeout ends the dialog.
constexpr std::int32_t kWarningMs = 10'000;

// With speech or a screen reader on, the warning comes this long before the end (or at once for
// a shorter limit): time to hear it and to act on it.
constexpr std::int32_t kAccessibleWarningMs = 20'000;

// How long a character with no key-up shows its key pressed.
constexpr unsigned kFlashMs = 100;

// Given as bytes of code page 1252, one per character, so they do not depend on how this source is
// encoded.
constexpr char kCCedillaUpper = '\xC7';
constexpr char kCCedillaLower = '\xE7';

}  // namespace

bool IsAcceptedChar(std::uint8_t code) { return kAccepted.test(code); }

const TClassInfo& TfrmEdiTexto::StaticClass() {
  using T = TfrmEdiTexto;
  static const TClassInfo info{
      "TfrmEdiTexto",
      &TForm::StaticClass(),
      nullptr,
      {},
      {
          VCL_FIELD(T, blsBorda),     VCL_FIELD(T, BlendedShape1), VCL_FIELD(T, Bevel1),
          VCL_FIELD(T, lblTexto),     VCL_FIELD(T, blsKeyBoard),   VCL_FIELD(T, blsCabec),
          VCL_FIELD(T, lblTitulo),    VCL_FIELD(T, lblCodTela),    VCL_FIELD(T, sbt1),
          VCL_FIELD(T, sbt2),         VCL_FIELD(T, sbt3),          VCL_FIELD(T, sbt4),
          VCL_FIELD(T, sbt5),         VCL_FIELD(T, sbt6),          VCL_FIELD(T, sbt7),
          VCL_FIELD(T, sbt8),         VCL_FIELD(T, sbt9),          VCL_FIELD(T, sbt0),
          VCL_FIELD(T, sbtFiltro),    VCL_FIELD(T, spdBackSpace),  VCL_FIELD(T, sbtq),
          VCL_FIELD(T, sbtw),         VCL_FIELD(T, sbte),          VCL_FIELD(T, sbtr),
          VCL_FIELD(T, sbtt),         VCL_FIELD(T, sbty),          VCL_FIELD(T, sbtu),
          VCL_FIELD(T, sbti),         VCL_FIELD(T, sbto),          VCL_FIELD(T, sbtp),
          VCL_FIELD(T, sbt_),         VCL_FIELD(T, sbtCorrigir),   VCL_FIELD(T, sbta),
          VCL_FIELD(T, sbts),         VCL_FIELD(T, sbtd),          VCL_FIELD(T, sbtf),
          VCL_FIELD(T, sbtg),         VCL_FIELD(T, sbth),          VCL_FIELD(T, sbtj),
          VCL_FIELD(T, sbtk),         VCL_FIELD(T, sbtl),          VCL_FIELD(T, sbtCCdil),
          VCL_FIELD(T, sbtEnter),     VCL_FIELD(T, sbtz),          VCL_FIELD(T, sbtx),
          VCL_FIELD(T, sbtc),         VCL_FIELD(T, sbtv),          VCL_FIELD(T, sbtb),
          VCL_FIELD(T, sbtn),         VCL_FIELD(T, sbtm),          VCL_FIELD(T, sbtVirgula),
          VCL_FIELD(T, sbtPonto),     VCL_FIELD(T, sbtBarraD),     VCL_FIELD(T, sbtSair),
          VCL_FIELD(T, sbtShift),     VCL_FIELD(T, sbtEspaco),     VCL_FIELD(T, sbtCapsLock),
          VCL_FIELD(T, Bevel2),       VCL_FIELD(T, lblTextoOrig),
      },
      {
          VCL_METHOD(T, FormCreate),        VCL_METHOD(T, FormActivate),
          VCL_METHOD(T, FormClose),         VCL_METHOD(T, FormKeyPress),
          VCL_METHOD(T, FormKeyDown),       VCL_METHOD(T, spdShiftClick),
          VCL_METHOD(T, sbtShiftClick),     VCL_METHOD(T, sbtCapsLockClick),
          VCL_METHOD(T, sbtEnterClick),     VCL_METHOD(T, sbtSairClick),
          VCL_METHOD(T, sbtFiltroClick),    VCL_METHOD(T, sbt1Click),
          VCL_METHOD(T, sbtCCdilClick),     VCL_METHOD(T, spdBackSpaceClick),
          VCL_METHOD(T, sbtCorrigirClick),  VCL_METHOD(T, spd1Click),
          VCL_METHOD(T, spdCCdilClick),     VCL_METHOD(T, spdSairClick),
          VCL_METHOD(T, spdLimparClick),    VCL_METHOD(T, spdBackSpceClick),
          VCL_METHOD(T, spdEnterlick),      VCL_METHOD(T, FormKeyUp),
      }};
  return info;
}

// In VCL this call loads the form's components, which InicializaForm needs straight away: it
// relabels the keys through their pointers.
TfrmEdiTexto::TfrmEdiTexto(TComponent* owner) : TForm(owner) { InitInheritedComponent(); }

void TfrmEdiTexto::InicializaForm(const String& Titulo, const String& Texto, std::int32_t,
                                  std::int32_t, std::int32_t) {
  boCapsLock = false;
  boShift = false;
  // Toggling from false leaves Shift on and the keys labelled in capitals, so typing "a" then "b"
  // gives "Ab": FormKeyPress drops Shift after the first character. The three integers are not
  // used.
  spdShiftClick(sbtShift);
  TextoOrig = Texto;
  this->Titulo = Titulo;
}

void TfrmEdiTexto::PostText(const String& Text, bool SendEnter, bool AsChar) {
  // Only the handle is used from here on: a message may close or even destroy the window,
  // and later messages to a destroyed window are dropped.
  const Win::HWND handle = Handle();
  const String bytes = Text;
  const Win::UINT message = AsChar ? Win::WM_CHAR : Win::WM_KEYDOWN;
  // What is sent here did not come from the keyboard: no key is shown pressed for it.
  struct TPosting {
    TWeakRef<TfrmEdiTexto> Self;
    explicit TPosting(TfrmEdiTexto* form) : Self(form) { ++form->FPostingText; }
    ~TPosting() {
      if (TfrmEdiTexto* form = Self.Get()) --form->FPostingText;
    }
  } posting(this);
  // SendMessage returns after the handler has run, so each byte meets the case state left by the
  // one before. The unsigned cast sends "ç" as 231, not as a sign-extended value.
  for (char c : bytes.View()) Win::SendMessageA(handle, message, static_cast<std::uint8_t>(c), 0);
  if (SendEnter) Win::SendMessageA(handle, Win::WM_KEYDOWN, Win::VK_RETURN, 0);
}

// -- Window events -------------------------------------------------------------------------

void TfrmEdiTexto::FormCreate(TObject* Sender) { Trad(dynamic_cast<TComponent*>(Sender)); }

void TfrmEdiTexto::FormActivate(TObject*) {
  lblTextoOrig->SetCaption(TextoOrig);
  if (!EmptyString(Titulo)) lblTitulo->SetCaption(Titulo);
  Refresh();
}

void TfrmEdiTexto::Activate() {
  if (Accessibility().HighContrast()) ApplyHighContrast();
  TForm::Activate();
  SetCaption(lblTitulo->Caption());
  // Made for every window: three taps on the title line may turn speech on at the kiosk. The
  // opening is said before a count that starts at once replaces the title.
  if (!FAccess) FAccess = std::make_unique<TEditorAccessibility>(*this);
  FAccess->Opened();
  if (FIdleLimitMs > 0) RestartIdle();
}

// -- The idle timeout ----------------------------------------------------------------------

void TfrmEdiTexto::DefineTempoLimite(std::int32_t Ms) {
  // Zero or less means no limit. The timer is created disabled; the count starts when Activate
  // calls RestartIdle, so time spent preparing the window is not charged.
  FIdleLimitMs = std::max<std::int32_t>(Ms, 0);
  if (FIdleLimitMs > 0 && FIdleTimer == nullptr) {
    FIdleTimer = new TTimer(this);
    FIdleTimer->SetEnabled(false);
    FIdleTimer->OnTimer = [this](TObject* sender) { IdleTimer(sender); };
  }
  if (FIdleLimitMs == 0 && FIdleTimer != nullptr) FIdleTimer->SetEnabled(false);
}

Win::LRESULT TfrmEdiTexto::WndProc(Win::UINT message, Win::WPARAM wParam, Win::LPARAM lParam) {
  // A key or a press is the person still there; the pointer moving or a key let go is not.
  if (FIdleLimitMs > 0 && Showing() &&
      (message == Win::WM_KEYDOWN || message == Win::WM_CHAR || message == Win::WM_LBUTTONDOWN))
    RestartIdle();
  // The keyboard went elsewhere with the pointer: the key-ups of the keys held will not come.
  if (message == Win::WM_CANCELMODE) ShowNoPhysicalKeys();
  return FAccess ? FAccess->Dispatch(message, wParam, lParam) : TForm::WndProc(message, wParam, lParam);
}

// Needs a limit above zero: otherwise ScheduleIdle would find no time left and reach for a timer
// that may not exist.
void TfrmEdiTexto::RestartIdle() {
  FLastInputMs = Win::CurrentBackend().NowMs();
  ShowSecondsLeft(0);
  ScheduleIdle();
}

// Arms the timer for the next moment something changes: the count appearing, its next second,
// or the end.
void TfrmEdiTexto::ScheduleIdle() {
  const std::int64_t remaining = FIdleLimitMs - (Win::CurrentBackend().NowMs() - FLastInputMs);
  if (remaining <= 0) {
    FIdleTimer->SetEnabled(false);
    if (Closing()) return;
    ShowSecondsLeft(0);
    TextoRetorno = TextoOrig;
    Ending = TEnding::TimedOut;
    Close();
    return;
  }
  const std::int32_t warning = Accessibility().Requested()
                                   ? std::min(kAccessibleWarningMs, FIdleLimitMs)
                                   : std::min(kWarningMs, FIdleLimitMs / 3);
  std::int64_t next = remaining - warning;
  if (next <= 0) {
    const int seconds = static_cast<int>((remaining + 999) / 1000);
    ShowSecondsLeft(seconds);
    next = remaining - static_cast<std::int64_t>(seconds - 1) * 1000;
  }
  FIdleTimer->SetInterval(static_cast<unsigned>(next));
  FIdleTimer->SetEnabled(true);
  FIdleTimer->Restart();
}

void TfrmEdiTexto::IdleTimer(TObject*) { ScheduleIdle(); }

void TfrmEdiTexto::ShowSecondsLeft(int seconds) {
  if (seconds == FSecondsShown) return;
  // The title is saved when the count appears, not on later seconds, which would save the count's
  // text over it. Zero in FSecondsShown means the title itself is showing.
  if (FSecondsShown == 0) FTitleShown = lblTitulo->Caption();
  FSecondsShown = seconds;
  if (seconds == 0) {
    lblTitulo->SetCaption(FTitleShown);
    return;
  }
  // The catalogue's text is not a format: the count replaces its "%d", or follows it.
  std::string text = TradTexto("Sem atividade: fecha em %d s").ToStdString();
  const std::string number = std::to_string(seconds);
  if (const std::size_t at = text.find("%d"); at != std::string::npos)
    text.replace(at, 2, number);
  else
    text += " " + number;
  lblTitulo->SetCaption(String(text));
  if (FAccess) FAccess->SecondsLeft(seconds, lblTitulo->Caption());
}

void TfrmEdiTexto::FormClose(TObject*, TCloseAction&) {
  boCriado = false;
  if (FAccess) FAccess->Closed();
}

void TfrmEdiTexto::FormKeyPress(TObject*, char& Key) {
  // Comes before the filter so that a refused character also uses up the pending key-down; left
  // there, it could be paired with a later character that had none.
  ShowPhysicalChar(static_cast<std::uint8_t>(Key));
  if (!IsAcceptedChar(static_cast<std::uint8_t>(Key))) return;
  String s(&Key, 1);
  // Case comes from the two flags, not from the character received. Caps Lock and Shift cancel
  // out, and Shift lasts for one accepted character, a digit included; spdShiftClick switches it
  // off here and relabels the keys.
  if (boCapsLock && boShift) {
    s = LowerCase(s);
    spdShiftClick(sbtShift);
  } else if (boCapsLock) {
    s = UpperCase(s);
  } else if (boShift) {
    s = UpperCase(s);
    spdShiftClick(sbtShift);
  } else {
    s = LowerCase(s);
  }
  lblTexto->SetCaption(lblTexto->Caption() + s);
}

void TfrmEdiTexto::FormKeyDown(TObject*, std::uint16_t& Key, TShiftState) {
  // Shown first: Return and Escape close the window.
  ShowPhysicalKeyDown(Key);
  if (Key == Win::VK_ESCAPE) sbtSair->Click();
  if (Key == Win::VK_RETURN) sbtEnter->Click();
  if (Key == Win::VK_DELETE) lblTexto->SetCaption(String());
  if (Key == Win::VK_BACK) {
    const String text = lblTexto->Caption();
    lblTexto->SetCaption(text.IsEmpty() ? text : text.Left(text.Length() - 1));
  }
  if (Key == Win::VK_CAPITAL) sbtCapsLock->Click();
  if (Key == Win::VK_SHIFT) boShift = true;
  // The keypad's focus serves those who cannot touch the keys or see them, with speech or a
  // screen reader on; for everyone else these keys keep meaning nothing.
  if (Accessibility().Requested()) {
    if (Key == Win::VK_LEFT || Key == Win::VK_RIGHT || Key == Win::VK_UP || Key == Win::VK_DOWN)
      MoveFocus(Key);
    // Insert, or the keypad's 5 with Num Lock off, at the middle of the arrows.
    if ((Key == Win::VK_INSERT || Key == Win::VK_CLEAR) && FFocusKey != nullptr) FFocusKey->Click();
  }
}

// -- The keypad's focus --------------------------------------------------------------------

void TfrmEdiTexto::MoveFocus(std::uint16_t vk) {
  // Rows are keys whose tops are within a few pixels (Enter, two rows high, sits 2 px above its
  // first row's top); in a row, left to right.
  constexpr int kRowSlack = 8;
  std::vector<TBlendedBitBtn*> keys;
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* key = dynamic_cast<TBlendedBitBtn*>(Components(i)); key != nullptr && key->Visible())
      keys.push_back(key);
  if (keys.empty()) return;
  std::stable_sort(keys.begin(), keys.end(), [](const TBlendedBitBtn* a, const TBlendedBitBtn* b) {
    return a->Top() < b->Top();
  });
  std::vector<std::pair<int, TBlendedBitBtn*>> rows;  // row number, key
  int row = 0, rowTop = keys.front()->Top();
  for (TBlendedBitBtn* k : keys) {
    if (k->Top() - rowTop > kRowSlack) ++row, rowTop = k->Top();
    rows.emplace_back(row, k);
  }
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second->Left() < b.second->Left();
  });
  TBlendedBitBtn* next = rows.front().second;
  const auto at = std::find_if(rows.begin(), rows.end(),
                               [this](const auto& r) { return r.second == FFocusKey; });
  if (at != rows.end()) {
    const std::size_t i = static_cast<std::size_t>(at - rows.begin());
    const std::size_t n = rows.size();
    if (vk == Win::VK_RIGHT) next = rows[(i + 1) % n].second;
    if (vk == Win::VK_LEFT) next = rows[(i + n - 1) % n].second;
    if (vk == Win::VK_UP || vk == Win::VK_DOWN) {
      // The row above or below, and in it the key nearest the column; none there: stays.
      const int target = at->first + (vk == Win::VK_UP ? -1 : 1);
      const int centre = FFocusKey->Left() + FFocusKey->Width() / 2;
      next = FFocusKey;
      int best = 0;
      for (const auto& [r, k] : rows) {
        if (r != target) continue;
        const int distance = std::abs(k->Left() + k->Width() / 2 - centre);
        if (next == FFocusKey || distance < best) next = k, best = distance;
      }
    }
  }
  if (FFocusKey != nullptr) FFocusKey->SetFocused(false);
  FFocusKey = next;
  FFocusKey->SetFocused(true);
}

void TfrmEdiTexto::FormKeyUp(TObject*, std::uint16_t& Key, TShiftState) { ShowPhysicalKeyUp(Key); }

// -- Physical keys shown on the on-screen keys ---------------------------------------------

TBlendedBitBtn* TfrmEdiTexto::KeyOfCommand(std::uint16_t vk) {
  switch (vk) {
    case Win::VK_RETURN: return sbtEnter;
    case Win::VK_BACK: return spdBackSpace;
    case Win::VK_ESCAPE: return sbtSair;
    case Win::VK_DELETE: return sbtCorrigir;
    case Win::VK_CAPITAL: return sbtCapsLock;
    case Win::VK_SHIFT:
    case Win::VK_LSHIFT:
    case Win::VK_RSHIFT: return sbtShift;
    default: return nullptr;
  }
}

TBlendedBitBtn* TfrmEdiTexto::KeyOfChar(std::uint8_t code) {
  switch (code) {
    case ' ': return sbtEspaco;
    case ',': return sbtVirgula;
    case '.': return sbtPonto;
    case '/': return sbtBarraD;
    case '_': return sbt_;
    case static_cast<std::uint8_t>(kCCedillaUpper):
    case static_cast<std::uint8_t>(kCCedillaLower): return sbtCCdil;
    default: break;
  }
  const bool letter = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
  if (!letter && !(code >= '0' && code <= '9')) return nullptr;
  // Builds the component's name: setting bit 0x20 turns "Q" into "q", giving "sbtq"; a digit
  // stays, giving "sbt1".
  const char name[] = {'s', 'b', 't', static_cast<char>(letter ? (code | 0x20) : code), 0};
  return dynamic_cast<TBlendedBitBtn*>(FindComponent(name));
}

void TfrmEdiTexto::ReshowKey(TBlendedBitBtn* key) {
  if (key == nullptr) return;
  // The key stays down while any cause remains, such as another held key that lights the same one.
  // Callers change FHeldKeys or FFlashKey first, then call this.
  bool held = key == FFlashKey;
  for (const THeldKey& h : FHeldKeys) held = held || h.Key == key;
  key->SetShownDown(held);
}

void TfrmEdiTexto::ShowPhysicalKeyDown(std::uint16_t vk) {
  if (FPostingText > 0) return;
  // Its character, if it makes one, comes next; a key that types lights with the character,
  // so a key whose character no key shows lights nothing.
  FCharPendingVk = vk;
  TBlendedBitBtn* key = KeyOfCommand(vk);
  if (key == nullptr) return;
  for (const THeldKey& h : FHeldKeys)
    if (h.Vk == vk) return;  // the display's auto-repeat
  FHeldKeys.push_back({vk, key});
  ReshowKey(key);
  // Now, before the key's action: it may close the window.
  Refresh();
}

void TfrmEdiTexto::ShowPhysicalChar(std::uint8_t code) {
  if (FPostingText > 0) return;
  // Taken and cleared at once, so one key-down is paired with at most one character.
  const std::uint16_t vk = FCharPendingVk;
  FCharPendingVk = 0;
  TBlendedBitBtn* key = KeyOfChar(code);
  if (key == nullptr) return;
  if (vk != 0) {
    for (const THeldKey& h : FHeldKeys)
      if (h.Vk == vk && h.Key == key) return;  // the display's auto-repeat
    FHeldKeys.push_back({vk, key});
  } else {
    // No key-down came with it, so no key-up will: shown for a moment.
    if (FFlashTimer == nullptr) {
      FFlashTimer = new TTimer(this);
      FFlashTimer->SetEnabled(false);
      FFlashTimer->SetInterval(kFlashMs);
      FFlashTimer->OnTimer = [this](TObject* sender) { FlashTimer(sender); };
    }
    TBlendedBitBtn* previous = FFlashKey;
    // FFlashKey moves on before the previous key is redrawn, or ReshowKey would still count that
    // one as flashing.
    FFlashKey = key;
    ReshowKey(previous);
    FFlashTimer->SetEnabled(true);
    FFlashTimer->Restart();
  }
  // Painted with the character it types, at the next update.
  ReshowKey(key);
}

void TfrmEdiTexto::ShowPhysicalKeyUp(std::uint16_t vk) {
  // A key that made no character must not lend its code to a later one.
  if (FCharPendingVk == vk) FCharPendingVk = 0;
  std::vector<TBlendedBitBtn*> released;
  // The entries go before anything is redrawn, since ReshowKey looks through FHeldKeys. One code
  // may hold several keys if it typed different characters while down.
  std::erase_if(FHeldKeys, [&](const THeldKey& h) {
    if (h.Vk != vk) return false;
    released.push_back(h.Key);
    return true;
  });
  for (TBlendedBitBtn* key : released) ReshowKey(key);
}

void TfrmEdiTexto::ShowNoPhysicalKeys() {
  std::vector<TBlendedBitBtn*> shown;
  // The keys are noted before the lists are cleared, because afterwards nothing would tell which
  // ones to raise. A null flash key in the list is ignored by ReshowKey.
  for (const THeldKey& h : FHeldKeys) shown.push_back(h.Key);
  shown.push_back(FFlashKey);
  FHeldKeys.clear();
  FFlashKey = nullptr;
  FCharPendingVk = 0;
  if (FFlashTimer != nullptr) FFlashTimer->SetEnabled(false);
  for (TBlendedBitBtn* key : shown) ReshowKey(key);
}

void TfrmEdiTexto::FlashTimer(TObject*) {
  FFlashTimer->SetEnabled(false);
  TBlendedBitBtn* key = FFlashKey;
  FFlashKey = nullptr;
  ReshowKey(key);
}

// -- The high-contrast look ----------------------------------------------------------------

void TfrmEdiTexto::ApplyHighContrast() {
  SetColor(clBlack);
  blsBorda->Brush().SetColor(clBlack);
  blsBorda->Pen().SetColor(clWhite);
  blsBorda->Invalidate();
  for (TBlendedShape* panel : {BlendedShape1, blsKeyBoard, blsCabec}) {
    panel->SetStartColor(clBlack);
    panel->SetEndColor(clBlack);
  }
  for (TLabel* label : {lblTitulo, lblTextoOrig, lblCodTela}) label->Font().SetColor(clWhite);
  // The existing text is drawn greyed while disabled; it takes no input either way.
  lblTextoOrig->SetEnabled(true);
  // What is typed in yellow, to tell it from the existing text.
  lblTexto->Font().SetColor(clYellow);
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* key = dynamic_cast<TBlendedBitBtn*>(Components(i))) {
      key->Brush().SetColor(clBlack);
      key->Pen().SetStyle(TPenStyle::psSolid);
      key->Pen().SetColor(clWhite);
      key->Pen().SetWidth(2);
      key->Font().SetColor(clWhite);
      key->SetDownColor(clYellow);
      key->SetDownFontColor(clBlack);
      key->Invalidate();
    }
  Invalidate();
}

// -- Case state ----------------------------------------------------------------------------

void TfrmEdiTexto::Relabel(bool upper) {
  char name[] = "sbtA";
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    name[3] = letter;
    if (auto* key = dynamic_cast<TControl*>(FindComponent(name))) {
      const char shown = upper ? letter : static_cast<char>(letter - 'A' + 'a');
      key->SetCaption(String(&shown, 1));
    }
  }
  const char cedilla = upper ? kCCedillaUpper : kCCedillaLower;
  sbtCCdil->SetCaption(String(&cedilla, 1));
  if (FAccess) FAccess->Relabelled();
}

void TfrmEdiTexto::spdShiftClick(TObject*) {
  boShift = !boShift;
  // Unequal flags mean capitals, the same rule FormKeyPress applies, so the labels show what the
  // next letter will be.
  Relabel(boCapsLock != boShift);
}

void TfrmEdiTexto::sbtShiftClick(TObject* Sender) { spdShiftClick(Sender); }

void TfrmEdiTexto::sbtCapsLockClick(TObject*) {
  // Dropping Shift makes the case depend on Caps Lock alone: pressed while Shift is on, it gives
  // capitals rather than the small letters the pair would give.
  boShift = false;
  boCapsLock = !boCapsLock;
  Relabel(boCapsLock);
}

// -- Confirm, leave, filter ----------------------------------------------------------------

// The first close wins: a window already closing (Enter, exit, Escape, the system's close or
// the timeout came first, in an earlier message or earlier in this one) keeps its result.
void TfrmEdiTexto::sbtEnterClick(TObject*) {
  if (Closing()) return;
  TextoRetorno = TextoOrig + lblTexto->Caption();
  Ending = TEnding::Entered;
  Close();
}

void TfrmEdiTexto::sbtSairClick(TObject*) {
  if (Closing()) return;
  TextoRetorno = TextoOrig;
  Ending = TEnding::Left;
  Close();
}

// Written directly because FormKeyPress refuses "%". It replaces whatever was typed, and later
// characters follow it: "%" then "A" gives "%A".
void TfrmEdiTexto::sbtFiltroClick(TObject*) { lblTexto->SetCaption("%"); }

// -- Keys that type and erase --------------------------------------------------------------

void TfrmEdiTexto::sbt1Click(TObject* Sender) {
  const auto* key = dynamic_cast<TComponent*>(Sender);
  if (key == nullptr) return;
  const char c = static_cast<char>(key->Tag() & 0xFF);
  const String s(&c, 1);
  // The character came from the low byte of the key's Tag. With Caps Lock and Shift both on, this
  // sends a capital and FormKeyPress, which decides the final case, makes it small.
  PostText(boCapsLock || boShift ? UpperCase(s) : LowerCase(s), false, true);
}

void TfrmEdiTexto::sbtCCdilClick(TObject*) {
  // Picked by the rule that labels the key, so the letter typed is the one on its face.
  const char c = boCapsLock != boShift ? kCCedillaUpper : kCCedillaLower;
  PostText(String(&c, 1), false, true);
}

void TfrmEdiTexto::spdBackSpaceClick(TObject*) {
  const char backspace = static_cast<char>(Win::VK_BACK);
  // Sent as a key-down, since FormKeyDown does the erasing; as a character, code 8 would be
  // refused.
  PostTextAndRefresh(String(&backspace, 1));
}

void TfrmEdiTexto::sbtCorrigirClick(TObject*) {
  // "." is 46, the Delete key's code: as a key-down it empties the edit line.
  PostTextAndRefresh(".");
}

void TfrmEdiTexto::PostTextAndRefresh(const String& keys) {
  // The key-down handler may destroy the window; then there is nothing left to repaint.
  const TWeakRef<TfrmEdiTexto> self(this);
  PostText(keys, false, false);
  if (self) Refresh();
}

// These forward to the sbt handlers, so a control wired to either name acts alike.
void TfrmEdiTexto::spd1Click(TObject* Sender) { sbt1Click(Sender); }
void TfrmEdiTexto::spdCCdilClick(TObject* Sender) { sbtCCdilClick(Sender); }
void TfrmEdiTexto::spdSairClick(TObject* Sender) { sbtSairClick(Sender); }
void TfrmEdiTexto::spdLimparClick(TObject* Sender) { sbtCorrigirClick(Sender); }
void TfrmEdiTexto::spdBackSpceClick(TObject* Sender) { spdBackSpaceClick(Sender); }

void TfrmEdiTexto::spdEnterlick(TObject*) {
  if (Closing()) return;
  TextoRetorno = lblTexto->Caption();
  Ending = TEnding::Entered;
  Close();
}

}  // namespace Cli_Lum00731
