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

}  // namespace Vcl
