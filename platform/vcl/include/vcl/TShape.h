// A filled and outlined geometric shape.
#pragma once

#include "vcl/TControl.h"

namespace Vcl {

enum class TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

class TShape : public TGraphicControl {
  VCL_CLASS(TShape)

 public:
  explicit TShape(TComponent* owner);

  TShapeType Shape() const { return FShape; }
  void SetShape(TShapeType v);
  TPen& Pen() { return FPen; }
  TBrush& Brush() { return FBrush; }

  void Paint(TCanvas& canvas) override;
  bool WantsPointer() const override { return false; }

 private:
  TShapeType FShape = TShapeType::stRectangle;
  TPen FPen;
  TBrush FBrush;
};

std::span<const TIdent> ShapeTypeIdents();

// Where a shape is drawn within its bounds, for filling and outlining with TCanvas::RoundRect
// (or the shape of TCanvas::FillGradient): the rectangle and the ellipse of its corners, 0 for
// square corners and the whole rectangle for an ellipse.
struct TShapeGeometry {
  TRect Rect;
  int EllipseWidth = 0;
  int EllipseHeight = 0;
  bool Outlined = false;  // the pen draws an outline
};

// What a shape without an outline fills: one pixel short of its right and bottom edges, as
// TShape and the shapes made from it do, or the whole of its bounds, as a key's face does.
enum class TBareFill { OnePixelShort, WholeBounds };

// The geometry of every shape control. Squares, rounded squares and circles are centred in the
// bounds, as large as the shorter side allows; a rounded corner's ellipse is a quarter of the
// bounds' shorter side across.
TShapeGeometry ShapeGeometry(TShapeType shape, const TRect& bounds, const TPen& pen,
                             TBareFill bareFill = TBareFill::OnePixelShort);

}  // namespace Vcl
