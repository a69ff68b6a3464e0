#include "vcl/TShape.h"

#include <algorithm>

namespace Vcl {

namespace {
constexpr TIdent kShapeIdents[] = {
    {"stRectangle", TShapeType::stRectangle}, {"stSquare", TShapeType::stSquare},
    {"stRoundRect", TShapeType::stRoundRect}, {"stRoundSquare", TShapeType::stRoundSquare},
    {"stEllipse", TShapeType::stEllipse},     {"stCircle", TShapeType::stCircle}};
}  // namespace

std::span<const TIdent> ShapeTypeIdents() { return kShapeIdents; }

TShapeGeometry ShapeGeometry(TShapeType shape, const TRect& bounds, const TPen& pen, TBareFill bareFill) {
  TShapeGeometry g;
  g.Outlined = pen.Visible();
  TRect r = bounds;
  // As on the classic platform, a shape without an outline fills one pixel short of its right
  // and bottom edges. Layouts are made against that: a panel whose bounds reach into the inner
  // line of a frame drawn before it leaves that line alone.
  if (!g.Outlined && bareFill == TBareFill::OnePixelShort) {
    r.Right = std::max(r.Left, r.Right - 1);
    r.Bottom = std::max(r.Top, r.Bottom - 1);
  }
  if (shape == TShapeType::stSquare || shape == TShapeType::stRoundSquare || shape == TShapeType::stCircle) {
    const int side = std::min(r.Width(), r.Height());
    const int x = r.Left + (r.Width() - side) / 2, y = r.Top + (r.Height() - side) / 2;
    r = {x, y, x + side, y + side};
  }
  g.Rect = r;
  switch (shape) {
    case TShapeType::stRectangle:
    case TShapeType::stSquare:
      break;
    case TShapeType::stRoundRect:
    case TShapeType::stRoundSquare:
      // The corner ellipse is a quarter of the bounds' shorter side across.
      g.EllipseWidth = g.EllipseHeight = std::min(bounds.Width(), bounds.Height()) / 4;
      break;
    case TShapeType::stEllipse:
    case TShapeType::stCircle:
      g.EllipseWidth = r.Width();
      g.EllipseHeight = r.Height();
      break;
  }
  return g;
}

const TClassInfo& TShape::StaticClass() {
  static const TClassInfo info{
      "TShape", &TGraphicControl::StaticClass(), &CreateInstance<TShape>,
      {
          VCL_PROP_ENUM(TShape, Shape, SetShape, TShapeType, kShapeIdents),
          VCL_PROP_OBJ(TShape, Pen, Pen),
          VCL_PROP_OBJ(TShape, Brush, Brush),
      }};
  return info;
}

TShape::TShape(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 65, 65);
  FPen.OnChange = [this] { Invalidate(); };
  FBrush.OnChange = [this] { Invalidate(); };
}

void TShape::SetShape(TShapeType v) {
  if (v == FShape) return;
  FShape = v;
  Invalidate();
}

void TShape::Paint(TCanvas& canvas) {
  canvas.Pen().Assign(FPen);
  canvas.Brush().Assign(FBrush);
  const TShapeGeometry g = ShapeGeometry(FShape, ClientRect(), FPen);
  canvas.RoundRect(g.Rect, g.EllipseWidth, g.EllipseHeight);
}

}  // namespace Vcl
