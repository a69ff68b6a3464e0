// The canvas controls paint on: shapes, pictures and text on a cairo context (see TCanvas).
#pragma once

#include "vcl/GraphicsObjects.h"
#include "win/WinTypes.h"

typedef struct _cairo cairo_t;

namespace Vcl {

using Win::TPoint;
using Win::TRect;

class TBitmap;

// Text drawing flags.
enum TTextFlag : unsigned {
  dtLeft = 0,
  dtCenter = 1,
  dtRight = 2,
  dtWordBreak = 0x10,
  dtSingleLine = 0x20,
  dtNoClip = 0x100,
  dtShowEnd = 0x10000,  // when the text overflows, show its last lines instead of its first
};

// Drawing on a form's surface, in logical (96-dpi) pixels; the scale is applied underneath.
class TCanvas {
 public:
  explicit TCanvas(cairo_t* cr);
  cairo_t* Handle() const { return FCr; }

  TFont& Font() { return FFont; }
  TPen& Pen() { return FPen; }
  TBrush& Brush() { return FBrush; }

  void FillRect(const TRect& r);
  // Outline with the pen (inside the rectangle), fill with the brush.
  void Rectangle(const TRect& r);
  void RoundRect(const TRect& r, int ellipseWidth, int ellipseHeight);
  void Draw(int x, int y, const TBitmap& bitmap);
  void Line(int x1, int y1, int x2, int y2, TColor color);  // one pixel wide
  void Ellipse(const TRect& r);
  // The shape of RoundRect (a plain rectangle when the ellipse is empty), filled with a blend
  // from top at the top edge to bottom at the bottom edge; no outline.
  void FillGradient(const TRect& r, int ellipseWidth, int ellipseHeight, TColor top, TColor bottom);
  // Draws line art on a flat background: the bottom-left pixel's colour is left out, and
  // pixels between it and the picture's ink become partly transparent, so antialiased strokes
  // keep their soft edges on whatever lies beneath. Other pictures are drawn with the
  // bottom-left colour simply keyed out.
  void DrawGlyph(int x, int y, const TBitmap& bitmap);

  int TextWidth(const String& text);
  int TextHeight();
  // The box DrawText fills with these flags: r's top left, as wide as the widest line and as
  // tall as all the lines (r's width is where dtWordBreak wraps). Measures the whole text.
  TRect TextRect(const String& text, const TRect& r, unsigned flags);
  // Text in the canvas font, clipped to r, laid out by flags. Drawing cost is bounded by what
  // fits in r, whatever the text's length.
  void DrawText(const String& text, const TRect& r, unsigned flags);

 private:
  cairo_t* FCr;
  TFont FFont;
  TPen FPen;
  TBrush FBrush;
};

}  // namespace Vcl
