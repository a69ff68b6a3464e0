// How the standard controls look.
#include <cairo.h>

#include <algorithm>

#include "TBevel.h"
#include "TLabel.h"
#include "TShape.h"

namespace Vcl {

void TLabel::AdjustBounds() {}

void TLabel::Paint(TCanvas& canvas) {
  const TRect r = ClientRect();
  if (!Transparent()) {
    canvas.Brush().SetColor(Color());
    canvas.FillRect(r);
  }
  canvas.Font().Assign(Font());
  unsigned flags = FAlignment == TAlignment::taCenter ? dtCenter : FAlignment == TAlignment::taRightJustify ? dtRight : dtLeft;
  if (FWordWrap) flags |= dtWordBreak;
  if (FShowEnd) flags |= dtShowEnd;
  // This must follow Assign, which would overwrite the colour: a disabled label is grey whatever
  // its font says.
  if (!Enabled()) canvas.Font().SetColor(clGrayText);
  canvas.DrawText(Caption(), r, flags);
}

void TShape::Paint(TCanvas& canvas) {
  canvas.Pen().SetColor(FPen.Color());
  canvas.Pen().SetStyle(FPen.Style());
  canvas.Pen().SetWidth(FPen.Width());
  canvas.Brush().SetColor(FBrush.Color());
  // The style is copied with the colour, so a bsClear brush leaves the inside unpainted and only
  // the outline is drawn.
  canvas.Brush().SetStyle(FBrush.Style());
  const TRect r = ClientRect();
  if (FShape == TShapeType::stRoundRect) {
    const int e = std::min(r.Width(), r.Height()) / 4;
    canvas.RoundRect(r, e, e);
  } else {
    canvas.Rectangle(r);
  }
}

void TBevel::Paint(TCanvas& canvas) {
  const TRect r = ClientRect();
  // The top and left edges take the first colour, the bottom and right the second; swapping them
  // for a style other than bsRaised makes the same four lines look sunken.
  const TColor light = FStyle == TBevelStyle::bsRaised ? clBtnHighlight : clBtnShadow;
  const TColor dark = FStyle == TBevelStyle::bsRaised ? clBtnShadow : clBtnHighlight;
  // Right and Bottom are one past the last pixel: a bevel 100 wide has its right edge in column
  // 99.
  canvas.Line(r.Left, r.Top, r.Right - 1, r.Top, light);
  canvas.Line(r.Left, r.Top, r.Left, r.Bottom - 1, light);
  canvas.Line(r.Left, r.Bottom - 1, r.Right - 1, r.Bottom - 1, dark);
  canvas.Line(r.Right - 1, r.Top, r.Right - 1, r.Bottom - 1, dark);
}

}  // namespace Vcl
