// Typefaces for text on a canvas: found through fontconfig, opened with FreeType, drawn by cairo.
// Faces are found once per family and style and kept for the process, so every later dialog
// reuses them; each face is measured once per size.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

typedef struct _cairo_font_face cairo_font_face_t;

namespace Vcl {

class TFont;

// One face, as drawn for a family and style: the cairo face, the glyph of each of the 256
// Windows-1252 bytes and the face's metrics in fractions of its em.
class TFontFace {
 public:
  // The face for the family and style. A family the machine lacks falls back to the face
  // fontconfig prefers in its place, reported once per family on standard error. Null when no
  // usable font exists at all: text in it is then measured as blank and not drawn.
  static const TFontFace* Find(std::string_view family, bool bold, bool italic);

  TFontFace(const TFontFace&) = delete;
  TFontFace& operator=(const TFontFace&) = delete;

  // The face's own family name ("Liberation Sans" where "Arial" was asked for).
  const std::string& Family() const { return FFamily; }
  cairo_font_face_t* Handle() const { return FHandle; }
  // Control bytes and the five bytes the code page leaves undefined get the replacement glyph
  // (U+FFFD, or the face's box for characters it lacks), so they stay visible.
  unsigned long Glyph(std::uint8_t byte) const { return FGlyphs[byte]; }
  double Advance(std::uint8_t byte) const { return FAdvances[byte]; }
  // The line cell above and below the baseline, as the classic platform measures it.
  double Ascent() const { return FAscent; }
  double Descent() const { return FDescent; }
  // Offsets from the baseline, positive downwards.
  double UnderlinePosition() const { return FUnderlinePosition; }
  double StrikeoutPosition() const { return FStrikeoutPosition; }
  double LineThickness() const { return FLineThickness; }

 private:
  friend class TFontLibrary;
  TFontFace() = default;

  std::string FFamily;
  cairo_font_face_t* FHandle = nullptr;
  std::array<unsigned long, 256> FGlyphs{};
  std::array<double, 256> FAdvances{};
  double FAscent = 0.8;
  double FDescent = 0.2;
  double FUnderlinePosition = 0.1;
  double FStrikeoutPosition = -0.3;
  double FLineThickness = 0.07;
};

// A font at one size, as text is laid out in it: the line cell and the advance of every byte,
// in whole logical pixels.
class TSizedFont {
 public:
  // The font's face at its height; made on first use, then kept.
  static const TSizedFont& Of(const TFont& font);

  TSizedFont(const TSizedFont&) = delete;
  TSizedFont& operator=(const TSizedFont&) = delete;

  // Null when there is no font to draw with.
  const TFontFace* Face() const { return FFace; }
  double EmSize() const { return FEmSize; }
  int Ascent() const { return FAscent; }
  int Descent() const { return FDescent; }
  int Height() const { return FAscent + FDescent; }
  double Advance(std::uint8_t byte) const { return FAdvances[byte]; }
  const std::array<double, 256>& Advances() const { return FAdvances; }
  // The narrowest advance, never below a small fraction of the em: it bounds how many bytes
  // a line of a given width can hold.
  double MinAdvance() const { return FMinAdvance; }

 private:
  friend class TFontLibrary;
  TSizedFont() = default;

  const TFontFace* FFace = nullptr;
  double FEmSize = 0;
  int FAscent = 0;
  int FDescent = 0;
  std::array<double, 256> FAdvances{};
  double FMinAdvance = 1;
};

}  // namespace Vcl
