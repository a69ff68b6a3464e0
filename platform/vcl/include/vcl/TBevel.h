// A beveled frame or line, raised or lowered.
#pragma once

#include "vcl/TControl.h"

namespace Vcl {

// A decorative control with no window of its own, keeping a shape and a style and painting in its
// own coordinates on the canvas it is handed.
enum class TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum class TBevelStyle { bsLowered, bsRaised };

class TBevel : public TGraphicControl {
  VCL_CLASS(TBevel)

 public:
  explicit TBevel(TComponent* owner);

  TBevelShape Shape() const { return FShape; }
  void SetShape(TBevelShape v);
  TBevelStyle Style() const { return FStyle; }
  void SetStyle(TBevelStyle v);

  void Paint(TCanvas& canvas) override;
  // Even a visible, enabled bevel is passed over by ControlAtPos, so a frame laid over other
  // controls does not swallow their clicks.
  bool WantsPointer() const override { return false; }

 private:
  TBevelShape FShape = TBevelShape::bsBox;
  TBevelStyle FStyle = TBevelStyle::bsLowered;
};

}  // namespace Vcl
