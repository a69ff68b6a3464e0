#include "dll/TBlendedBitBtn.h"

namespace Dll {

namespace {
constexpr TIdent kLayoutIdents[] = {
    {"blGlyphLeft", TButtonLayout::blGlyphLeft}, {"blGlyphRight", TButtonLayout::blGlyphRight},
    {"blGlyphTop", TButtonLayout::blGlyphTop},   {"blGlyphBottom", TButtonLayout::blGlyphBottom}};
}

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
  if (FDown) Invalidate();
}
void TBlendedBitBtn::SetDownFontColor(TColor v) {
  FDownFontColor = v;
  if (FDown) Invalidate();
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

void TBlendedBitBtn::SetDown(bool down) {
  if (down == FDown) return;
  FDown = down;
  Invalidate();
}

void TBlendedBitBtn::MouseDown(TPoint) { SetDown(true); }

void TBlendedBitBtn::MouseMove(TPoint, bool inside) { SetDown(inside); }

void TBlendedBitBtn::MouseUp(TPoint, bool inside) {
  SetDown(false);
  // Last: the handler may close or destroy the window and this button with it.
  if (inside) Click();
}

void TBlendedBitBtn::MouseCancel() { SetDown(false); }

}  // namespace Dll
