#include "dll/TBlendedBitBtn.h"

#include "vcl/TCanvas.h"

namespace Dll {

namespace {
constexpr TIdent kLayoutIdents[] = {
    {"blGlyphLeft", TButtonLayout::blGlyphLeft}, {"blGlyphRight", TButtonLayout::blGlyphRight},
    {"blGlyphTop", TButtonLayout::blGlyphTop},   {"blGlyphBottom", TButtonLayout::blGlyphBottom}};

// The sizes of what a key shows; 0 for what it does not show.
struct TContentSizes {
  int GlyphWidth = 0, GlyphHeight = 0;
  int TextWidth = 0, TextHeight = 0;
};

// Where the glyph and the caption go on the face r: each centred alone, or, when both show,
// centred as one block with the glyph on the side the layout names, gap pixels apart.
struct TPlacement {
  int GlyphX, GlyphY, TextX, TextY;
};

TPlacement Place(const TRect& r, const TContentSizes& s, TButtonLayout layout, int gap, bool both) {
  const bool across = layout == TButtonLayout::blGlyphLeft || layout == TButtonLayout::blGlyphRight;
  const bool glyphFirst = layout == TButtonLayout::blGlyphLeft || layout == TButtonLayout::blGlyphTop;
  TPlacement at{(r.Width() - s.GlyphWidth) / 2, (r.Height() - s.GlyphHeight) / 2, (r.Width() - s.TextWidth) / 2,
                (r.Height() - s.TextHeight) / 2};
  if (!both) return at;
  if (across) {
    const int start = (r.Width() - (s.GlyphWidth + gap + s.TextWidth)) / 2;
    at.GlyphX = glyphFirst ? start : start + s.TextWidth + gap;
    at.TextX = glyphFirst ? start + s.GlyphWidth + gap : start;
  } else {
    const int start = (r.Height() - (s.GlyphHeight + gap + s.TextHeight)) / 2;
    at.GlyphY = glyphFirst ? start : start + s.TextHeight + gap;
    at.TextY = glyphFirst ? start + s.GlyphHeight + gap : start;
  }
  return at;
}

}  // namespace

const TClassInfo& TBlendedBitBtn::StaticClass() {
  static const TClassInfo info{
      "TBlendedBitBtn", &TGraphicControl::StaticClass(), &CreateInstance<TBlendedBitBtn>,
      {
          VCL_PROP_OBJ(TBlendedBitBtn, Brush, Brush),
          VCL_PROP_OBJ(TBlendedBitBtn, Pen, Pen),
          VCL_PROP_ENUM(TBlendedBitBtn, Shape, SetShape, TShapeType, ShapeTypeIdents()),
          VCL_PROP_COLOR(TBlendedBitBtn, DownColor, SetDownColor),
          VCL_PROP_COLOR(TBlendedBitBtn, DownFontColor, SetDownFontColor),
          VCL_PROP_COLOR(TBlendedBitBtn, DisabledColor, SetDisabledColor),
          VCL_PROP_COLOR(TBlendedBitBtn, DisabledFontColor, SetDisabledFontColor),
          VCL_PROP_BITMAP(TBlendedBitBtn, Glyph, Glyph),
          VCL_PROP_BITMAP(TBlendedBitBtn, GlyphDisabled, GlyphDisabled),
          VCL_PROP_ENUM(TBlendedBitBtn, Layout, SetLayout, TButtonLayout, kLayoutIdents),
          VCL_PROP_INT(TBlendedBitBtn, Spacing, SetSpacing),
          VCL_PROP_INT(TBlendedBitBtn, RepeatDelay, SetRepeatDelay),
          VCL_PROP_INT(TBlendedBitBtn, RepeatInterval, SetRepeatInterval),
      }};
  return info;
}

TBlendedBitBtn::TBlendedBitBtn(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 75, 25);
  FBrush.SetColor(clBtnFace);
  const auto repaint = [this] { Invalidate(); };
  FBrush.OnChange = repaint;
  FPen.OnChange = repaint;
  FGlyph.OnChange = repaint;
  FGlyphDisabled.OnChange = repaint;
}

void TBlendedBitBtn::SetShape(TShapeType v) {
  if (v == FShape) return;
  FShape = v;
  Invalidate();
}
void TBlendedBitBtn::SetDownColor(TColor v) {
  FDownColor = v;
  if (LooksDown()) Invalidate();
}
void TBlendedBitBtn::SetDownFontColor(TColor v) {
  FDownFontColor = v;
  if (LooksDown()) Invalidate();
}
void TBlendedBitBtn::SetDisabledColor(TColor v) {
  FDisabledColor = v;
  if (!Enabled()) Invalidate();
}
void TBlendedBitBtn::SetDisabledFontColor(TColor v) {
  FDisabledFontColor = v;
  if (!Enabled()) Invalidate();
}
void TBlendedBitBtn::SetLayout(TButtonLayout v) {
  if (v == FLayout) return;
  FLayout = v;
  Invalidate();
}
void TBlendedBitBtn::SetSpacing(int v) {
  if (v == FSpacing) return;
  FSpacing = v;
  Invalidate();
}

void TBlendedBitBtn::SetRepeatDelay(int v) { FRepeatDelay = v > 0 ? v : 0; }
void TBlendedBitBtn::SetRepeatInterval(int v) { FRepeatInterval = v > 0 ? v : 0; }

void TBlendedBitBtn::SetDown(bool down) {
  if (down == FDown) return;
  const bool looked = LooksDown();
  FDown = down;
  if (LooksDown() != looked) Invalidate();
}

void TBlendedBitBtn::SetShownDown(bool v) {
  if (v == FShownDown) return;
  const bool looked = LooksDown();
  FShownDown = v;
  if (LooksDown() != looked) Invalidate();
}

void TBlendedBitBtn::SetFocused(bool v) {
  if (v == FFocused) return;
  FFocused = v;
  Invalidate();
}

void TBlendedBitBtn::MouseDown(TPoint) {
  SetDown(true);
  FRepeated = false;
  if (Repeats()) StartRepeat();
}

void TBlendedBitBtn::MouseMove(TPoint, bool inside) {
  // Off the key the repeat ends for this press; back on, the key only looks held again.
  if (!inside) StopRepeat();
  SetDown(inside);
}

void TBlendedBitBtn::MouseUp(TPoint, bool inside) {
  StopRepeat();
  SetDown(false);
  // Last: the handler may close or destroy the window and this button with it.
  if (inside && !FRepeated) Click();
}

void TBlendedBitBtn::MouseCancel() {
  StopRepeat();
  SetDown(false);
}

// -- Hold to repeat --------------------------------------------------------------------------

void TBlendedBitBtn::StartRepeat() {
  if (FRepeatTimer == nullptr) {
    FRepeatTimer = new TTimer(this);
    FRepeatTimer->SetEnabled(false);
    FRepeatTimer->OnTimer = [this](TObject* sender) { RepeatTimer(sender); };
  }
  FRepeatTimer->SetInterval(static_cast<unsigned>(FRepeatDelay));
  FRepeatTimer->SetEnabled(true);
  FRepeatTimer->Restart();
}

void TBlendedBitBtn::StopRepeat() {
  if (FRepeatTimer != nullptr) FRepeatTimer->SetEnabled(false);
}

void TBlendedBitBtn::RepeatTimer(TObject*) {
  if (!FDown || !Enabled() || !Visible() || !Repeats()) return StopRepeat();
  FRepeated = true;
  // The next one an interval from now, set before the click: the handler may close or destroy
  // the window and this key with its timer.
  FRepeatTimer->SetInterval(static_cast<unsigned>(FRepeatInterval));
  FRepeatTimer->Restart();
  Click();
}

// The face fills the whole control in the colour of its state; the glyph and the caption sit
// centred as one block, the glyph on the side Layout names and Spacing pixels from the caption.
// Without a glyph the caption is centred alone, and the other way round.
void TBlendedBitBtn::Paint(TCanvas& canvas) {
  PaintFace(canvas);
  const bool enabled = Enabled();
  const TBitmap& glyph = (!enabled && !FGlyphDisabled.Empty()) ? FGlyphDisabled : FGlyph;
  const bool hasGlyph = !glyph.Empty();
  const bool hasCaption = !Caption().IsEmpty();
  TContentSizes sizes;
  if (hasGlyph) sizes.GlyphWidth = glyph.Width(), sizes.GlyphHeight = glyph.Height();
  if (hasCaption) {
    canvas.Font().Assign(Font());
    canvas.Font().SetColor(!enabled ? FDisabledFontColor : LooksDown() ? FDownFontColor : Font().Color());
    sizes.TextWidth = canvas.TextWidth(Caption());
    sizes.TextHeight = canvas.TextHeight();
  }
  const TRect r = ClientRect();
  const TPlacement at = Place(r, sizes, FLayout, hasGlyph && hasCaption ? FSpacing : 0, hasGlyph && hasCaption);
  if (hasGlyph) canvas.DrawGlyph(at.GlyphX, at.GlyphY, glyph);
  if (hasCaption) {
    // A caption alone is centred on the whole face, so one wider than the key is cut evenly.
    const bool across = FLayout == TButtonLayout::blGlyphLeft || FLayout == TButtonLayout::blGlyphRight;
    const int bottom = at.TextY + sizes.TextHeight;
    const TRect box = hasGlyph && across ? TRect{at.TextX, at.TextY, at.TextX + sizes.TextWidth, bottom}
                                         : TRect{0, at.TextY, r.Width(), bottom};
    canvas.DrawText(Caption(), box, dtCenter | dtSingleLine);
  }
  if (FFocused) {
    // Two rings, so the focus shows on light and dark keys alike.
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    const struct {
      int Inset;
      TColor Color;
    } rings[] = {{2, clBlack}, {4, clYellow}};
    for (const auto& ring : rings) {
      canvas.Pen().SetColor(ring.Color);
      canvas.Pen().SetStyle(TPenStyle::psSolid);
      canvas.Pen().SetWidth(2);
      canvas.RoundRect(TRect{r.Left + ring.Inset, r.Top + ring.Inset, r.Right - ring.Inset, r.Bottom - ring.Inset},
                       12, 12);
    }
  }
}

void TBlendedBitBtn::PaintFace(TCanvas& canvas) {
  canvas.Brush().SetColor(!Enabled() ? FDisabledColor : LooksDown() ? FDownColor : FBrush.Color());
  canvas.Brush().SetStyle(TBrushStyle::bsSolid);
  canvas.Pen().Assign(FPen);
  const TShapeGeometry face = ShapeGeometry(FShape, ClientRect(), FPen, TBareFill::WholeBounds);
  canvas.RoundRect(face.Rect, face.EllipseWidth, face.EllipseHeight);
}

}  // namespace Dll
