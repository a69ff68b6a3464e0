// Whole device pixels: rectangles snapped to them, so fills are crisp at any scale, and the one
// tolerance within which a coordinate or a width counts as whole.
#pragma once

#include <cmath>

#include "win/WinTypes.h"

typedef struct _cairo cairo_t;

namespace Vcl {

// How far from a whole pixel a value may lie and still count as one: the rounding error of
// adding up many advances or of scaling and translating a coordinate, far below any fraction
// that shows.
inline constexpr double kPixelTolerance = 1e-6;

inline bool IsWholePixel(double v) { return std::abs(v - std::round(v)) < kPixelTolerance; }

// Widths round up, so a box measured for a text holds all of it; the tolerance absorbs the
// rounding error of adding up many advances.
inline int WholePixels(double width) { return static_cast<int>(std::ceil(width - kPixelTolerance)); }

// A rectangle in user space whose edges lie on whole device pixels. Fills made on it are crisp
// at any scale, and shapes that share an edge in logical pixels still meet without a gap.
struct TBox {
  double X0, Y0, X1, Y1;
  double Width() const { return X1 - X0; }
  double Height() const { return Y1 - Y0; }
  bool Empty() const { return X1 <= X0 || Y1 <= Y0; }
};

TBox Snap(cairo_t* cr, double x0, double y0, double x1, double y1);
TBox Snap(cairo_t* cr, const Win::TRect& r);

// The device pixels of b, a snapping of r, and the canvas's scale: where r's own edges fall on
// whole device pixels (not at odd positions at scale 1.5) and the canvas is only scaled and
// translated. False otherwise, or when the box is empty or larger than 4096 pixels a side.
struct TDeviceBox {
  double X, Y;
  int Width, Height;
  double ScaleX, ScaleY;
};
bool DeviceBox(cairo_t* cr, const Win::TRect& r, const TBox& b, TDeviceBox& device);

}  // namespace Vcl
