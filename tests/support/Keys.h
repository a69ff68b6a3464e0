// The 49 keys of the on-screen keyboard as the window resource lays them out: each key's
// component name, what a click on it does, its captions and its place in the client area.
// tests/editor/KeyboardTest.cpp holds this table against the window loaded from the resource;
// every other test that needs to know where a key is takes it from here.
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace TestKeys {

// What a click on a key does.
enum class TAction { Type, CCedilla, BackSpace, Clear, Filter, Confirm, Leave, Shift, CapsLock };

struct TKey {
  std::string_view Name;
  TAction Action;
  std::string_view Lower;  // the caption with the letters in lower case, as the resource gives it
  std::string_view Upper;  // the caption with the letters in upper case
  int Left, Top, Width, Height;

  // Right and bottom edges are outside, as for every rectangle of the window.
  constexpr int Right() const { return Left + Width; }
  constexpr int Bottom() const { return Top + Height; }
  constexpr int CentreX() const { return Left + Width / 2; }
  constexpr int CentreY() const { return Top + Height / 2; }
  constexpr bool Contains(int x, int y) const { return x >= Left && x < Right() && y >= Top && y < Bottom(); }

  // What a click enters in that case: a typing key its caption, the space bar (which has
  // none) a space; the other keys nothing.
  constexpr std::string_view Typed(bool upper) const {
    if (Action != TAction::Type && Action != TAction::CCedilla) return {};
    const std::string_view caption = upper ? Upper : Lower;
    return caption.empty() ? std::string_view(" ") : caption;
  }
};

using A = TAction;

// Row by row, as the user sees them; captions are Windows-1252 bytes.
inline constexpr std::array<TKey, 49> kKeys{{
    {"sbt1", A::Type, "1", "1", 16, 186, 57, 46},
    {"sbt2", A::Type, "2", "2", 76, 186, 57, 46},
    {"sbt3", A::Type, "3", "3", 136, 186, 57, 46},
    {"sbt4", A::Type, "4", "4", 196, 186, 57, 46},
    {"sbt5", A::Type, "5", "5", 256, 186, 57, 46},
    {"sbt6", A::Type, "6", "6", 316, 186, 57, 46},
    {"sbt7", A::Type, "7", "7", 376, 186, 57, 46},
    {"sbt8", A::Type, "8", "8", 436, 186, 57, 46},
    {"sbt9", A::Type, "9", "9", 496, 186, 57, 46},
    {"sbt0", A::Type, "0", "0", 556, 186, 58, 46},
    {"sbtFiltro", A::Filter, "%", "%", 617, 186, 57, 46},
    {"spdBackSpace", A::BackSpace, "", "", 677, 186, 57, 46},
    {"sbtq", A::Type, "q", "Q", 16, 236, 57, 46},
    {"sbtw", A::Type, "w", "W", 76, 236, 57, 46},
    {"sbte", A::Type, "e", "E", 136, 236, 57, 46},
    {"sbtr", A::Type, "r", "R", 196, 236, 57, 46},
    {"sbtt", A::Type, "t", "T", 256, 236, 57, 46},
    {"sbty", A::Type, "y", "Y", 316, 236, 57, 46},
    {"sbtu", A::Type, "u", "U", 376, 236, 57, 46},
    {"sbti", A::Type, "i", "I", 436, 236, 57, 46},
    {"sbto", A::Type, "o", "O", 496, 236, 57, 46},
    {"sbtp", A::Type, "p", "P", 556, 236, 57, 46},
    {"sbt_", A::Type, "_", "_", 616, 236, 57, 46},
    {"sbtCorrigir", A::Clear, "", "", 676, 236, 57, 46},
    {"sbta", A::Type, "a", "A", 16, 286, 57, 46},
    {"sbts", A::Type, "s", "S", 76, 286, 57, 46},
    {"sbtd", A::Type, "d", "D", 136, 286, 57, 46},
    {"sbtf", A::Type, "f", "F", 196, 286, 57, 46},
    {"sbtg", A::Type, "g", "G", 256, 286, 57, 46},
    {"sbth", A::Type, "h", "H", 316, 286, 57, 46},
    {"sbtj", A::Type, "j", "J", 376, 286, 57, 46},
    {"sbtk", A::Type, "k", "K", 436, 286, 57, 46},
    {"sbtl", A::Type, "l", "L", 496, 286, 57, 46},
    {"sbtCCdil", A::CCedilla, "\xE7", "\xC7", 556, 286, 57, 46},
    {"sbtEnter", A::Confirm, "Enter", "Enter", 616, 284, 118, 147},
    {"sbtz", A::Type, "z", "Z", 16, 336, 57, 46},
    {"sbtx", A::Type, "x", "X", 76, 336, 57, 46},
    {"sbtc", A::Type, "c", "C", 136, 336, 57, 46},
    {"sbtv", A::Type, "v", "V", 196, 336, 57, 46},
    {"sbtb", A::Type, "b", "B", 256, 336, 57, 46},
    {"sbtn", A::Type, "n", "N", 316, 336, 57, 46},
    {"sbtm", A::Type, "m", "M", 376, 336, 57, 46},
    {"sbtVirgula", A::Type, ",", ",", 436, 336, 57, 46},
    {"sbtPonto", A::Type, ".", ".", 496, 336, 57, 46},
    {"sbtBarraD", A::Type, "/", "/", 556, 336, 57, 46},
    {"sbtSair", A::Leave, "", "", 16, 385, 57, 46},
    {"sbtShift", A::Shift, "Shift", "Shift", 76, 385, 116, 46},
    {"sbtEspaco", A::Type, "", "", 196, 385, 297, 46},
    {"sbtCapsLock", A::CapsLock, "Caps Lock", "Caps Lock", 496, 385, 117, 46},
}};

// Where the key of that name is in kKeys; kKeys.size() when there is none. An index rather
// than a pointer keeps Key() a constant expression in the sanitizer build, where g++ does not
// fold a comparison of a pointer with null.
constexpr std::size_t IndexOf(std::string_view name) {
  std::size_t i = 0;
  while (i < kKeys.size() && kKeys[i].Name != name) ++i;
  return i;
}

// The key of that name, or null.
constexpr const TKey* FindKey(std::string_view name) {
  const std::size_t i = IndexOf(name);
  return i < kKeys.size() ? &kKeys[i] : nullptr;
}

// The key of that name; there must be one (a compile-time error in a constant expression).
constexpr const TKey& Key(std::string_view name) {
  const std::size_t i = IndexOf(name);
  if (i == kKeys.size()) throw std::invalid_argument("no on-screen key of that name");
  return kKeys[i];
}

}  // namespace TestKeys
