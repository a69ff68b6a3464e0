// A background panel: a shape whose fill blends from one colour into another.
#pragma once

#include "vcl/TShape.h"

namespace Dll {

using namespace Vcl;

class TBlendedShape : public TShape {
  VCL_CLASS(TBlendedShape)

 public:
  explicit TBlendedShape(TComponent* owner);

  // The fill runs from StartColor at the top to EndColor at the bottom.
  TColor StartColor() const { return FStartColor; }
  void SetStartColor(TColor v);
  TColor EndColor() const { return FEndColor; }
  void SetEndColor(TColor v);

  void Paint(TCanvas& canvas) override;

 private:
  TColor FStartColor;
  TColor FEndColor;
};

}  // namespace Dll
