// The screen as windows see it: a backend's display facts with the scale policy applied once,
// for every backend (EDITA_SCALE, else the display's own scale), and where a window opens on it.
#pragma once

#include <optional>

#include "win/Backend.h"

namespace Win {

struct TScreenInfo {
  int Width = 0;  // logical pixels at Scale
  int Height = 0;
  double Scale = 1.0;  // device pixels per logical pixel
  // The monitor's size in device pixels; 0: Width and Height times Scale.
  int DeviceWidth = 0;
  int DeviceHeight = 0;
  // Scale is the one EDITA_SCALE asks for, honoured as given; otherwise the display's own,
  // which a window may go below to fit the screen.
  bool ScaleRequested = false;
};

// The policy, pure: the scale asked for where there is one, else the display's; the monitor's
// logical size at that scale (device pixels divided by it, rounded to the nearest).
TScreenInfo ScreenFromFacts(const TDisplayFacts& facts, std::optional<double> requested);
// The backend's screen under the policy, EDITA_SCALE read now (ScaleFromEnvironment, which
// throws EBackendUnavailable for a value nobody can mean).
TScreenInfo ScreenOf(TBackend& backend);
// The same for the process-wide backend.
TScreenInfo CurrentScreen();

// The scale a window of this logical size opens at on the screen: the screen's own where the
// whole window fits the monitor at it; else the largest quarter step down to 1 at which it
// fits; below 1 (a screen smaller than the window), the scale at which it just fits, down to
// kMinimumFitScale, where it stays even if it does not fit (and opens at the screen's corner).
// A scale EDITA_SCALE asks for is returned as it is.
inline constexpr double kMinimumFitScale = 0.5;
double FitWindowScale(const TScreenInfo& screen, int logicalWidth, int logicalHeight);

// Where a window of this logical size opens, centred on the monitor: its scale
// (FitWindowScale) and its top left corner in logical pixels of that scale; a screen smaller
// than the window shows its top left corner rather than losing it.
struct TWindowPlace {
  double Scale = 1.0;
  int Left = 0;
  int Top = 0;
};
TWindowPlace PlaceWindow(const TScreenInfo& screen, int logicalWidth, int logicalHeight);

}  // namespace Win
