// Drawing an opaque colour through a coverage mask straight into the pixels of the image a cairo
// context paints on, as pixman would composite it there, where cairo itself would only add the
// cost of setting up a composite for each small piece (a key's face).
#pragma once

#include <cstdint>
#include <optional>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace Vcl {

// The pixels a context paints on and the part of them it may change: an ARGB32 image cairo writes
// to directly, with no group pushed, the operator OVER, and a clip of one rectangle on whole device
// pixels, within the image ([Left, Right) x [Top, Bottom), device pixels).
struct TDirectTarget {
  cairo_surface_t* Surface = nullptr;
  std::uint32_t* Pixels = nullptr;
  int Stride = 0;  // in pixels
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// A rectangle [X0, X1) x [Y0, Y1) of device space.
struct TDeviceRect {
  double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
};

// The clip as one rectangle; none where it is not one (no clip at all, several rectangles, or
// not rectangles).
std::optional<TDeviceRect> ClipRectangle(cairo_t* cr);

// False where the context is not such a case; the caller then draws through cairo.
bool DirectTarget(cairo_t* cr, TDirectTarget& target);

// The colour's pixel as cairo composites it: each channel of 0..255.
std::uint32_t OpaquePixel(std::uint32_t r, std::uint32_t g, std::uint32_t b);

// The colour over one pixel at coverage a (1..254), rounded as pixman's OVER rounds it.
std::uint32_t BlendPixel(std::uint32_t destination, std::uint32_t colour, std::uint32_t a);

// Tells cairo that [left, right) x [top, bottom) of the target changed, within its clip.
void MarkDirty(const TDirectTarget& target, int left, int top, int right, int bottom);

}  // namespace Vcl
