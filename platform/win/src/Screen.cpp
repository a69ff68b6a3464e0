// The scale policy and the window's place on the screen (win/Screen.h), the one place that
// decides them for every backend.
#include "win/Screen.h"

#include <algorithm>
#include <cmath>

#include "backends/common/Scale.h"

namespace Win {

// A requested scale replaces the display's own rather than multiplying it; the device size is
// passed on unchanged.
TScreenInfo ScreenFromFacts(const TDisplayFacts& facts, std::optional<double> requested) {
  const double own = facts.Scale > 0 ? facts.Scale : 1.0;
  const double scale = requested.value_or(own);
  return {.Width = LogicalLength(facts.DeviceWidth, scale),
          .Height = LogicalLength(facts.DeviceHeight, scale),
          .Scale = scale,
          .DeviceWidth = facts.DeviceWidth,
          .DeviceHeight = facts.DeviceHeight,
          .ScaleRequested = requested.has_value()};
}

TScreenInfo ScreenOf(TBackend& backend) {
  // Read before the backend is asked, so a malformed EDITA_SCALE throws first.
  const std::optional<double> requested = ScaleFromEnvironment();
  return ScreenFromFacts(backend.Screen(), requested);
}

TScreenInfo CurrentScreen() { return ScreenOf(CurrentBackend()); }

namespace {

// Without a device width it is rebuilt from the logical one: 1280 at a scale of 1.5 gives 1920.
double DeviceWidthOf(const TScreenInfo& screen, double own) {
  return screen.DeviceWidth > 0 ? screen.DeviceWidth : screen.Width * own;
}
double DeviceHeightOf(const TScreenInfo& screen, double own) {
  return screen.DeviceHeight > 0 ? screen.DeviceHeight : screen.Height * own;
}

}  // namespace

// A window that fits keeps the screen's own scale. One of 1200 x 800 on 1920 x 1080 device pixels
// at scale 2 does not: min(1.6, 1.35) = 1.35, rounded down to 1.25.
double FitWindowScale(const TScreenInfo& screen, int logicalWidth, int logicalHeight) {
  const double own = screen.Scale > 0 ? screen.Scale : 1.0;
  // A scale the user asked for stands even when the window then exceeds the screen.
  if (screen.ScaleRequested || logicalWidth <= 0 || logicalHeight <= 0) return own;
  const double deviceWidth = DeviceWidthOf(screen, own);
  const double deviceHeight = DeviceHeightOf(screen, own);
  if (deviceWidth <= 0 || deviceHeight <= 0) return own;
  const double fits = std::min(deviceWidth / logicalWidth, deviceHeight / logicalHeight);
  if (fits >= own) return own;
  // Quarter steps keep lines crisp; below 1 nothing is crisp, and every pixel counts.
  if (fits >= 1.0) return std::max(1.0, std::floor(fits * 4.0) / 4.0);
  return std::max(kMinimumFitScale, fits);
}

TWindowPlace PlaceWindow(const TScreenInfo& screen, int logicalWidth, int logicalHeight) {
  const double scale = FitWindowScale(screen, logicalWidth, logicalHeight);
  const double own = screen.Scale > 0 ? screen.Scale : 1.0;
  // The monitor measured in the window's own logical pixels.
  const double width = DeviceWidthOf(screen, own) / scale;
  const double height = DeviceHeightOf(screen, own) / scale;
  // At 1.25 that monitor measures 1536 x 864, so the 1200 x 800 window goes to (168, 32). A window
  // larger than the monitor starts at 0, which keeps its top left corner visible.
  return {scale, std::max(0, static_cast<int>(std::floor((width - logicalWidth) / 2))),
          std::max(0, static_cast<int>(std::floor((height - logicalHeight) / 2)))};
}

}  // namespace Win
