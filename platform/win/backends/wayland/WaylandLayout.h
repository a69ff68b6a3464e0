// Where a frame goes on a Wayland surface: the surface's size in the compositor's units, the
// buffer's in device pixels, how the compositor is told their ratio (an integer buffer scale, or
// a viewport for a fractional one), and where in a buffer larger than the frame (a kiosk shell
// filling the screen) the frame sits. Pure arithmetic, so every case can be checked alone.
#pragma once

#include "win/Backend.h"

namespace Win {

struct TSurfaceLayout {
  int SurfaceWidth = 0;  // compositor units (its logical pixels)
  int SurfaceHeight = 0;
  int BufferWidth = 0;  // device pixels
  int BufferHeight = 0;
  int BufferScale = 1;    // wl_surface.set_buffer_scale; 1 when a viewport is used
  bool Viewport = false;  // a viewport's destination is the surface's size
  int FrameX = 0;  // where the frame sits in the buffer, device pixels
  int FrameY = 0;
  bool operator==(const TSurfaceLayout&) const = default;
};

// The integer buffer scale for a compositor's scale: the nearest whole one, at least 1.
int IntegerScale(double outputScale);

// Whether frames of this size on an output of this scale (device pixels per compositor unit)
// need a viewport: a fractional scale, or a frame the integer scale does not divide.
bool NeedsViewport(int frameWidth, int frameHeight, double outputScale);

// The layout for a frame of this device size. `configured` is the size the compositor gave the
// window (0 when it leaves the choice to the window); larger than the frame's own, the buffer
// takes it and the frame is centred in it; smaller, it is not honoured (the window asks for
// exactly its size). `viewporter`: whether the compositor offers viewports.
TSurfaceLayout LayoutSurface(int frameWidth, int frameHeight, int configuredWidth, int configuredHeight,
                             double outputScale, bool viewporter);

// A surface-local coordinate (compositor units) in device pixels of the frame: scaled by the
// buffer's size over the surface's and less the frame's offset.
double FrameCoordinate(double surface, int surfaceLength, int bufferLength, int frameOffset);

}  // namespace Win
