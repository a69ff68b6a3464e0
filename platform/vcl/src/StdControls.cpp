// Class information and state of the runtime's standard controls; their painting lives in
// ControlPaint.cpp.
#include "vcl/TBevel.h"
#include "vcl/TForm.h"
#include "vcl/TLabel.h"
#include "vcl/TShape.h"

namespace Vcl {

namespace {
// Each table pairs a property's text form with its enum value, and StaticClass hands it to
// VCL_PROP_ENUM. A new enumerator needs a row here to have a name.
constexpr TIdent kAlignmentIdents[] = {{"taLeftJustify", TAlignment::taLeftJustify},
                                       {"taRightJustify", TAlignment::taRightJustify},
                                       {"taCenter", TAlignment::taCenter}};
constexpr TIdent kShapeIdents[] = {
    {"stRectangle", TShapeType::stRectangle}, {"stSquare", TShapeType::stSquare},
    {"stRoundRect", TShapeType::stRoundRect}, {"stRoundSquare", TShapeType::stRoundSquare},
    {"stEllipse", TShapeType::stEllipse},     {"stCircle", TShapeType::stCircle}};
constexpr TIdent kBevelShapeIdents[] = {
    {"bsBox", TBevelShape::bsBox},           {"bsFrame", TBevelShape::bsFrame},
    {"bsTopLine", TBevelShape::bsTopLine},   {"bsBottomLine", TBevelShape::bsBottomLine},
    {"bsLeftLine", TBevelShape::bsLeftLine}, {"bsRightLine", TBevelShape::bsRightLine},
    {"bsSpacer", TBevelShape::bsSpacer}};
constexpr TIdent kBevelStyleIdents[] = {{"bsLowered", TBevelStyle::bsLowered},
                                        {"bsRaised", TBevelStyle::bsRaised}};
}  // namespace

// The span views a constexpr array with static storage, so it stays valid for the whole run and
// its entries can't be changed through it.
std::span<const TIdent> ShapeTypeIdents() { return kShapeIdents; }

// -- TLabel --------------------------------------------------------------------------------

const TClassInfo& TLabel::StaticClass() {
  // Built on the first call and shared by every later one, so its address can serve as the class's
  // identity. Calling the parent's StaticClass inside the initializer makes the parent's
  // information exist before this one is complete.
  static const TClassInfo info{
      "TLabel", &TGraphicControl::StaticClass(), &CreateInstance<TLabel>,
      {
          VCL_PROP_ENUM(TLabel, Alignment, SetAlignment, TAlignment, kAlignmentIdents),
          VCL_PROP_BOOL(TLabel, Transparent, SetTransparent),
          VCL_PROP_BOOL(TLabel, WordWrap, SetWordWrap),
          VCL_PROP_BOOL(TLabel, AutoSize, SetAutoSize),
          VCL_PROP_BOOL(TLabel, ShowEnd, SetShowEnd),
      }};
  return info;
}

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 65, 17); }

// Setting the value already held returns early and asks for no repaint; the other setters here
// follow the same pattern.
void TLabel::SetAlignment(TAlignment v) {
  if (v == FAlignment) return;
  FAlignment = v;
  Invalidate();
}
void TLabel::SetTransparent(bool v) {
  if (v == FTransparent) return;
  FTransparent = v;
  Invalidate();
}
void TLabel::SetWordWrap(bool v) {
  if (v == FWordWrap) return;
  FWordWrap = v;
  // Wrapping can change the space the text needs, so the bounds are adjusted first and Invalidate
  // then runs against the new ones.
  AdjustBounds();
  Invalidate();
}
// Calls AdjustBounds alone: unlike SetWordWrap, this setter makes no Invalidate call of its own.
void TLabel::SetAutoSize(bool v) {
  if (v == FAutoSize) return;
  FAutoSize = v;
  AdjustBounds();
}
void TLabel::SetShowEnd(bool v) {
  if (v == FShowEnd) return;
  FShowEnd = v;
  Invalidate();
}
// A new caption, like a new font below, can alter both the size and the look of the label, hence
// both calls.
void TLabel::CaptionChanged() {
  AdjustBounds();
  Invalidate();
}
void TLabel::FontChanged() {
  AdjustBounds();
  Invalidate();
}
void TLabel::Loaded() { AdjustBounds(); }

// -- TShape --------------------------------------------------------------------------------

const TClassInfo& TShape::StaticClass() {
  // Pen and Brush are published as objects with no setter named, so edits to them reach the shape
  // through the OnChange handlers set in the constructor.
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
  // Changing a pen or brush attribute bypasses the shape's own setters, so these handlers are what
  // triggers the repaint. They capture this, which ties them to this one object: a handler copied
  // into another shape would still invalidate this one.
  FPen.OnChange = [this] { Invalidate(); };
  FBrush.OnChange = [this] { Invalidate(); };
}

void TShape::SetShape(TShapeType v) {
  if (v == FShape) return;
  FShape = v;
  Invalidate();
}

// -- TBevel --------------------------------------------------------------------------------

const TClassInfo& TBevel::StaticClass() {
  // Shape and Style go through their setters, so a value assigned by property name gets the same
  // equality check and repaint as one assigned in code.
  static const TClassInfo info{
      "TBevel", &TGraphicControl::StaticClass(), &CreateInstance<TBevel>,
      {
          VCL_PROP_ENUM(TBevel, Shape, SetShape, TBevelShape, kBevelShapeIdents),
          VCL_PROP_ENUM(TBevel, Style, SetStyle, TBevelStyle, kBevelStyleIdents),
      }};
  return info;
}

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 50, 50); }

void TBevel::SetShape(TBevelShape v) {
  if (v == FShape) return;
  FShape = v;
  Invalidate();
}
void TBevel::SetStyle(TBevelStyle v) {
  if (v == FStyle) return;
  FStyle = v;
  Invalidate();
}

void RegisterRuntimeClasses() {
  RegisterClass(TLabel::StaticClass());
  RegisterClass(TShape::StaticClass());
  RegisterClass(TBevel::StaticClass());
  RegisterClass(TForm::StaticClass());
}

}  // namespace Vcl
