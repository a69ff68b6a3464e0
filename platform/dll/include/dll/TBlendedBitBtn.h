// A key of an on-screen keyboard: a rounded face with a caption or a glyph that runs OnClick
// when pressed and released over it. It never takes the keyboard focus, so the window's own
// key handlers keep the physical keyboard.
#pragma once

#include "vcl/TControl.h"
#include "vcl/TBitmap.h"
#include "vcl/TShape.h"

namespace Dll {

using namespace Vcl;

enum class TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

class TBlendedBitBtn : public TGraphicControl {
  VCL_CLASS(TBlendedBitBtn)

 public:
  explicit TBlendedBitBtn(TComponent* owner);

  TBrush& Brush() { return FBrush; }
  TPen& Pen() { return FPen; }
  TShapeType Shape() const { return FShape; }
  void SetShape(TShapeType v);
  TColor DownColor() const { return FDownColor; }
  void SetDownColor(TColor v);
  TColor DownFontColor() const { return FDownFontColor; }
  void SetDownFontColor(TColor v);
  TColor DisabledColor() const { return FDisabledColor; }
  void SetDisabledColor(TColor v);
  TColor DisabledFontColor() const { return FDisabledFontColor; }
  void SetDisabledFontColor(TColor v);
  TBitmap& Glyph() { return FGlyph; }
  TBitmap& GlyphDisabled() { return FGlyphDisabled; }
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout v);
  int Spacing() const { return FSpacing; }
  void SetSpacing(int v);

  // Held down by the pointer now: drawn in the pressed colours.
  bool Down() const { return FDown; }

  void Paint(TCanvas& canvas) override;
  void MouseDown(TPoint p) override;
  void MouseMove(TPoint p, bool inside) override;
  void MouseUp(TPoint p, bool inside) override;
  void MouseCancel() override;

 private:
  void SetDown(bool down);
  void PaintFace(TCanvas& canvas);

  TBrush FBrush;
  TPen FPen;
  TShapeType FShape = TShapeType::stRectangle;
  TColor FDownColor = clWindowText;
  TColor FDownFontColor = clWindow;
  TColor FDisabledColor = clSilver;
  TColor FDisabledFontColor = clGray;
  TBitmap FGlyph;
  TBitmap FGlyphDisabled;
  TButtonLayout FLayout = TButtonLayout::blGlyphLeft;
  int FSpacing = 4;
  bool FDown = false;
};

}  // namespace Dll
