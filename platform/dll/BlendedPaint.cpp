// How the shared package's controls look.
#include <cairo.h>

#include <algorithm>
#include <numbers>

#include "TBlendedBitBtn.h"
#include "TBlendedShape.h"

namespace Dll {

// The state picks the colours in a fixed order: disabled wins over held down, and held down over
// the normal face, so a key disabled while pressed shows only its disabled colours.
void TBlendedBitBtn::Paint(TCanvas& canvas) {
  const TRect r = ClientRect();
  const bool enabled = Enabled();
  canvas.Brush().SetColor(!enabled ? FDisabledColor : FDown ? FDownColor : FBrush.Color());
  canvas.Brush().SetStyle(TBrushStyle::bsSolid);
  canvas.Pen().SetColor(FPen.Color());
  canvas.Pen().SetStyle(FPen.Style());
  canvas.Pen().SetWidth(FPen.Width());
  if (FShape == TShapeType::stRoundRect) {
    // RoundRect takes the size of the whole corner ellipse, so the radius is half of this: a 75 by
    // 25 key gives 25 / 4 = 6, corners of radius 3.
    const int e = std::min(r.Width(), r.Height()) / 4;
    canvas.RoundRect(r, e, e);
  } else {
    canvas.Rectangle(r);
  }
  const TBitmap& glyph = (!enabled && !FGlyphDisabled.Empty()) ? FGlyphDisabled : FGlyph;
  if (!glyph.Empty()) canvas.Draw((r.Width() - glyph.Width()) / 2, (r.Height() - glyph.Height()) / 2, glyph);
  canvas.Font().Assign(Font());
  canvas.Font().SetColor(!enabled ? FDisabledFontColor : FDown ? FDownFontColor : Font().Color());
  const int th = canvas.TextHeight();
  canvas.DrawText(Caption(), {0, (r.Height() - th) / 2, r.Width(), (r.Height() - th) / 2 + th}, dtCenter | dtSingleLine);
}

void TBlendedShape::Paint(TCanvas& canvas) {
  cairo_t* cr = canvas.Handle();
  const TRect r = ClientRect();
  const std::uint32_t a = ColorToRGB(FStartColor), b = ColorToRGB(FEndColor);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, r.Height());
  cairo_pattern_add_color_stop_rgb(p, 0, (a & 0xFF) / 255.0, ((a >> 8) & 0xFF) / 255.0, ((a >> 16) & 0xFF) / 255.0);
  cairo_pattern_add_color_stop_rgb(p, 1, (b & 0xFF) / 255.0, ((b >> 8) & 0xFF) / 255.0, ((b >> 16) & 0xFF) / 255.0);
  // cairo_arc takes a radius, so an eighth here rounds as much as a quarter does in RoundRect: 80
  // by 40 gives 5.
  const double e = std::min(r.Width(), r.Height()) / 8.0;
  cairo_new_path(cr);
  cairo_move_to(cr, e, 0);
  cairo_arc(cr, r.Width() - e, e, e, -std::numbers::pi / 2, 0);
  cairo_arc(cr, r.Width() - e, r.Height() - e, e, 0, std::numbers::pi / 2);
  cairo_arc(cr, e, r.Height() - e, e, std::numbers::pi / 2, std::numbers::pi);
  cairo_arc(cr, e, e, e, std::numbers::pi, 3 * std::numbers::pi / 2);
  cairo_close_path(cr);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  // The context has held its own reference since cairo_set_source; this drops the one from
  // creation, which would otherwise leak at each repaint.
  cairo_pattern_destroy(p);
}

}  // namespace Dll
