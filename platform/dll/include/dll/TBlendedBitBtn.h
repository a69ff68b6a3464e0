// A key of an on-screen keyboard: a rounded face with a caption or a glyph that runs OnClick
// when pressed and released over it, and, given a repeat delay, again and again while it stays
// held. It never takes the keyboard focus, so the window's own key handlers keep the physical
// keyboard; the window may show it pressed for a physical key (SetShownDown).
#pragma once

#include "vcl/TBitmap.h"
#include "vcl/TControl.h"
#include "vcl/TShape.h"
#include "vcl/TTimer.h"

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

  // Hold to repeat: held RepeatDelay milliseconds the key clicks, then again every
  // RepeatInterval milliseconds while it stays held, and its release clicks nothing more.
  // Sliding off the key, another press, the pointer taken away or the window closing stop it;
  // sliding back on does not start it again. Either 0 (the default): no repeat, a click on
  // release only. Values below 0 are 0.
  int RepeatDelay() const { return FRepeatDelay; }
  void SetRepeatDelay(int v);
  int RepeatInterval() const { return FRepeatInterval; }
  void SetRepeatInterval(int v);
  bool Repeats() const { return FRepeatDelay > 0 && FRepeatInterval > 0; }

  // Held down by the pointer now.
  bool Down() const { return FDown; }
  // Shown pressed without the pointer, for a physical key held: the same look as Down,
  // clicking nothing. The face is repainted only when the look changes.
  bool ShownDown() const { return FShownDown; }
  void SetShownDown(bool v);
  // Drawn in the pressed colours: held by the pointer or shown down.
  bool LooksDown() const { return FDown || FShownDown; }
  // The key a physical keypad has reached: a ring drawn inside its face, dark outside and
  // light inside, so it shows on every key colour. Off, the key is drawn as it always was.
  bool Focused() const { return FFocused; }
  void SetFocused(bool v);

  void Paint(TCanvas& canvas) override;
  void MouseDown(TPoint p) override;
  void MouseMove(TPoint p, bool inside) override;
  void MouseUp(TPoint p, bool inside) override;
  void MouseCancel() override;

 private:
  void SetDown(bool down);
  void PaintFace(TCanvas& canvas);
  void StartRepeat();
  void StopRepeat();
  void RepeatTimer(TObject* Sender);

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
  bool FShownDown = false;
  bool FFocused = false;
  int FRepeatDelay = 0;
  int FRepeatInterval = 0;
  // The repeat's timer, made on the first press of a key that repeats; owned by the key.
  TTimer* FRepeatTimer = nullptr;
  bool FRepeated = false;  // this press has clicked by repeating: its release clicks nothing
};

}  // namespace Dll
