#include "VerticalBlend.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "PixelSnap.h"

namespace Vcl {
namespace {

// The device pixels [Left, Right) x [Top, Bottom) of the target.
struct TDeviceSpan {
  int Left, Top, Right, Bottom;
};

// The clip's device pixels, within the target: when the target is an image cairo writes to
// directly, the canvas is only scaled and translated and the clip lies on whole device pixels.
bool WholeDeviceSpan(cairo_t* cr, cairo_surface_t* target, double x0, double y0, double x1, double y1,
                     TDeviceSpan& span) {
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  const cairo_format_t format = cairo_image_surface_get_format(target);
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return false;
  cairo_matrix_t ctm;
  cairo_get_matrix(cr, &ctm);
  if (ctm.xy != 0 || ctm.yx != 0 || ctm.xx <= 0 || ctm.yy <= 0) return false;
  double offsetX = 0, offsetY = 0;
  cairo_surface_get_device_offset(target, &offsetX, &offsetY);
  if (offsetX != 0 || offsetY != 0) return false;
  cairo_user_to_device(cr, &x0, &y0);
  cairo_user_to_device(cr, &x1, &y1);
  if (!IsWholePixel(x0) || !IsWholePixel(y0) || !IsWholePixel(x1) || !IsWholePixel(y1)) return false;
  const int width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
  span.Left = std::max(0, static_cast<int>(std::lround(x0)));
  span.Right = std::min(width, static_cast<int>(std::lround(x1)));
  span.Top = std::max(0, static_cast<int>(std::lround(y0)));
  span.Bottom = std::min(height, static_cast<int>(std::lround(y1)));
  return true;
}

// One column of the blend as cairo renders it over the span's rows: its pixel (0, y) is the
// colour of the target's device row y, for the rows of the span. The column shares the target's
// device rows, with no offset, and is painted through a clip to the span's rows: cairo places a
// blend in pixman's fixed point relative to the middle of what it composites, in device space, so
// only the same rows in the same place give the same colours. (Across a row the colour does not
// change, so which device column it is painted at does not matter.) Null when cairo cannot make
// the image.
cairo_surface_t* RenderColumn(cairo_t* cr, cairo_pattern_t* blend, const TDeviceSpan& span) {
  cairo_surface_t* column = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, span.Bottom);
  if (cairo_surface_status(column) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(column);
    return nullptr;
  }
  cairo_t* c = cairo_create(column);
  cairo_rectangle(c, 0, span.Top, 1, span.Bottom - span.Top);
  cairo_clip(c);
  cairo_matrix_t ctm;
  cairo_get_matrix(cr, &ctm);
  cairo_set_matrix(c, &ctm);
  cairo_set_source(c, blend);
  cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
  cairo_paint(c);
  cairo_destroy(c);
  cairo_surface_flush(column);
  return column;
}

// Sets each row of the span in the target to the column's colour for that row. The rows are
// set with wmemset, as a wide character is a 32-bit pixel here: the C library's vectorised fill
// rather than a loop of single stores, whose speed would hang on where the compiler places it.
void CopyColumnAcross(cairo_surface_t* target, cairo_surface_t* column, const TDeviceSpan& span) {
  static_assert(sizeof(wchar_t) == sizeof(std::uint32_t));
  cairo_surface_flush(target);
  unsigned char* pixels = cairo_image_surface_get_data(target);
  const int stride = cairo_image_surface_get_stride(target);
  const unsigned char* colours = cairo_image_surface_get_data(column);
  const int columnStride = cairo_image_surface_get_stride(column);
  const auto width = static_cast<std::size_t>(span.Right - span.Left);
  for (int y = span.Top; y < span.Bottom; ++y) {
    wchar_t colour;
    std::memcpy(&colour, colours + static_cast<std::size_t>(y) * columnStride, sizeof colour);
    unsigned char* row = pixels + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(span.Left) * 4;
    std::wmemset(reinterpret_cast<wchar_t*>(row), colour, width);
  }
  cairo_surface_mark_dirty_rectangle(target, span.Left, span.Top, span.Right - span.Left, span.Bottom - span.Top);
}

}  // namespace

TBlendColumn::TBlendColumn(cairo_t* cr, cairo_pattern_t* blend, double x0, double y0, double x1, double y1) : FCr(cr) {
  TDeviceSpan span{};
  if (!WholeDeviceSpan(cr, cairo_get_target(cr), x0, y0, x1, y1, span) || span.Left >= span.Right ||
      span.Top >= span.Bottom)
    return;
  FColumn = RenderColumn(cr, blend, span);
  if (FColumn == nullptr) return;
  FLeft = span.Left, FTop = span.Top, FRight = span.Right, FBottom = span.Bottom;
}

TBlendColumn::~TBlendColumn() {
  if (FColumn != nullptr) cairo_surface_destroy(FColumn);
}

void TBlendColumn::FillRows(double x0, double y0, double x1, double y1) const {
  if (FColumn == nullptr) return;
  cairo_user_to_device(FCr, &x0, &y0);
  cairo_user_to_device(FCr, &x1, &y1);
  const TDeviceSpan part{std::max(FLeft, static_cast<int>(std::lround(x0))), std::max(FTop, static_cast<int>(std::lround(y0))),
                         std::min(FRight, static_cast<int>(std::lround(x1))),
                         std::min(FBottom, static_cast<int>(std::lround(y1)))};
  if (part.Left >= part.Right || part.Top >= part.Bottom) return;
  CopyColumnAcross(cairo_get_target(FCr), FColumn, part);
}

void TBlendColumn::SetAsSource() const {
  cairo_pattern_t* source = cairo_pattern_create_for_surface(FColumn);
  // User space to the column's pixels: the canvas's transform, as the column shares the target's
  // device rows; every device column of the target reads the one column.
  cairo_matrix_t m;
  cairo_get_matrix(FCr, &m);
  cairo_pattern_set_matrix(source, &m);
  cairo_pattern_set_extend(source, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(source, CAIRO_FILTER_NEAREST);
  cairo_set_source(FCr, source);
  cairo_pattern_destroy(source);
}

}  // namespace Vcl
