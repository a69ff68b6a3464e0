/*
 * Draws straight lines in the button highlight and shadow colours along the edges of the client
 * area, and publishes the shape and style that select them. The setters only store a value and
 * invalidate; Paint reads both fields afresh on each call, so nothing derived from them is cached.
 */
#include "vcl/TBevel.h"

namespace Vcl {

namespace {
constexpr TIdent kBevelShapeIdents[] = {
    {"bsBox", TBevelShape::bsBox},           {"bsFrame", TBevelShape::bsFrame},
    {"bsTopLine", TBevelShape::bsTopLine},   {"bsBottomLine", TBevelShape::bsBottomLine},
    {"bsLeftLine", TBevelShape::bsLeftLine}, {"bsRightLine", TBevelShape::bsRightLine},
    {"bsSpacer", TBevelShape::bsSpacer}};
constexpr TIdent kBevelStyleIdents[] = {{"bsLowered", TBevelStyle::bsLowered},
                                        {"bsRaised", TBevelStyle::bsRaised}};
}  // namespace

const TClassInfo& TBevel::StaticClass() {
  static const TClassInfo info{
      "TBevel", &TGraphicControl::StaticClass(), &CreateInstance<TBevel>,
      {
          VCL_PROP_ENUM(TBevel, Shape, SetShape, TBevelShape, kBevelShapeIdents),
          VCL_PROP_ENUM(TBevel, Style, SetStyle, TBevelStyle, kBevelStyleIdents),
      }};
  return info;
}

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 50, 50); }

void TBevel::SetShape(TBevelShape v) {
  if (v == FShape) return;
  FShape = v;
  Invalidate();
}
void TBevel::SetStyle(TBevelStyle v) {
  if (v == FStyle) return;
  FStyle = v;
  Invalidate();
}

void TBevel::Paint(TCanvas& canvas) {
  const TRect r = ClientRect();
  // An empty area has no last row or column to draw on, and a spacer takes up room without
  // drawing.
  if (r.IsEmpty() || FShape == TBevelShape::bsSpacer) return;
  const bool raised = FStyle == TBevelStyle::bsRaised;
  // The outer line's top-left colour and its bottom-right one; an inner line swaps them.
  const TColor lit = raised ? clBtnHighlight : clBtnShadow;
  const TColor shaded = raised ? clBtnShadow : clBtnHighlight;
  // Right and Bottom lie one past the last pixel, hence the - 1: a 50 by 50 area ends at 49. The
  // bottom and right lines come last, so bottomRight wins on any pixel both pairs cover.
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
      // Inset by one pixel on each side: for 50 by 50 the inner rectangle is 1, 1, 49, 49 and its
      // right line falls at x = 48, beside the outer one at 49.
      frame({r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1}, shaded, lit);
      break;
    case TBevelShape::bsTopLine:
      canvas.Line(r.Left, r.Top, right, r.Top, lit);
      canvas.Line(r.Left, r.Top + 1, right, r.Top + 1, shaded);
      break;
    case TBevelShape::bsBottomLine:
      // The pair ends on the last row: with a height of 50, lit is drawn at y = 48 and shaded at
      // 49.
      canvas.Line(r.Left, bottom - 1, right, bottom - 1, lit);
      canvas.Line(r.Left, bottom, right, bottom, shaded);
      break;
    case TBevelShape::bsLeftLine:
      canvas.Line(r.Left, r.Top, r.Left, bottom, lit);
      canvas.Line(r.Left + 1, r.Top, r.Left + 1, bottom, shaded);
      break;
    case TBevelShape::bsRightLine:
      // As with the bottom line, the pair ends on the last column, with lit on the left.
      canvas.Line(right - 1, r.Top, right - 1, bottom, lit);
      canvas.Line(right, r.Top, right, bottom, shaded);
      break;
    // Paint has already returned for a spacer; the case keeps every shape named in the switch.
    case TBevelShape::bsSpacer:
      break;
  }
}

}  // namespace Vcl
