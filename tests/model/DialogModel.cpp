#include "DialogModel.h"

#include <iterator>

namespace EditaModel {
namespace {

using A = TKeyAction;

constexpr std::uint8_t kCCedillaUpper = 0xC7;
constexpr std::uint8_t kCCedillaLower = 0xE7;

constexpr TModelKey kKeys[] = {
    {"sbt1", A::Type, '1', 16, 186, 57, 46},
    {"sbt2", A::Type, '2', 76, 186, 57, 46},
    {"sbt3", A::Type, '3', 136, 186, 57, 46},
    {"sbt4", A::Type, '4', 196, 186, 57, 46},
    {"sbt5", A::Type, '5', 256, 186, 57, 46},
    {"sbt6", A::Type, '6', 316, 186, 57, 46},
    {"sbt7", A::Type, '7', 376, 186, 57, 46},
    {"sbt8", A::Type, '8', 436, 186, 57, 46},
    {"sbt9", A::Type, '9', 496, 186, 57, 46},
    {"sbt0", A::Type, '0', 556, 186, 58, 46},
    {"sbtFiltro", A::Filter, 0, 617, 186, 57, 46},
    {"spdBackSpace", A::BackSpace, 0, 677, 186, 57, 46},
    {"sbtq", A::Type, 'Q', 16, 236, 57, 46},
    {"sbtw", A::Type, 'W', 76, 236, 57, 46},
    {"sbte", A::Type, 'E', 136, 236, 57, 46},
    {"sbtr", A::Type, 'R', 196, 236, 57, 46},
    {"sbtt", A::Type, 'T', 256, 236, 57, 46},
    {"sbty", A::Type, 'Y', 316, 236, 57, 46},
    {"sbtu", A::Type, 'U', 376, 236, 57, 46},
    {"sbti", A::Type, 'I', 436, 236, 57, 46},
    {"sbto", A::Type, 'O', 496, 236, 57, 46},
    {"sbtp", A::Type, 'P', 556, 236, 57, 46},
    {"sbt_", A::Type, '_', 616, 236, 57, 46},
    {"sbtCorrigir", A::Clear, 0, 676, 236, 57, 46},
    {"sbta", A::Type, 'A', 16, 286, 57, 46},
    {"sbts", A::Type, 'S', 76, 286, 57, 46},
    {"sbtd", A::Type, 'D', 136, 286, 57, 46},
    {"sbtf", A::Type, 'F', 196, 286, 57, 46},
    {"sbtg", A::Type, 'G', 256, 286, 57, 46},
    {"sbth", A::Type, 'H', 316, 286, 57, 46},
    {"sbtj", A::Type, 'J', 376, 286, 57, 46},
    {"sbtk", A::Type, 'K', 436, 286, 57, 46},
    {"sbtl", A::Type, 'L', 496, 286, 57, 46},
    {"sbtCCdil", A::CCedilla, 0, 556, 286, 57, 46},
    {"sbtEnter", A::Confirm, 0, 616, 284, 118, 147},
    {"sbtz", A::Type, 'Z', 16, 336, 57, 46},
    {"sbtx", A::Type, 'X', 76, 336, 57, 46},
    {"sbtc", A::Type, 'C', 136, 336, 57, 46},
    {"sbtv", A::Type, 'V', 196, 336, 57, 46},
    {"sbtb", A::Type, 'B', 256, 336, 57, 46},
    {"sbtn", A::Type, 'N', 316, 336, 57, 46},
    {"sbtm", A::Type, 'M', 376, 336, 57, 46},
    {"sbtVirgula", A::Type, ',', 436, 336, 57, 46},
    {"sbtPonto", A::Type, '.', 496, 336, 57, 46},
    {"sbtBarraD", A::Type, '/', 556, 336, 57, 46},
    {"sbtSair", A::Leave, 0, 16, 385, 57, 46},
    {"sbtShift", A::Shift, 0, 76, 385, 116, 46},
    {"sbtEspaco", A::Type, ' ', 196, 385, 297, 46},
    {"sbtCapsLock", A::CapsLock, 0, 496, 385, 117, 46},
};
static_assert(std::size(kKeys) == 49);

// Case mappings touch the unaccented letters only.
std::uint8_t Upper(std::uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 'a' + 'A') : c; }
std::uint8_t Lower(std::uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<std::uint8_t>(c - 'A' + 'a') : c; }

}  // namespace

std::span<const TModelKey> ModelKeys() { return kKeys; }

const TModelKey* FindModelKey(std::string_view name) {
  for (const TModelKey& k : kKeys)
    if (k.Name == name) return &k;
  return nullptr;
}

const TModelKey* ModelKeyAt(int x, int y) {
  for (const TModelKey& k : kKeys)
    if (k.Contains(x, y)) return &k;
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
  FPressed = ModelKeyAt(x, y);
}

void TDialogModel::PointerMove(int, int) {}

void TDialogModel::PointerUp(int x, int y) {
  if (Closed()) return;
  const TModelKey* pressed = FPressed;
  FPressed = nullptr;
  // A press that slid off its key and was released elsewhere clicks nothing, not even the
  // key it ends over.
  if (pressed != nullptr && pressed->Contains(x, y)) Click(*pressed);
}

void TDialogModel::PointerCancel() { FPressed = nullptr; }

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
