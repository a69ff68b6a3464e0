// Logical (96-dpi) pixels and device pixels: the scale factors a display may ask for and the
// roundings every backend makes the same way, so a window has one size and a touch lands on
// one pixel whichever backend shows it.
#pragma once

namespace Win {

// The scale for a resolution: in quarter steps from 1 to 4, so lines stay crisp.
double ScaleForDpi(double dpi);

// A logical position or length on the device, rounded to the nearest pixel.
int DevicePixels(int logical, double scale);
// A device length (a screen's size) in logical pixels, rounded to the nearest.
int LogicalLength(int device, double scale);
// The logical pixel a device coordinate falls in.
int LogicalPixel(double device, double scale);

}  // namespace Win
