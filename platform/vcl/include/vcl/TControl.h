// Controls: things with bounds on a parent window that paint themselves and take the pointer.
// TGraphicControl is a control with no window of its own; TWinControl holds child controls.
#pragma once

#include <vector>

#include "vcl/Classes.h"
#include "vcl/TCanvas.h"

namespace Vcl {

class TWinControl;
class TForm;

// What a control is to a screen reader: nothing (decoration), a label, a line of text being
// edited, or a push button.
enum class TAccessibleRole { None, Label, EditLine, PushButton, ToggleButton };

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

class TControl : public TComponent {
  VCL_CLASS(TControl)

 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  TWinControl* Parent() const { return FParent; }
  void SetParent(TWinControl* parent);
  // The form this control is drawn on, or null.
  TForm* ParentForm() const;

  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int v) { SetBounds(v, FTop, FWidth, FHeight); }
  void SetTop(int v) { SetBounds(FLeft, v, FWidth, FHeight); }
  void SetWidth(int v) { SetBounds(FLeft, FTop, v, FHeight); }
  void SetHeight(int v) { SetBounds(FLeft, FTop, FWidth, v); }
  // Sizes below 0 become 0; positions and sizes are kept within 2^29 of the origin, so every
  // edge can be computed without overflow whatever a resource says.
  virtual void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
  TRect ClientRect() const { return {0, 0, FWidth, FHeight}; }

  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign v);
  bool Visible() const { return FVisible; }
  void SetVisible(bool v);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool v);

  const String& Caption() const { return FCaption; }
  void SetCaption(const String& v);
  // What a screen reader calls the control (empty: its caption), and what it takes it for.
  const String& AccessibleName() const { return FAccessibleName; }
  void SetAccessibleName(const String& v) { FAccessibleName = v; }
  TAccessibleRole AccessibleRole() const { return FAccessibleRole; }
  void SetAccessibleRole(TAccessibleRole v) { FAccessibleRole = v; }
  // What pressing it does, in a sentence (a screen reader's action description).
  const String& AccessibleDescription() const { return FAccessibleDescription; }
  void SetAccessibleDescription(const String& v) { FAccessibleDescription = v; }
  // A toggle button's state; a change is told to the accessibility modules.
  bool AccessibleChecked() const { return FAccessibleChecked; }
  void SetAccessibleChecked(bool v);
  // The label that names it (an edit line's title), or none.
  TControl* AccessibleLabel() const { return FAccessibleLabel.Get(); }
  void SetAccessibleLabel(TControl* label) { FAccessibleLabel = TWeakRef<TControl>(label); }
  TColor Color() const { return FColor; }
  void SetColor(TColor v);
  TFont& Font() { return FFont; }
  const TFont& Font() const { return FFont; }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool v);

  TNotifyEvent OnClick;
  // Runs OnClick with this control as the sender.
  virtual void Click();

  // Marks the control's area for repainting at the next update of its form.
  void Invalidate();
  // Repaints what is invalid on the control's form, now.
  void Refresh();

  // Painting, in the control's own coordinates (the canvas is translated to its top left).
  virtual void Paint(TCanvas& canvas) {}

  // Pointer input, in the control's own coordinates. A press captures the pointer until the
  // release; the release makes a click when it is inside the control.
  virtual bool WantsPointer() const { return FVisible && FEnabled; }
  virtual void MouseDown(TPoint p) {}
  virtual void MouseMove(TPoint p, bool inside) {}
  virtual void MouseUp(TPoint p, bool inside) {
    if (inside) Click();
  }
  // The pointer was taken away while pressed (the window closed, a new touch).
  virtual void MouseCancel() {}

 protected:
  virtual void FontChanged() { Invalidate(); }
  virtual void CaptionChanged() { Invalidate(); }
  void ParentFontChanged();
  friend class TWinControl;

 private:
  TWinControl* FParent = nullptr;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  TAlign FAlign = TAlign::alNone;
  bool FVisible = true;
  bool FEnabled = true;
  bool FParentFont = true;
  bool FCopyingParentFont = false;
  String FCaption;
  String FAccessibleName;
  TAccessibleRole FAccessibleRole = TAccessibleRole::None;
  String FAccessibleDescription;
  bool FAccessibleChecked = false;
  TWeakRef<TControl> FAccessibleLabel;
  TColor FColor = clBtnFace;
  TFont FFont;
};

class TGraphicControl : public TControl {
  VCL_CLASS(TGraphicControl)

 public:
  using TControl::TControl;
};

class TWinControl : public TControl {
  VCL_CLASS(TWinControl)

 public:
  using TControl::TControl;
  ~TWinControl() override;

  int ControlCount() const { return static_cast<int>(FControls.size()); }
  TControl* Controls(int index) const { return FControls.at(static_cast<std::size_t>(index)); }
  const std::vector<TControl*>& ControlList() const { return FControls; }
  // The topmost control that takes the pointer at p (client coordinates), or null.
  TControl* ControlAtPos(TPoint p) const;

  // Invalidates r, given in this control's client coordinates.
  virtual void InvalidateRect(const TRect& r);
  void AlignControls();

 protected:
  void FontChanged() override;

 private:
  friend class TControl;
  std::vector<TControl*> FControls;
};

}  // namespace Vcl
