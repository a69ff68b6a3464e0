/*
 * Keeps the tree of controls: each control points to its parent and each parent lists its
 * children, and SetParent changes both sides together. Setters return early on an unchanged value,
 * SetParentFont excepted, and otherwise store it and pass on the effect. Repaint requests climb
 * the parents, shifted into each one's coordinates, while font changes travel down to the children
 * that still follow their parent's font.
 */
#include "vcl/TControl.h"

#include <algorithm>

#include "vcl/Accessibility.h"
#include "vcl/TForm.h"

namespace Vcl {

namespace {
constexpr TIdent kAlignIdents[] = {
    {"alNone", TAlign::alNone},     {"alTop", TAlign::alTop},     {"alBottom", TAlign::alBottom},
    {"alLeft", TAlign::alLeft},     {"alRight", TAlign::alRight}, {"alClient", TAlign::alClient},
    {"alCustom", TAlign::alCustom}};
}

const TClassInfo& TControl::StaticClass() {
  static const TClassInfo info{
      "TControl", &TComponent::StaticClass(), nullptr,
      {
          VCL_PROP_INT(TControl, Left, SetLeft),
          VCL_PROP_INT(TControl, Top, SetTop),
          VCL_PROP_INT(TControl, Width, SetWidth),
          VCL_PROP_INT(TControl, Height, SetHeight),
          VCL_PROP_ENUM(TControl, Align, SetAlign, TAlign, kAlignIdents),
          VCL_PROP_BOOL(TControl, Visible, SetVisible),
          VCL_PROP_BOOL(TControl, Enabled, SetEnabled),
          VCL_PROP_STR(TControl, Caption, SetCaption),
          VCL_PROP_COLOR(TControl, Color, SetColor),
          VCL_PROP_OBJ(TControl, Font, Font),
          VCL_PROP_BOOL(TControl, ParentFont, SetParentFont),
          VCL_PROP_EVENT(TControl, OnClick),
      }};
  return info;
}

const TClassInfo& TGraphicControl::StaticClass() {
  static const TClassInfo info{"TGraphicControl", &TControl::StaticClass(), nullptr, {}};
  return info;
}

const TClassInfo& TWinControl::StaticClass() {
  static const TClassInfo info{"TWinControl", &TControl::StaticClass(), nullptr, {}};
  return info;
}

TControl::TControl(TComponent* owner) : TComponent(owner) {
  // A font change made directly on the control ends its following of the parent's font; one made
  // while ParentFontChanged copies does not, which is what FCopyingParentFont tells apart.
  FFont.OnChange = [this] {
    if (!FCopyingParentFont) FParentFont = false;
    FontChanged();
  };
}

TControl::~TControl() {
  FFont.OnChange = nullptr;
  SetParent(nullptr);
}

// Neither side owns the other: this only links and unlinks. The old area is invalidated while
// FParent still leads to the old parent, and the new one once the font and alignment are settled.
void TControl::SetParent(TWinControl* parent) {
  if (parent == FParent) return;
  if (FParent) {
    Invalidate();
    std::erase(FParent->FControls, this);
  }
  FParent = parent;
  if (FParent) {
    FParent->FControls.push_back(this);
    if (FParentFont) ParentFontChanged();
    if (FAlign != TAlign::alNone) FParent->AlignControls();
    Invalidate();
  }
}

TForm* TControl::ParentForm() const {
  for (const TControl* c = this; c != nullptr; c = c->FParent)
    if (auto* f = dynamic_cast<const TForm*>(c)) return const_cast<TForm*>(f);
  return nullptr;
}

// Negative sizes become 0. With both terms capped at 2^29, left + width reaches at most 2^30.
// Invalidating before and after the change repaints both the area left and the area taken.
void TControl::SetBounds(int left, int top, int width, int height) {
  // Far beyond any screen, and small enough that an edge (left + width) is still an int.
  constexpr int kFar = 1 << 29;
  left = std::clamp(left, -kFar, kFar);
  top = std::clamp(top, -kFar, kFar);
  width = std::clamp(width, 0, kFar);
  height = std::clamp(height, 0, kFar);
  if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
  Invalidate();
  FLeft = left, FTop = top, FWidth = width, FHeight = height;
  Invalidate();
}

void TControl::SetAlign(TAlign v) {
  if (v == FAlign) return;
  FAlign = v;
  if (FParent) FParent->AlignControls();
}

void TControl::SetVisible(bool v) {
  if (v == FVisible) return;
  FVisible = v;
  Invalidate();
}

void TControl::SetEnabled(bool v) {
  if (v == FEnabled) return;
  FEnabled = v;
  Invalidate();
}

void TControl::SetCaption(const String& v) {
  if (v == FCaption) return;
  // Copied before the assignment because the accessibility notice needs the old text.
  const String before = FCaption;
  FCaption = v;
  CaptionChanged();
  Accessibility().TextChanged(*this, before);
}

void TControl::SetAccessibleChecked(bool v) {
  if (v == FAccessibleChecked) return;
  FAccessibleChecked = v;
  Accessibility().CheckedChanged(*this);
}

void TControl::SetColor(TColor v) {
  if (v == FColor) return;
  FColor = v;
  Invalidate();
}

void TControl::SetParentFont(bool v) {
  FParentFont = v;
  if (v) ParentFontChanged();
}

// Without a parent nothing is copied; SetParent calls this again once there is one.
void TControl::ParentFontChanged() {
  if (!FParentFont || FParent == nullptr) return;
  FCopyingParentFont = true;
  FFont.Assign(FParent->Font());
  FCopyingParentFont = false;
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::Invalidate() {
  if (FParent && FVisible) FParent->InvalidateRect(BoundsRect());
}

void TControl::Refresh() {
  if (TForm* form = ParentForm()) form->Refresh();
}

TWinControl::~TWinControl() {
  // Children outlive the parent. Clearing their FParent makes their own later SetParent(nullptr)
  // return at once instead of reaching into a destroyed list.
  for (TControl* c : FControls) c->FParent = nullptr;
  FControls.clear();
}

TControl* TWinControl::ControlAtPos(TPoint p) const {
  // Searched from the back, so where children overlap the one added last wins.
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    TControl* c = *it;
    if (c->WantsPointer() && c->BoundsRect().Contains(p)) return c;
  }
  return nullptr;
}

// For a control at (100, 50), the rectangle (10, 20, 40, 30) goes to its parent as (110, 70, 140,
// 80).
void TWinControl::InvalidateRect(const TRect& r) {
  if (Parent()) Parent()->InvalidateRect({r.Left + Left(), r.Top + Top(), r.Right + Left(), r.Bottom + Top()});
}

void TWinControl::AlignControls() {
  for (TControl* c : FControls)
    if (c->Align() == TAlign::alClient) c->SetBounds(0, 0, Width(), Height());
}

void TWinControl::FontChanged() {
  TControl::FontChanged();
  for (TControl* c : FControls) c->ParentFontChanged();
}

}  // namespace Vcl
