/*
 * Sizes a surface and its buffer around a frame and maps positions back into that frame.
 * LayoutSurface first makes its input usable, then lets NeedsViewport choose between fractional
 * and whole scaling, and centres the frame once the buffer size is settled. FrameCoordinate takes
 * the resulting lengths and offset to undo that placement.
 */
#include "backends/wayland/WaylandLayout.h"

#include <algorithm>
#include <cmath>

namespace Win {

int IntegerScale(double outputScale) {
  return std::max(1, static_cast<int>(std::lround(outputScale)));
}

bool NeedsViewport(int frameWidth, int frameHeight, double outputScale) {
  const int whole = IntegerScale(outputScale);
  return std::abs(outputScale - whole) > 1e-6 || frameWidth % whole != 0 || frameHeight % whole != 0;
}

TSurfaceLayout LayoutSurface(int frameWidth, int frameHeight, int configuredWidth, int configuredHeight,
                             double outputScale, bool viewporter) {
  TSurfaceLayout layout;
  frameWidth = std::max(1, frameWidth);
  frameHeight = std::max(1, frameHeight);
  // The negated test also catches NaN, which would pass a plain `<= 0`.
  if (!(outputScale > 0) || !std::isfinite(outputScale)) outputScale = 1;
  if (viewporter && NeedsViewport(frameWidth, frameHeight, outputScale)) {
    layout.Viewport = true;
    const auto units = [&](int device) { return std::max(1, static_cast<int>(std::lround(device / outputScale))); };
    layout.SurfaceWidth = std::max(units(frameWidth), configuredWidth);
    layout.SurfaceHeight = std::max(units(frameHeight), configuredHeight);
    // Rounding to units can lose pixels: 101 at scale 2.5 gives 40 units, so 100 pixels; the
    // frame's width is the floor.
    layout.BufferWidth = std::max(frameWidth, static_cast<int>(std::lround(layout.SurfaceWidth * outputScale)));
    layout.BufferHeight = std::max(frameHeight, static_cast<int>(std::lround(layout.SurfaceHeight * outputScale)));
  } else {
    const int whole = IntegerScale(outputScale);
    layout.BufferScale = whole;
    // A frame the scale does not divide gets a buffer one part larger, the rest surround.
    layout.SurfaceWidth = std::max((frameWidth + whole - 1) / whole, configuredWidth);
    layout.SurfaceHeight = std::max((frameHeight + whole - 1) / whole, configuredHeight);
    // Multiplied back because Wayland requires buffer sizes divisible by the buffer scale.
    layout.BufferWidth = layout.SurfaceWidth * whole;
    layout.BufferHeight = layout.SurfaceHeight * whole;
  }
  const TFramePlacement frame = CentreFrame(layout.BufferWidth, layout.BufferHeight, frameWidth, frameHeight);
  layout.FrameX = frame.X;
  layout.FrameY = frame.Y;
  return layout;
}

double FrameCoordinate(double surface, int surfaceLength, int bufferLength, int frameOffset) {
  const double ratio = surfaceLength > 0 ? static_cast<double>(bufferLength) / surfaceLength : 1.0;
  // Negative in the surround before the frame: 10 units at ratio 2 with offset 50 give -30.
  return surface * ratio - frameOffset;
}

}  // namespace Win
