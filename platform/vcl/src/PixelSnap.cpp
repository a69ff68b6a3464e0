/*
 * Moves rectangle edges to whole device pixels and back to user space, and works out the device
 * pixels a snapped box covers.
 */
#include "PixelSnap.h"

#include <cairo.h>

namespace Vcl {

TBox Snap(cairo_t* cr, double x0, double y0, double x1, double y1) {
  cairo_user_to_device(cr, &x0, &y0);
  cairo_user_to_device(cr, &x1, &y1);
  // Halves go towards plus infinity on both sides of zero: 2.5 gives 3 and -2.5 gives -2.
  x0 = std::floor(x0 + 0.5);
  y0 = std::floor(y0 + 0.5);
  x1 = std::floor(x1 + 0.5);
  y1 = std::floor(y1 + 0.5);
  cairo_device_to_user(cr, &x0, &y0);
  cairo_device_to_user(cr, &x1, &y1);
  return {x0, y0, x1, y1};
}

TBox Snap(cairo_t* cr, const Win::TRect& r) { return Snap(cr, r.Left, r.Top, r.Right, r.Bottom); }

bool DeviceBox(cairo_t* cr, const Win::TRect& r, const TBox& b, TDeviceBox& device) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  // Rotation, shear, mirroring and a zero scale are refused.
  if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0) return false;
  double rx0 = r.Left, ry0 = r.Top, rx1 = r.Right, ry1 = r.Bottom;
  cairo_user_to_device(cr, &rx0, &ry0);
  cairo_user_to_device(cr, &rx1, &ry1);
  if (!IsWholePixel(rx0) || !IsWholePixel(ry0) || !IsWholePixel(rx1) || !IsWholePixel(ry1)) return false;
  double x0 = b.X0, y0 = b.Y0, x1 = b.X1, y1 = b.Y1;
  cairo_user_to_device(cr, &x0, &y0);
  cairo_user_to_device(cr, &x1, &y1);
  // b is snapped already, so rounding only removes the error of converting to user space and back.
  device.X = std::round(x0), device.Y = std::round(y0);
  device.Width = static_cast<int>(std::lround(x1 - x0)), device.Height = static_cast<int>(std::lround(y1 - y0));
  device.ScaleX = m.xx, device.ScaleY = m.yy;
  return device.Width > 0 && device.Height > 0 && device.Width <= 4096 && device.Height <= 4096;
}

}  // namespace Vcl
