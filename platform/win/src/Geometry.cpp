/*
 * Works out rectangles, the centred place of a frame in its window, and the scale at which a
 * window fits its screen, all from the arguments alone.
 */
#include "win/Backend.h"
#include "win/WinTypes.h"

#include <algorithm>
#include <cmath>

namespace Win {

TRect Intersect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
  // Rectangles that do not meet give crossed edges, replaced here by the default rectangle.
  if (r.IsEmpty()) return {};
  return r;
}

TRect Union(const TRect& a, const TRect& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
          std::max(a.Bottom, b.Bottom)};
}

TFramePlacement CentreFrame(int windowWidth, int windowHeight, int frameWidth, int frameHeight) {
  return {std::max(0, (windowWidth - frameWidth) / 2), std::max(0, (windowHeight - frameHeight) / 2)};
}

// A scale that was asked for is kept even when the window will not fit. Otherwise, on 1920 by 1080
// device pixels at scale 2, a 1280 by 800 window fits at 1.35, which rounds down to 1.25.
double FitWindowScale(const TScreenInfo& screen, int logicalWidth, int logicalHeight) {
  const double own = screen.Scale > 0 ? screen.Scale : 1.0;
  if (screen.ScaleRequested || logicalWidth <= 0 || logicalHeight <= 0) return own;
  const double deviceWidth = screen.DeviceWidth > 0 ? screen.DeviceWidth : screen.Width * own;
  const double deviceHeight = screen.DeviceHeight > 0 ? screen.DeviceHeight : screen.Height * own;
  if (deviceWidth <= 0 || deviceHeight <= 0) return own;
  const double fits = std::min(deviceWidth / logicalWidth, deviceHeight / logicalHeight);
  if (fits >= own) return own;
  // Quarter steps keep lines crisp; below 1 nothing is crisp, and every pixel counts.
  if (fits >= 1.0) return std::max(1.0, std::floor(fits * 4.0) / 4.0);
  return std::max(kMinimumFitScale, fits);
}

}  // namespace Win
