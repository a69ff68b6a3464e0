// How the standard controls look.
#include <cairo.h>

#include <algorithm>

#include "vcl/TBevel.h"
#include "vcl/TLabel.h"
#include "vcl/TShape.h"

namespace Vcl {

namespace {

// Measuring takes a canvas but draws nothing: a one-pixel image serves.
class TMeasuringCanvas {
 public:
  TMeasuringCanvas()
      : FSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1)), FCr(cairo_create(FSurface)), FCanvas(FCr) {}
  ~TMeasuringCanvas() {
    cairo_destroy(FCr);
    cairo_surface_destroy(FSurface);
  }
  TMeasuringCanvas(const TMeasuringCanvas&) = delete;
  TMeasuringCanvas& operator=(const TMeasuringCanvas&) = delete;
  TCanvas& Canvas() { return FCanvas; }

 private:
  cairo_surface_t* FSurface;
  cairo_t* FCr;
  TCanvas FCanvas;
};

}  // namespace

// -- TLabel --------------------------------------------------------------------------------

// A label sized to its text: as wide as its widest line and as tall as its lines; a wrapping
// label keeps its width and wraps at it. An empty caption measures as one blank line. Skipped
// while the label is being read, when its font is not yet known.
void TLabel::AdjustBounds() {
  if (!FAutoSize || IsLoading()) return;
  TMeasuringCanvas measuring;
  TCanvas& canvas = measuring.Canvas();
  canvas.Font().Assign(Font());
  const String text = Caption().IsEmpty() ? String(" ") : Caption();
  const TRect box = canvas.TextRect(text, {0, 0, FWordWrap ? Width() : 0, 0}, FWordWrap ? dtWordBreak : dtLeft);
  const int width = FWordWrap ? Width() : box.Width();
  // A right-aligned label grows and shrinks to the left, keeping its right edge.
  const int left = FAlignment == TAlignment::taRightJustify && !FWordWrap ? Left() + Width() - width : Left();
  SetBounds(left, Top(), width, box.Height());
}

void TLabel::Paint(TCanvas& canvas) {
  const TRect r = ClientRect();
  if (!FTransparent) {
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    canvas.Brush().SetColor(Color());
    canvas.FillRect(r);
  }
  if (Caption().IsEmpty()) return;
  canvas.Font().Assign(Font());
  unsigned flags = FAlignment == TAlignment::taCenter       ? dtCenter
                   : FAlignment == TAlignment::taRightJustify ? dtRight
                                                              : dtLeft;
  if (FWordWrap) flags |= dtWordBreak;
  if (FShowEnd) flags |= dtShowEnd;
  if (!Enabled()) {
    // Greyed the classic way: a light copy one pixel down and right, embossing the grey text.
    canvas.Font().SetColor(clBtnHighlight);
    canvas.DrawText(Caption(), {r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1}, flags);
    canvas.Font().SetColor(clBtnShadow);
  }
  canvas.DrawText(Caption(), r, flags);
}

// -- TShape --------------------------------------------------------------------------------

void TShape::Paint(TCanvas& canvas) {
  canvas.Pen().SetColor(FPen.Color());
  canvas.Pen().SetStyle(FPen.Style());
  canvas.Pen().SetWidth(FPen.Width());
  canvas.Brush().SetColor(FBrush.Color());
  canvas.Brush().SetStyle(FBrush.Style());
  TRect r = ClientRect();
  // The corner ellipse is a quarter of the shorter side across.
  const int corner = std::min(r.Width(), r.Height()) / 4;
  // As on the classic platform, a shape without an outline fills one pixel short of its right
  // and bottom edges. Layouts are made against that: a panel whose bounds reach into the inner
  // line of a frame drawn before it leaves that line alone.
  if (FPen.Style() == TPenStyle::psClear) {
    r.Right = std::max(r.Left, r.Right - 1);
    r.Bottom = std::max(r.Top, r.Bottom - 1);
  }
  if (FShape == TShapeType::stSquare || FShape == TShapeType::stRoundSquare || FShape == TShapeType::stCircle) {
    const int side = std::min(r.Width(), r.Height());
    const int x = r.Left + (r.Width() - side) / 2, y = r.Top + (r.Height() - side) / 2;
    r = {x, y, x + side, y + side};
  }
  switch (FShape) {
    case TShapeType::stRectangle:
    case TShapeType::stSquare:
      canvas.Rectangle(r);
      break;
    case TShapeType::stRoundRect:
    case TShapeType::stRoundSquare:
      canvas.RoundRect(r, corner, corner);
      break;
    case TShapeType::stEllipse:
    case TShapeType::stCircle:
      canvas.Ellipse(r);
      break;
  }
}

// -- TBevel --------------------------------------------------------------------------------

void TBevel::Paint(TCanvas& canvas) {
  const TRect r = ClientRect();
  if (r.IsEmpty() || FShape == TBevelShape::bsSpacer) return;
  const bool raised = FStyle == TBevelStyle::bsRaised;
  // The outer line's top-left colour and its bottom-right one; an inner line swaps them.
  const TColor lit = raised ? clBtnHighlight : clBtnShadow;
  const TColor shaded = raised ? clBtnShadow : clBtnHighlight;
  const auto frame = [&](const TRect& f, TColor topLeft, TColor bottomRight) {
    canvas.Line(f.Left, f.Top, f.Right - 1, f.Top, topLeft);
    canvas.Line(f.Left, f.Top, f.Left, f.Bottom - 1, topLeft);
    canvas.Line(f.Left, f.Bottom - 1, f.Right - 1, f.Bottom - 1, bottomRight);
    canvas.Line(f.Right - 1, f.Top, f.Right - 1, f.Bottom - 1, bottomRight);
  };
  const int right = r.Right - 1, bottom = r.Bottom - 1;
  switch (FShape) {
    case TBevelShape::bsBox:
      frame(r, lit, shaded);
      break;
    case TBevelShape::bsFrame:
      // Two nested lines of opposite shading: a ridge when raised, a groove when lowered.
      frame(r, lit, shaded);
      frame({r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}, shaded, lit);
      break;
    case TBevelShape::bsTopLine:
      canvas.Line(r.Left, r.Top, right, r.Top, lit);
      canvas.Line(r.Left, r.Top + 1, right, r.Top + 1, shaded);
      break;
    case TBevelShape::bsBottomLine:
      canvas.Line(r.Left, bottom - 1, right, bottom - 1, lit);
      canvas.Line(r.Left, bottom, right, bottom, shaded);
      break;
    case TBevelShape::bsLeftLine:
      canvas.Line(r.Left, r.Top, r.Left, bottom, lit);
      canvas.Line(r.Left + 1, r.Top, r.Left + 1, bottom, shaded);
      break;
    case TBevelShape::bsRightLine:
      canvas.Line(right - 1, r.Top, right - 1, bottom, lit);
      canvas.Line(right, r.Top, right, bottom, shaded);
      break;
    case TBevelShape::bsSpacer:
      break;
  }
}

}  // namespace Vcl
