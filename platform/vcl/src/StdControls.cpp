// Class information and state of the runtime's standard controls; their painting lives in
// ControlPaint.cpp.
#include "vcl/TBevel.h"
#include "vcl/TForm.h"
#include "vcl/TLabel.h"
#include "vcl/TShape.h"

namespace Vcl {

namespace {
constexpr TIdent kAlignmentIdents[] = {
    {"taLeftJustify", 0}, {"taRightJustify", 1}, {"taCenter", 2}};
constexpr TIdent kShapeIdents[] = {{"stRectangle", 0}, {"stSquare", 1}, {"stRoundRect", 2},
                                   {"stRoundSquare", 3}, {"stEllipse", 4}, {"stCircle", 5}};
constexpr TIdent kBevelShapeIdents[] = {{"bsBox", 0},       {"bsFrame", 1},    {"bsTopLine", 2},
                                        {"bsBottomLine", 3}, {"bsLeftLine", 4}, {"bsRightLine", 5},
                                        {"bsSpacer", 6}};
constexpr TIdent kBevelStyleIdents[] = {{"bsLowered", 0}, {"bsRaised", 1}};
}  // namespace

std::span<const TIdent> ShapeTypeIdents() { return kShapeIdents; }

// -- TLabel --------------------------------------------------------------------------------

const TClassInfo& TLabel::StaticClass() {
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
  AdjustBounds();
  Invalidate();
}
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

// -- TBevel --------------------------------------------------------------------------------

const TClassInfo& TBevel::StaticClass() {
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
