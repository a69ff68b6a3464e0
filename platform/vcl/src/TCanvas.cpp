#include "vcl/TCanvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <utility>

#include "CairoColor.h"
#include "DirectPixels.h"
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

// The rows of a coverage mask that are covered whole, [Top, Bottom): those between its first and
// its last such row, as the outlines it holds are convex. Empty when none is.
struct TFullRows {
  int Top = 0, Bottom = 0;
};

TFullRows FullRows(cairo_surface_t* mask) {
  const unsigned char* data = cairo_image_surface_get_data(mask);
  const int w = cairo_image_surface_get_width(mask), h = cairo_image_surface_get_height(mask);
  const int stride = cairo_image_surface_get_stride(mask);
  if (data == nullptr) return {};
  const auto whole = [&](int y) {
    const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
    return std::all_of(row, row + w, [](unsigned char c) { return c == 0xFF; });
  };
  TFullRows full;
  while (full.Top < h && !whole(full.Top)) ++full.Top;
  full.Bottom = h;
  while (full.Bottom > full.Top && !whole(full.Bottom - 1)) --full.Bottom;
  return full;
}

// An opaque colour over the target through a coverage mask (A8) placed at whole device pixels,
// written straight into the target's pixels where the context allows it (DirectTarget): the rows
// the mask covers whole are set to the colour, and each pixel of the others is blended as pixman
// blends the colour through the mask, so the pixels are those of cairo_mask_surface without the
// setting up of a composite for each face. False, with nothing drawn, where the case does not
// apply.
bool FillThroughMaskDirectly(cairo_t* cr, cairo_surface_t* mask, const TDeviceBox& device,
                             TColor color) {
  if (device.X != std::floor(device.X) || device.Y != std::floor(device.Y)) return false;
  TDirectTarget target;
  if (!DirectTarget(cr, target)) return false;
  const int maskX = static_cast<int>(device.X), maskY = static_cast<int>(device.Y);
  const int left = std::max(maskX, target.Left),
            right = std::min(maskX + device.Width, target.Right);
  const int top = std::max(maskY, target.Top),
            bottom = std::min(maskY + device.Height, target.Bottom);
  if (left >= right || top >= bottom) return true;

  const std::uint32_t rgb = ColorToRGB(color);
  const std::uint32_t solid = OpaquePixel(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
  const unsigned char* coverage = cairo_image_surface_get_data(mask);
  const int maskStride = cairo_image_surface_get_stride(mask);
  const TFullRows full = FullRows(mask);
  const auto fill = [&](std::uint32_t* row, int from, int to) {
    static_assert(sizeof(wchar_t) == sizeof(std::uint32_t));
    if (from < to)
      std::wmemset(reinterpret_cast<wchar_t*>(row + from), static_cast<wchar_t>(solid),
                   static_cast<std::size_t>(to - from));
  };
  for (int y = top; y < bottom; ++y) {
    std::uint32_t* row = target.Pixels + static_cast<std::ptrdiff_t>(y) * target.Stride;
    if (y - maskY >= full.Top && y - maskY < full.Bottom) {
      fill(row, left, right);
      continue;
    }
    // The mask's row, indexed by the target's column.
    const unsigned char* maskRow = coverage + static_cast<std::ptrdiff_t>(y - maskY) * maskStride;
    const auto m = [&](int x) { return maskRow[x - maskX]; };
    const auto blend = [&](int from, int to) {
      for (int x = from; x < to; ++x) {
        const std::uint32_t a = m(x);
        if (a != 0) row[x] = a == 0xFF ? solid : BlendPixel(row[x], solid, a);
      }
    };
    // A row of a convex outline is covered whole between its first and last whole pixels.
    int first = left;
    while (first < right && m(first) != 0xFF) ++first;
    int last = right;
    while (last > first && m(last - 1) != 0xFF) --last;
    blend(left, first);
    fill(row, first, last);
    blend(last, right);
  }
  MarkDirty(target, left, top, right, bottom);
  return true;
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
  if (FillThroughMaskDirectly(cr, mask, device, color)) return;
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_mask_surface(cr, mask, device.X, device.Y);
  cairo_restore(cr);
}

// A rounded rectangle b with corner radii ax, ay, cut on whole device pixels (user space): the
// columns X and rows Y that part its four corner boxes, [X0, X1) x [Y0, Y1) and the like, from the
// cross between them, which the shape covers whole (b's edges lie on whole device pixels and each
// corner's arc stays inside its box). Corners that meet side by side leave no cross between them.
// Corners that meet one above the other leave a single band of rows, the whole height (Y1, Y2 and
// Y3 are b's bottom), as a band has to hold its corners' arcs whole.
struct TCornerCut {
  double X[4], Y[4];
};

TCornerCut CutCorners(cairo_t* cr, const TBox& b, double ax, double ay) {
  double left = b.X0 + ax, top = b.Y0 + ay, right = b.X1 - ax, bottom = b.Y1 - ay;
  cairo_user_to_device(cr, &left, &top);
  cairo_user_to_device(cr, &right, &bottom);
  right = std::floor(right + kPixelTolerance), bottom = std::floor(bottom + kPixelTolerance);
  left = std::min(std::ceil(left - kPixelTolerance), right), top = std::ceil(top - kPixelTolerance);
  cairo_device_to_user(cr, &left, &top);
  cairo_device_to_user(cr, &right, &bottom);
  if (top > bottom) top = bottom = b.Y1;
  return {{b.X0, left, right, b.X1}, {b.Y0, top, bottom, b.Y1}};
}

// The outline of b (ellipse radii rx, ry) filled in the colours of the column within the corner
// boxes of one band of rows, [x0, x1) x [y0, y1) (whole device pixels). The outline's coverage of
// the band is rasterised into a mask, and the column composited through it with the operator of a
// fill: the pixels a fill of the outline gives, if the mask's coverage is the fill's. For that the
// mask shares the target's device space (through a device offset, under the canvas's transform)
// and is as wide as what is painted: cairo's rasteriser takes the edges of a row together, so a
// mask narrower than the fill's rows can cover a pixel of a corner's edge a little differently.
// Cairo composites a fill with a blend a few rows at a time, and pixman sets each composite up at
// a cost far above that of a corner's pixels; this is one composite a corner.
void FillCornersOfBand(cairo_t* cr, const TBlendColumn& column, const TBox& b, double rx, double ry, const TBox& band,
                       std::initializer_list<TBox> corners) {
  double x0 = band.X0, y0 = band.Y0, x1 = band.X1, y1 = band.Y1;
  cairo_user_to_device(cr, &x0, &y0);
  cairo_user_to_device(cr, &x1, &y1);
  const int left = static_cast<int>(std::lround(x0)), top = static_cast<int>(std::lround(y0));
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(std::lround(x1)) - left,
                                                     static_cast<int>(std::lround(y1)) - top);
  cairo_surface_set_device_offset(mask, -left, -top);
  cairo_t* mc = cairo_create(mask);
  cairo_matrix_t ctm;
  cairo_get_matrix(cr, &ctm);
  cairo_set_matrix(mc, &ctm);
  RoundRectPath(mc, b, rx, ry);
  cairo_fill(mc);
  const bool masked = cairo_status(mc) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(mc);
  cairo_surface_flush(mask);
  cairo_surface_set_device_offset(mask, 0, 0);
  for (const TBox& corner : corners) {
    if (corner.Empty()) continue;
    cairo_save(cr);
    column.SetAsSource();
    cairo_new_path(cr);
    cairo_rectangle(cr, corner.X0, corner.Y0, corner.Width(), corner.Height());
    cairo_clip(cr);
    if (masked) {
      cairo_identity_matrix(cr);
      cairo_mask_surface(cr, mask, left, top);
    } else {
      RoundRectPath(cr, b, rx, ry);
      cairo_fill(cr);
    }
    cairo_restore(cr);
  }
  cairo_surface_destroy(mask);
}

// Fills b, with rounded corners of ellipse radii rx, ry, with the vertical blend where the clip
// meets it, when the clip is one rectangle on whole device pixels of an image: the pixels of one
// fill of the outline, for less. One column of the blend is rendered over the rows such a fill
// composites, the part of them the corners leave whole is set row by row, and only the corner
// boxes the clip reaches go through the outline's coverage, so cairo neither rasterises nor
// clears coverage for the whole panel. A plain rectangle (no corner) is left to cairo's own fill,
// which composites it in one go. False, with nothing drawn, where the case does not apply.
bool FillBlendByParts(cairo_t* cr, cairo_pattern_t* blend, const TBox& b, double rx, double ry) {
  const double ax = std::max(0.0, std::min(rx, b.Width() / 2)), ay = std::max(0.0, std::min(ry, b.Height() / 2));
  if (ax <= 0 || ay <= 0) return false;
  double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
  cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
  // What a fill of the outline composites: b within the clip.
  const TBox area{std::max(cx0, b.X0), std::max(cy0, b.Y0), std::min(cx1, b.X1), std::min(cy1, b.Y1)};
  if (area.Empty()) return true;
  // Rows are set straight into the image, so the clip has to be just the rectangle it spans.
  if (!ClipRectangle(cr)) return false;
  const TBlendColumn column(cr, blend, area.X0, area.Y0, area.X1, area.Y1);
  if (column.Empty()) return false;
  const TCornerCut cut = CutCorners(cr, b, ax, ay);
  // Columns i0 to i1 and rows j0 to j1 of the cut, within the area; empty where they miss it.
  const auto cell = [&](int i0, int i1, int j0, int j1) {
    return TBox{std::max(cut.X[i0], area.X0), std::max(cut.Y[j0], area.Y0), std::min(cut.X[i1], area.X1),
                std::min(cut.Y[j1], area.Y1)};
  };
  // The cross: the band between the corners' rows, and the strips between them above and below.
  for (const TBox& whole : {cell(0, 3, 1, 2), cell(1, 2, 0, 1), cell(1, 2, 2, 3)})
    if (!whole.Empty()) column.FillRows(whole.X0, whole.Y0, whole.X1, whole.Y1);
  for (const auto& [j0, j1] : {std::pair{0, 1}, std::pair{2, 3}}) {
    const TBox band = cell(0, 3, j0, j1), first = cell(0, 1, j0, j1), second = cell(2, 3, j0, j1);
    if (!first.Empty() || !second.Empty()) FillCornersOfBand(cr, column, b, rx, ry, band, {first, second});
  }
  return true;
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
  const auto fill = [&] {
    cairo_set_source(FCr, blend);
    cairo_fill(FCr);
  };
  cairo_new_path(FCr);
  // Where what is being painted lies clear of the rounded corners, the panel is a plain
  // rectangle there: the same pixels without rasterising the outline over the whole panel.
  const double rx = std::max(0.0, std::min(ellipseWidth / 2.0, b.Width() / 2));
  const double ry = std::max(0.0, std::min(ellipseHeight / 2.0, b.Height() / 2));
  double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
  cairo_clip_extents(FCr, &cx0, &cy0, &cx1, &cy1);
  const bool inside = cx0 >= b.X0 && cx1 <= b.X1 && cy0 >= b.Y0 && cy1 <= b.Y1;
  const bool clearOfCorners = (cx0 >= b.X0 + rx && cx1 <= b.X1 - rx) || (cy0 >= b.Y0 + ry && cy1 <= b.Y1 - ry);
  if (inside && clearOfCorners) {
    const TBlendColumn column(FCr, blend, cx0, cy0, cx1, cy1);
    if (!column.Empty()) {
      column.FillRows(cx0, cy0, cx1, cy1);
    } else {
      cairo_rectangle(FCr, b.X0, b.Y0, b.Width(), b.Height());
      fill();
    }
  } else if (!FillBlendByParts(FCr, blend, b, ellipseWidth / 2.0, ellipseHeight / 2.0)) {
    // Off whole device pixels: one fill of the outline.
    RoundRectPath(FCr, b, ellipseWidth / 2.0, ellipseHeight / 2.0);
    fill();
  }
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
