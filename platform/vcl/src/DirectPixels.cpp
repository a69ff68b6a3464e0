#include "DirectPixels.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace Vcl {
namespace {

// The four 8-bit channels of x each times a / 255, rounded as pixman rounds the product
// ((t + t / 256) / 256 with t = x * a + 128), two channels to a 32-bit word as pixman does it.
inline std::uint32_t MulUn8x4(std::uint32_t x, std::uint32_t a) {
  std::uint32_t rb = (x & 0x00FF00FFu) * a + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  std::uint32_t ag = ((x >> 8) & 0x00FF00FFu) * a + 0x00800080u;
  ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
  return ag | rb;
}

// The four channels of x and y added, each held at 255.
inline std::uint32_t AddSaturatedUn8x4(std::uint32_t x, std::uint32_t y) {
  std::uint32_t rb = (x & 0x00FF00FFu) + (y & 0x00FF00FFu);
  rb |= 0x01000100u - ((rb >> 8) & 0x00FF00FFu);
  std::uint32_t ag = ((x >> 8) & 0x00FF00FFu) + ((y >> 8) & 0x00FF00FFu);
  ag |= 0x01000100u - ((ag >> 8) & 0x00FF00FFu);
  return (ag & 0x00FF00FFu) << 8 | (rb & 0x00FF00FFu);
}

bool Whole(double v) { return v == std::floor(v); }

}  // namespace

std::optional<TDeviceRect> ClipRectangle(cairo_t* cr) {
  // The list is in user space: read under no transform, it is in device space.
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
  cairo_restore(cr);
  std::optional<TDeviceRect> one;
  if (clip->status == CAIRO_STATUS_SUCCESS && clip->num_rectangles == 1) {
    const cairo_rectangle_t& r = clip->rectangles[0];
    one = TDeviceRect{r.x, r.y, r.x + r.width, r.y + r.height};
  }
  cairo_rectangle_list_destroy(clip);
  return one;
}

bool DirectTarget(cairo_t* cr, TDirectTarget& target) {
  cairo_surface_t* surface = cairo_get_target(cr);
  if (cairo_get_group_target(cr) != surface || cairo_get_operator(cr) != CAIRO_OPERATOR_OVER ||
      cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
    return false;
  double offsetX = 0, offsetY = 0;
  cairo_surface_get_device_offset(surface, &offsetX, &offsetY);
  if (offsetX != 0 || offsetY != 0) return false;
  const std::optional<TDeviceRect> clip = ClipRectangle(cr);
  if (!clip || !Whole(clip->X0) || !Whole(clip->Y0) || !Whole(clip->X1) || !Whole(clip->Y1))
    return false;
  target.Surface = surface;
  target.Left = std::max(0, static_cast<int>(clip->X0));
  target.Top = std::max(0, static_cast<int>(clip->Y0));
  target.Right = std::min(cairo_image_surface_get_width(surface), static_cast<int>(clip->X1));
  target.Bottom = std::min(cairo_image_surface_get_height(surface), static_cast<int>(clip->Y1));
  cairo_surface_flush(surface);
  target.Pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface));
  target.Stride = cairo_image_surface_get_stride(surface) / 4;
  return target.Pixels != nullptr;
}

std::uint32_t OpaquePixel(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return 0xFF000000u | r << 16 | g << 8 | b;
}

std::uint32_t BlendPixel(std::uint32_t d, std::uint32_t colour, std::uint32_t a) {
  // OVER with the colour through coverage a: the colour times a, plus the pixel times what the
  // colour's alpha times a leaves (an opaque colour's alpha is 255, so 255 - a).
  return AddSaturatedUn8x4(MulUn8x4(colour, a), MulUn8x4(d, 0xFF - a));
}

void MarkDirty(const TDirectTarget& target, int left, int top, int right, int bottom) {
  left = std::max(left, target.Left), right = std::min(right, target.Right);
  top = std::max(top, target.Top), bottom = std::min(bottom, target.Bottom);
  if (left < right && top < bottom)
    cairo_surface_mark_dirty_rectangle(target.Surface, left, top, right - left, bottom - top);
}

}  // namespace Vcl
