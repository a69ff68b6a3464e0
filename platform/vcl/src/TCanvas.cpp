#include "vcl/TCanvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "CairoColor.h"
#include "PixelSnap.h"
#include "TShapeMaskCache.h"
#include "TTextPainter.h"
#include "TextLayout.h"
#include "VerticalBlend.h"
#include "vcl/Fonts.h"
#include "vcl/TBitmap.h"

namespace Vcl {

namespace {

// A rectangle with elliptic corners of radii rx, ry (capped at half the sides).
void RoundRectPath(cairo_t* cr, const TBox& b, double rx, double ry) {
  const double ax = std::max(0.0, std::min(rx, b.Width() / 2));
  const double ay = std::max(0.0, std::min(ry, b.Height() / 2));
  if (ax <= 0 || ay <= 0) {
    cairo_rectangle(cr, b.X0, b.Y0, b.Width(), b.Height());
    return;
  }
  const auto corner = [&](double cx, double cy, double a1, double a2) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, ax, ay);
    cairo_arc(cr, 0, 0, 1, a1, a2);
    cairo_restore(cr);
  };
  constexpr double pi = std::numbers::pi;
  cairo_new_sub_path(cr);
  corner(b.X1 - ax, b.Y0 + ay, -pi / 2, 0);
  corner(b.X1 - ax, b.Y1 - ay, 0, pi / 2);
  corner(b.X0 + ax, b.Y1 - ay, pi / 2, pi);
  corner(b.X0 + ax, b.Y0 + ay, pi, 3 * pi / 2);
  cairo_close_path(cr);
}

// Fills b, with rounded corners, in the colour: through a cached coverage mask where it can.
void FillRoundRect(cairo_t* cr, const TRect& r, const TBox& b, double rx, double ry, TColor color) {
  SetSourceColor(cr, color);
  TDeviceBox device{};
  if (!DeviceBox(cr, r, b, device)) {
    cairo_new_path(cr);
    RoundRectPath(cr, b, rx, ry);
    cairo_fill(cr);
    return;
  }
  const int w = device.Width, h = device.Height;
  const double sx = device.ScaleX, sy = device.ScaleY;
  const TShapeKey key{w, h, std::lround(rx * sx * 64), std::lround(ry * sy * 64)};
  TShapeMaskCache& masks = TShapeMaskCache::Instance();
  cairo_surface_t* mask = masks.Find(key);
  if (mask == nullptr) {
    mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* mc = cairo_create(mask);
    cairo_scale(mc, sx, sy);
    RoundRectPath(mc, {0, 0, w / sx, h / sy}, rx, ry);
    cairo_fill(mc);
    cairo_destroy(mc);
    cairo_surface_flush(mask);
    masks.Add(key, mask);
  }
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_mask_surface(cr, mask, device.X, device.Y);
  cairo_restore(cr);
}

bool PenDashed(const TPen& pen) {
  return pen.Style() == TPenStyle::psDash || pen.Style() == TPenStyle::psDot ||
         pen.Style() == TPenStyle::psDashDot || pen.Style() == TPenStyle::psDashDotDot;
}

// Dashes scale with the pen, as the classic platform's wide dashed pens do.
void SetDash(cairo_t* cr, const TPen& pen) {
  const double w = pen.Width();
  switch (pen.Style()) {
    case TPenStyle::psDash: {
      const double d[] = {6 * w, 2 * w};
      cairo_set_dash(cr, d, 2, 0);
      break;
    }
    case TPenStyle::psDot: {
      const double d[] = {w, w};
      cairo_set_dash(cr, d, 2, 0);
      break;
    }
    case TPenStyle::psDashDot: {
      const double d[] = {6 * w, 2 * w, w, 2 * w};
      cairo_set_dash(cr, d, 4, 0);
      break;
    }
    case TPenStyle::psDashDotDot: {
      const double d[] = {6 * w, 2 * w, w, 2 * w, w, 2 * w};
      cairo_set_dash(cr, d, 6, 0);
      break;
    }
    default:
      cairo_set_dash(cr, nullptr, 0, 0);
      break;
  }
}

// The pen's outline of a rounded rectangle, inside r. A solid pen is filled as the ring
// between the outer shape and the inner one, so its straight edges are as crisp as a fill.
void Outline(cairo_t* cr, const TPen& pen, const TRect& r, double rx, double ry) {
  const double w = pen.Width();
  SetSourceColor(cr, pen.Color());
  cairo_new_path(cr);
  if (PenDashed(pen)) {
    const TBox b = Snap(cr, r);
    RoundRectPath(cr, {b.X0 + w / 2, b.Y0 + w / 2, b.X1 - w / 2, b.Y1 - w / 2}, rx - w / 2, ry - w / 2);
    cairo_set_line_width(cr, w);
    SetDash(cr, pen);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    return;
  }
  const TBox outer = Snap(cr, r);
  const TBox inner = Snap(cr, r.Left + w, r.Top + w, r.Right - w, r.Bottom - w);
  RoundRectPath(cr, outer, rx, ry);
  if (!inner.Empty()) RoundRectPath(cr, inner, rx - w, ry - w);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_fill(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

// Paints surface (w x h pixels) over the logical rectangle at x, y; scaled with a smoothing
// filter when the form is scaled, its edges kept sharp.
void PaintSurface(cairo_t* cr, cairo_surface_t* surface, int x, int y, int w, int h) {
  const TBox b = Snap(cr, x, y, x + w, y + h);
  if (b.Empty()) return;
  cairo_save(cr);
  cairo_translate(cr, b.X0, b.Y0);
  cairo_scale(cr, b.Width() / w, b.Height() / h);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_pattern_t* source = cairo_get_source(cr);
  cairo_pattern_set_filter(source, CAIRO_FILTER_GOOD);
  cairo_pattern_set_extend(source, CAIRO_EXTEND_PAD);
  cairo_new_path(cr);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_fill(cr);
  cairo_restore(cr);
}

}  // namespace

TCanvas::TCanvas(cairo_t* cr) : FCr(cr) {}

void TCanvas::FillRect(const TRect& r) {
  if (FBrush.Style() == TBrushStyle::bsClear || r.IsEmpty()) return;
  const TBox b = Snap(FCr, r);
  if (b.Empty()) return;
  SetSourceColor(FCr, FBrush.Color());
  cairo_new_path(FCr);
  cairo_rectangle(FCr, b.X0, b.Y0, b.Width(), b.Height());
  cairo_fill(FCr);
}

void TCanvas::Rectangle(const TRect& r) { RoundRect(r, 0, 0); }

void TCanvas::RoundRect(const TRect& r, int ellipseWidth, int ellipseHeight) {
  if (r.IsEmpty()) return;
  const double rx = ellipseWidth / 2.0, ry = ellipseHeight / 2.0;
  if (FBrush.Style() != TBrushStyle::bsClear) {
    const TBox b = Snap(FCr, r);
    if (!b.Empty()) FillRoundRect(FCr, r, b, rx, ry, FBrush.Color());
  }
  if (FPen.Visible()) Outline(FCr, FPen, r, rx, ry);
}

void TCanvas::Ellipse(const TRect& r) { RoundRect(r, r.Width(), r.Height()); }

void TCanvas::FillGradient(const TRect& r, int ellipseWidth, int ellipseHeight, TColor top, TColor bottom) {
  const TBox b = Snap(FCr, r);
  if (b.Empty()) return;
  const TCairoRgb a = CairoRgb(top), z = CairoRgb(bottom);
  cairo_pattern_t* blend = cairo_pattern_create_linear(0, b.Y0, 0, b.Y1);
  cairo_pattern_add_color_stop_rgb(blend, 0, a.R, a.G, a.B);
  cairo_pattern_add_color_stop_rgb(blend, 1, z.R, z.G, z.B);
  cairo_new_path(FCr);
  // Where what is being painted lies clear of the rounded corners, the panel is a plain
  // rectangle there: the same pixels without rasterising the outline over the whole panel.
  const double rx = std::max(0.0, std::min(ellipseWidth / 2.0, b.Width() / 2));
  const double ry = std::max(0.0, std::min(ellipseHeight / 2.0, b.Height() / 2));
  double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
  cairo_clip_extents(FCr, &cx0, &cy0, &cx1, &cy1);
  const bool inside = cx0 >= b.X0 && cx1 <= b.X1 && cy0 >= b.Y0 && cy1 <= b.Y1;
  const bool clearOfCorners = (cx0 >= b.X0 + rx && cx1 <= b.X1 - rx) || (cy0 >= b.Y0 + ry && cy1 <= b.Y1 - ry);
  if (inside && clearOfCorners && FillRowsOfVerticalBlend(FCr, blend, cx0, cy0, cx1, cy1)) {
    cairo_pattern_destroy(blend);
    return;
  }
  if (inside && clearOfCorners)
    cairo_rectangle(FCr, b.X0, b.Y0, b.Width(), b.Height());
  else
    RoundRectPath(FCr, b, ellipseWidth / 2.0, ellipseHeight / 2.0);
  cairo_set_source(FCr, blend);
  cairo_fill(FCr);
  cairo_pattern_destroy(blend);
}

void TCanvas::Draw(int x, int y, const TBitmap& bitmap) {
  cairo_surface_t* s = bitmap.Surface();
  if (s == nullptr) return;
  PaintSurface(FCr, s, x, y, bitmap.Width(), bitmap.Height());
}

void TCanvas::DrawGlyph(int x, int y, const TBitmap& bitmap) {
  cairo_surface_t* s = bitmap.GlyphSurface();
  if (s == nullptr) return;
  PaintSurface(FCr, s, x, y, bitmap.Width(), bitmap.Height());
}

void TCanvas::Line(int x1, int y1, int x2, int y2, TColor color) {
  SetSourceColor(FCr, color);
  cairo_new_path(FCr);
  if (x1 == x2 || y1 == y2) {
    // Both end pixels included, on whole device pixels.
    const TBox b = Snap(FCr, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1);
    cairo_rectangle(FCr, b.X0, b.Y0, b.Width(), b.Height());
    cairo_fill(FCr);
    return;
  }
  cairo_set_line_width(FCr, 1);
  cairo_move_to(FCr, x1 + 0.5, y1 + 0.5);
  cairo_line_to(FCr, x2 + 0.5, y2 + 0.5);
  cairo_stroke(FCr);
}

int TCanvas::TextWidth(const String& text) {
  const TSizedFont& font = TSizedFont::Of(FFont);
  double width = 0;
  for (char c : text.View()) width += font.Advance(static_cast<std::uint8_t>(c));
  return WholePixels(width);
}

int TCanvas::TextHeight() { return TSizedFont::Of(FFont).Height(); }

TRect TCanvas::TextRect(const String& text, const TRect& r, unsigned flags) {
  const TSizedFont& font = TSizedFont::Of(FFont);
  const bool wrap = (flags & dtWordBreak) && !(flags & dtSingleLine);
  const TLayout layout(text.View(), font.Advances(), font.MinAdvance(),
                       wrap ? r.Width() : std::numeric_limits<double>::infinity(), flags);
  double widest = 0;
  int lines = 0;
  std::size_t p = 0;
  do {
    std::size_t next = 0;
    const TLine line = layout.LineAt(p, next);
    widest = std::max(widest, line.Width);
    ++lines;
    p = next;
  } while (p < layout.Size());
  return {r.Left, r.Top, r.Left + WholePixels(widest), r.Top + lines * font.Height()};
}

void TCanvas::DrawText(const String& text, const TRect& r, unsigned flags) {
  if (text.IsEmpty() || r.IsEmpty()) return;
  const TSizedFont& font = TSizedFont::Of(FFont);
  if (font.Face() == nullptr || font.Height() <= 0) return;
  cairo_save(FCr);
  if (!(flags & dtNoClip)) {
    cairo_rectangle(FCr, r.Left, r.Top, r.Width(), r.Height());
    cairo_clip(FCr);
  }
  TTextPainter(FCr, text.View(), font, FFont, r, flags).Paint();
  cairo_restore(FCr);
}

}  // namespace Vcl
