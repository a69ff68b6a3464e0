// Drawing text on a cairo context: its lines laid out in a font and drawn one below the other
// in a box, aligned by the text drawing flags, underlined and struck out as the font says.
//
// Only the lines that fit the box are laid out (or, for dtShowEnd, a bounded tail of the text),
// so the cost of drawing does not grow with the length of the text.
#pragma once

#include <string_view>
#include <vector>

#include <cairo.h>

#include "TextLayout.h"
#include "vcl/TCanvas.h"

namespace Vcl {

class TSizedFont;

class TTextPainter {
 public:
  // font: the style's font at its size, with a face; box: where the lines go (the caller clips).
  TTextPainter(cairo_t* cr, std::string_view text, const TSizedFont& font, const TFont& style, const TRect& box,
               unsigned flags);

  void Paint();

 private:
  void SelectFont();
  // The lines from the text's start, as many as show at least in part.
  void PaintFromTop(int rows);
  // The text's last lines that show whole, from the top; a text that fits shows as usual.
  void PaintTail(int rows, int wholeRows);
  void DrawLine(const TLine& line, int row);
  void Decorate(double x0, double x1, double baseline);
  double Advance(std::size_t i) const;

  cairo_t* FCr;
  std::string_view FText;
  const TSizedFont& FFont;
  const TFont& FStyle;
  TRect FBox;
  unsigned FFlags;
  TLayout FLayout;
  std::vector<cairo_glyph_t> FGlyphs;
};

}  // namespace Vcl
