// How the shared package's controls look.
#include <algorithm>

#include "dll/TBlendedBitBtn.h"
#include "dll/TBlendedShape.h"

namespace Dll {

namespace {

// The corner ellipse of a rounded control is a quarter of its shorter side across.
int CornerOf(const TRect& r) { return std::min(r.Width(), r.Height()) / 4; }

}  // namespace

// The face fills the whole control in the colour of its state; the glyph and the caption sit
// centred as one block, the glyph on the side Layout names and Spacing pixels from the caption.
// Without a glyph the caption is centred alone, and the other way round.
void TBlendedBitBtn::Paint(TCanvas& canvas) {
  const TRect r = ClientRect();
  const bool enabled = Enabled();
  canvas.Brush().SetColor(!enabled ? FDisabledColor : FDown ? FDownColor : FBrush.Color());
  canvas.Brush().SetStyle(TBrushStyle::bsSolid);
  canvas.Pen().SetColor(FPen.Color());
  canvas.Pen().SetStyle(FPen.Style());
  canvas.Pen().SetWidth(FPen.Width());
  if (FShape == TShapeType::stRoundRect || FShape == TShapeType::stRoundSquare)
    canvas.RoundRect(r, CornerOf(r), CornerOf(r));
  else if (FShape == TShapeType::stEllipse || FShape == TShapeType::stCircle)
    canvas.Ellipse(r);
  else
    canvas.Rectangle(r);

  const TBitmap& glyph = (!enabled && !FGlyphDisabled.Empty()) ? FGlyphDisabled : FGlyph;
  const bool hasGlyph = !glyph.Empty();
  const bool hasCaption = !Caption().IsEmpty();
  int textWidth = 0, textHeight = 0;
  if (hasCaption) {
    canvas.Font().Assign(Font());
    canvas.Font().SetColor(!enabled ? FDisabledFontColor : FDown ? FDownFontColor : Font().Color());
    textWidth = canvas.TextWidth(Caption());
    textHeight = canvas.TextHeight();
  }
  const int glyphWidth = hasGlyph ? glyph.Width() : 0, glyphHeight = hasGlyph ? glyph.Height() : 0;
  const int gap = hasGlyph && hasCaption ? FSpacing : 0;
  const bool across = FLayout == TButtonLayout::blGlyphLeft || FLayout == TButtonLayout::blGlyphRight;
  const bool glyphFirst = FLayout == TButtonLayout::blGlyphLeft || FLayout == TButtonLayout::blGlyphTop;

  int glyphX = (r.Width() - glyphWidth) / 2, glyphY = (r.Height() - glyphHeight) / 2;
  int textX = (r.Width() - textWidth) / 2, textY = (r.Height() - textHeight) / 2;
  if (hasGlyph && hasCaption) {
    if (across) {
      const int start = (r.Width() - (glyphWidth + gap + textWidth)) / 2;
      glyphX = glyphFirst ? start : start + textWidth + gap;
      textX = glyphFirst ? start + glyphWidth + gap : start;
    } else {
      const int start = (r.Height() - (glyphHeight + gap + textHeight)) / 2;
      glyphY = glyphFirst ? start : start + textHeight + gap;
      textY = glyphFirst ? start + glyphHeight + gap : start;
    }
  }
  if (hasGlyph) canvas.DrawGlyph(glyphX, glyphY, glyph);
  if (hasCaption) {
    // A caption alone is centred on the whole face, so one wider than the key is cut evenly.
    const TRect box = hasGlyph && across ? TRect{textX, textY, textX + textWidth, textY + textHeight}
                                         : TRect{0, textY, r.Width(), textY + textHeight};
    canvas.DrawText(Caption(), box, dtCenter | dtSingleLine);
  }
}

// The blend fills the shape, which follows TShape's geometry: the rounded corners' rule and,
// without an outline, one pixel short of the right and bottom edges.
void TBlendedShape::Paint(TCanvas& canvas) {
  const TRect bounds = ClientRect();
  TRect r = bounds;
  const bool outlined = Pen().Style() != TPenStyle::psClear && Pen().Width() > 0;
  if (!outlined) {
    r.Right = std::max(r.Left, r.Right - 1);
    r.Bottom = std::max(r.Top, r.Bottom - 1);
  }
  int ellipseWidth = 0, ellipseHeight = 0;
  if (Shape() == TShapeType::stRoundRect || Shape() == TShapeType::stRoundSquare) {
    ellipseWidth = ellipseHeight = CornerOf(bounds);
  } else if (Shape() == TShapeType::stEllipse || Shape() == TShapeType::stCircle) {
    ellipseWidth = r.Width();
    ellipseHeight = r.Height();
  }
  canvas.FillGradient(r, ellipseWidth, ellipseHeight, FStartColor, FEndColor);
  if (outlined) {
    canvas.Pen().SetColor(Pen().Color());
    canvas.Pen().SetStyle(Pen().Style());
    canvas.Pen().SetWidth(Pen().Width());
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    canvas.RoundRect(r, ellipseWidth, ellipseHeight);
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
  }
}

}  // namespace Dll
