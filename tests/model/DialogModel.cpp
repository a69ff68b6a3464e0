#include "DialogModel.h"

#include <iterator>

namespace EditaModel {
namespace {

using A = TKeyAction;

constexpr std::uint8_t kCCedillaUpper = 0xC7;
constexpr std::uint8_t kCCedillaLower = 0xE7;

// The model's own account of each key; where it sits is where the key table has it.
constexpr TModelKey Placed(std::string_view name, TKeyAction action, std::uint8_t code, int repeatDelayMs = 0,
                           int repeatIntervalMs = 0) {
  return {name, action, code, &TestKeys::Key(name), repeatDelayMs, repeatIntervalMs};
}

constexpr TModelKey kKeys[] = {
    Placed("sbt1", A::Type, '1'),
    Placed("sbt2", A::Type, '2'),
    Placed("sbt3", A::Type, '3'),
    Placed("sbt4", A::Type, '4'),
    Placed("sbt5", A::Type, '5'),
    Placed("sbt6", A::Type, '6'),
    Placed("sbt7", A::Type, '7'),
    Placed("sbt8", A::Type, '8'),
    Placed("sbt9", A::Type, '9'),
    Placed("sbt0", A::Type, '0'),
    Placed("sbtFiltro", A::Filter, 0),
    Placed("spdBackSpace", A::BackSpace, 0, 500, 60),
    Placed("sbtq", A::Type, 'Q'),
    Placed("sbtw", A::Type, 'W'),
    Placed("sbte", A::Type, 'E'),
    Placed("sbtr", A::Type, 'R'),
    Placed("sbtt", A::Type, 'T'),
    Placed("sbty", A::Type, 'Y'),
    Placed("sbtu", A::Type, 'U'),
    Placed("sbti", A::Type, 'I'),
    Placed("sbto", A::Type, 'O'),
    Placed("sbtp", A::Type, 'P'),
    Placed("sbt_", A::Type, '_'),
    Placed("sbtCorrigir", A::Clear, 0),
    Placed("sbta", A::Type, 'A'),
    Placed("sbts", A::Type, 'S'),
    Placed("sbtd", A::Type, 'D'),
    Placed("sbtf", A::Type, 'F'),
    Placed("sbtg", A::Type, 'G'),
    Placed("sbth", A::Type, 'H'),
    Placed("sbtj", A::Type, 'J'),
    Placed("sbtk", A::Type, 'K'),
    Placed("sbtl", A::Type, 'L'),
    Placed("sbtCCdil", A::CCedilla, 0),
    Placed("sbtEnter", A::Confirm, 0),
    Placed("sbtz", A::Type, 'Z'),
    Placed("sbtx", A::Type, 'X'),
    Placed("sbtc", A::Type, 'C'),
    Placed("sbtv", A::Type, 'V'),
    Placed("sbtb", A::Type, 'B'),
    Placed("sbtn", A::Type, 'N'),
    Placed("sbtm", A::Type, 'M'),
    Placed("sbtVirgula", A::Type, ','),
    Placed("sbtPonto", A::Type, '.'),
    Placed("sbtBarraD", A::Type, '/'),
    Placed("sbtSair", A::Leave, 0),
    Placed("sbtShift", A::Shift, 0),
    Placed("sbtEspaco", A::Type, ' '),
    Placed("sbtCapsLock", A::CapsLock, 0),
};
static_assert(std::size(kKeys) == TestKeys::kKeys.size());

// Case mappings touch the unaccented letters only.
std::uint8_t Upper(std::uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 'a' + 'A') : c; }
std::uint8_t Lower(std::uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<std::uint8_t>(c - 'A' + 'a') : c; }

}  // namespace

const TModelKey* ModelKeyAt(int x, int y) {
  for (const TModelKey& k : kKeys)
    if (k.Place->Contains(x, y)) return &k;
  return nullptr;
}

bool TDialogModel::Accepted(std::uint8_t code) {
  return code == ' ' || code == ',' || code == '.' || code == '/' || code == '_' ||
         (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') ||
         code == kCCedillaUpper || code == kCCedillaLower;
}

TDialogModel::TDialogModel(std::string existing) : FExisting(std::move(existing)) {
  // Preparing the dialog clears the case state and then toggles the shift once.
  ToggleShift();
}

std::string TDialogModel::LetterCaption(char letter) const {
  const auto c = static_cast<std::uint8_t>(letter);
  return std::string(1, static_cast<char>(FCaptionsUpper ? Upper(c) : Lower(c)));
}

std::string TDialogModel::CCedillaCaption() const {
  return std::string(1, static_cast<char>(FCaptionsUpper ? kCCedillaUpper : kCCedillaLower));
}

// -- Input -----------------------------------------------------------------------------------

void TDialogModel::PointerDown(int x, int y) {
  if (Closed()) return;
  // A second touch ends the first press without a click.
  FPressed = ModelKeyAt(x, y);
  FRepeated = false;
  FRepeating = FPressed != nullptr && FPressed->RepeatDelayMs > 0 && FPressed->RepeatIntervalMs > 0;
  if (FRepeating) FNextRepeatMs = FPressed->RepeatDelayMs;
}

void TDialogModel::PointerMove(int x, int y) {
  // Off the key, the repeat ends for this press; coming back does not start it again.
  if (FPressed != nullptr && !FPressed->Place->Contains(x, y)) FRepeating = false;
}

void TDialogModel::PointerUp(int x, int y) {
  if (Closed()) return;
  const TModelKey* pressed = FPressed;
  FPressed = nullptr;
  FRepeating = false;
  // A press that slid off its key and was released elsewhere clicks nothing, not even the
  // key it ends over; nor does the release of a key that has repeated.
  if (pressed != nullptr && pressed->Place->Contains(x, y) && !FRepeated) Click(*pressed);
}

void TDialogModel::PointerCancel() {
  FPressed = nullptr;
  FRepeating = false;
}

void TDialogModel::Wait(int ms, bool inputBehind) {
  // A click due at the very end of the wait comes before what the person does next; input
  // queued right behind the wait is there at that moment and comes first (a timer fires only
  // when nothing is waiting), the click then after it if the key still repeats (Wait(0)).
  while (FRepeating && !Closed() && (ms > FNextRepeatMs || (ms == FNextRepeatMs && !inputBehind))) {
    ms -= FNextRepeatMs;
    FNextRepeatMs = FPressed->RepeatIntervalMs;
    FRepeated = true;
    ++FRepeats;
    Click(*FPressed);
  }
  if (FRepeating) FNextRepeatMs -= ms;
}

void TDialogModel::KeyDown(std::uint16_t vk) {
  if (Closed()) return;
  // Six separate tests, in this order; a code matches at most one of them.
  if (vk == 27) Leave();
  if (vk == 13) Confirm();
  if (vk == 46) FEditLine.clear();
  if (vk == 8 && !FEditLine.empty()) FEditLine.pop_back();
  if (vk == 20) ToggleCapsLock();
  if (vk == 16) FShift = true;  // the captions stay as they are
}

void TDialogModel::KeyUp(std::uint16_t) {}

void TDialogModel::Char(std::uint8_t code) {
  if (Closed()) return;
  KeyPress(code);
}

void TDialogModel::CloseRequest() {
  if (Closed()) return;
  // Closed by the window system: the result keeps its initial value.
  FEnding = TEnding::CloseRequested;
}

// -- Rules -----------------------------------------------------------------------------------

void TDialogModel::Click(const TModelKey& key) {
  switch (key.Action) {
    case A::Type:
      // The key picks a case from the flags; the key-press rule then decides again.
      KeyPress(FCapsLock || FShift ? Upper(key.Code) : Lower(key.Code));
      break;
    case A::CCedilla: KeyPress(FCapsLock != FShift ? kCCedillaUpper : kCCedillaLower); break;
    case A::BackSpace: KeyDown(8); break;
    case A::Clear: KeyDown(46); break;
    case A::Filter: FEditLine.assign(1, '%'); break;
    case A::Confirm: Confirm(); break;
    case A::Leave: Leave(); break;
    case A::Shift: ToggleShift(); break;
    case A::CapsLock: ToggleCapsLock(); break;
  }
}

void TDialogModel::KeyPress(std::uint8_t code) {
  if (!Accepted(code)) return;
  std::uint8_t shown;
  if (FCapsLock && FShift) {
    shown = Lower(code);
    ToggleShift();
  } else if (FCapsLock) {
    shown = Upper(code);
  } else if (FShift) {
    shown = Upper(code);
    ToggleShift();
  } else {
    shown = Lower(code);
  }
  FEditLine += static_cast<char>(shown);
}

void TDialogModel::ToggleShift() {
  FShift = !FShift;
  FCaptionsUpper = FCapsLock != FShift;
}

void TDialogModel::ToggleCapsLock() {
  FShift = false;
  FCapsLock = !FCapsLock;
  FCaptionsUpper = FCapsLock;
}

void TDialogModel::Confirm() {
  FResult = FExisting + FEditLine;
  FEnding = TEnding::Confirmed;
}

void TDialogModel::Leave() {
  FResult = FExisting;
  FEnding = TEnding::Left;
}

}  // namespace EditaModel
