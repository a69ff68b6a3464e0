#include "vcl/TLabel.h"

#include <cairo.h>

namespace Vcl {

namespace {
constexpr TIdent kAlignmentIdents[] = {{"taLeftJustify", TAlignment::taLeftJustify},
                                       {"taRightJustify", TAlignment::taRightJustify},
                                       {"taCenter", TAlignment::taCenter}};

// Measuring takes a canvas but draws nothing: a one-pixel image serves.
class TMeasuringCanvas {
 public:
  TMeasuringCanvas()
      : FSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1)), FCr(cairo_create(FSurface)), FCanvas(FCr) {}
  ~TMeasuringCanvas() {
    cairo_destroy(FCr);
    cairo_surface_destroy(FSurface);
  }
  TMeasuringCanvas(const TMeasuringCanvas&) = delete;
  TMeasuringCanvas& operator=(const TMeasuringCanvas&) = delete;
  TCanvas& Canvas() { return FCanvas; }

 private:
  cairo_surface_t* FSurface;
  cairo_t* FCr;
  TCanvas FCanvas;
};

}  // namespace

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

// A label is read as one by a screen reader unless its form says otherwise.
TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 65, 17);
  SetAccessibleRole(TAccessibleRole::Label);
}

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

// A label sized to its text: as wide as its widest line and as tall as its lines; a wrapping
// label keeps its width and wraps at it. An empty caption measures as one blank line. Skipped
// while the label is being read, when its font is not yet known.
void TLabel::AdjustBounds() {
  if (!FAutoSize || IsLoading()) return;
  TMeasuringCanvas measuring;
  TCanvas& canvas = measuring.Canvas();
  canvas.Font().Assign(Font());
  const String text = Caption().IsEmpty() ? String(" ") : Caption();
  const TRect box = canvas.TextRect(text, {0, 0, FWordWrap ? Width() : 0, 0}, FWordWrap ? dtWordBreak : dtLeft);
  const int width = FWordWrap ? Width() : box.Width();
  // A right-aligned label grows and shrinks to the left, keeping its right edge.
  const int left = FAlignment == TAlignment::taRightJustify && !FWordWrap ? Left() + Width() - width : Left();
  SetBounds(left, Top(), width, box.Height());
}

void TLabel::Paint(TCanvas& canvas) {
  const TRect r = ClientRect();
  if (!FTransparent) {
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    canvas.Brush().SetColor(Color());
    canvas.FillRect(r);
  }
  if (Caption().IsEmpty()) return;
  canvas.Font().Assign(Font());
  unsigned flags = FAlignment == TAlignment::taCenter       ? dtCenter
                   : FAlignment == TAlignment::taRightJustify ? dtRight
                                                              : dtLeft;
  if (FWordWrap) flags |= dtWordBreak;
  if (FShowEnd) flags |= dtShowEnd;
  if (!Enabled()) {
    // Greyed the classic way: a light copy one pixel down and right, embossing the grey text.
    canvas.Font().SetColor(clBtnHighlight);
    canvas.DrawText(Caption(), {r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1}, flags);
    canvas.Font().SetColor(clBtnShadow);
  }
  canvas.DrawText(Caption(), r, flags);
}

}  // namespace Vcl
