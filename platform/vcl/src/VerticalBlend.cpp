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

// One column of the blend as cairo renders it over the span's rows: its pixel (0, j) is the
// device pixel (span.Left, span.Top + j), under the canvas's transform. Null when cairo cannot
// make the image.
cairo_surface_t* RenderColumn(cairo_t* cr, cairo_pattern_t* blend, const TDeviceSpan& span) {
  cairo_surface_t* column = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, span.Bottom - span.Top);
  if (cairo_surface_status(column) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(column);
    return nullptr;
  }
  cairo_surface_set_device_offset(column, -span.Left, -span.Top);
  cairo_matrix_t ctm;
  cairo_get_matrix(cr, &ctm);
  cairo_t* c = cairo_create(column);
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
    std::memcpy(&colour, colours + static_cast<std::size_t>(y - span.Top) * columnStride, sizeof colour);
    unsigned char* row = pixels + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(span.Left) * 4;
    std::wmemset(reinterpret_cast<wchar_t*>(row), colour, width);
  }
  cairo_surface_mark_dirty_rectangle(target, span.Left, span.Top, span.Right - span.Left, span.Bottom - span.Top);
}

}  // namespace

bool FillRowsOfVerticalBlend(cairo_t* cr, cairo_pattern_t* blend, double x0, double y0, double x1, double y1) {
  cairo_surface_t* target = cairo_get_target(cr);
  TDeviceSpan span{};
  if (!WholeDeviceSpan(cr, target, x0, y0, x1, y1, span)) return false;
  if (span.Left >= span.Right || span.Top >= span.Bottom) return true;
  cairo_surface_t* column = RenderColumn(cr, blend, span);
  if (column == nullptr) return false;
  CopyColumnAcross(target, column, span);
  cairo_surface_destroy(column);
  return true;
}

}  // namespace Vcl
