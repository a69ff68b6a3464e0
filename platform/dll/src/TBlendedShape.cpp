#include "dll/TBlendedShape.h"

#include "vcl/TCanvas.h"

namespace Dll {

const TClassInfo& TBlendedShape::StaticClass() {
  static const TClassInfo info{
      "TBlendedShape", &TShape::StaticClass(), &CreateInstance<TBlendedShape>,
      {
          VCL_PROP_COLOR(TBlendedShape, StartColor, SetStartColor),
          VCL_PROP_COLOR(TBlendedShape, EndColor, SetEndColor),
      }};
  return info;
}

// A quiet steel-blue to pale blend: it reads as a panel behind the text and the keys without
// competing with the grey keys or the black text.
TBlendedShape::TBlendedShape(TComponent* owner)
    : TShape(owner), FStartColor(0xF4E8DC), FEndColor(0xD8BFA6) {}

void TBlendedShape::SetStartColor(TColor v) {
  if (v == FStartColor) return;
  FStartColor = v;
  Invalidate();
}

void TBlendedShape::SetEndColor(TColor v) {
  if (v == FEndColor) return;
  FEndColor = v;
  Invalidate();
}

// The blend fills the shape and the pen outlines it, in TShape's geometry.
void TBlendedShape::Paint(TCanvas& canvas) {
  const TShapeGeometry g = ShapeGeometry(Shape(), ClientRect(), Pen());
  canvas.FillGradient(g.Rect, g.EllipseWidth, g.EllipseHeight, FStartColor, FEndColor);
  if (g.Outlined) {
    canvas.Pen().Assign(Pen());
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    canvas.RoundRect(g.Rect, g.EllipseWidth, g.EllipseHeight);
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
  }
}

}  // namespace Dll
