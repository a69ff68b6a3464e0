/*
 * Defines one RandR monitor per area, named TEST-0, TEST-1 and so on, and deletes them by those
 * names on a second connection.
 */
#include "support/x11/TMonitors.h"

#include <X11/extensions/Xrandr.h>

#include "support/x11/TXConnection.h"

TMonitors::TMonitors(const std::vector<TMonitorArea>& areas) {
  TXConnection display;
  if (*display == nullptr) return;
  for (const TMonitorArea& area : areas) {
    // Recorded before the request, so that the destructor finds the name again.
    FNames.push_back("TEST-" + std::to_string(FNames.size()));
    XRRMonitorInfo* monitor = XRRAllocateMonitor(*display, 0);
    if (monitor == nullptr) return;
    monitor->name = XInternAtom(*display, FNames.back().c_str(), False);
    monitor->primary = area.Primary;
    monitor->automatic = False;
    monitor->x = area.X;
    monitor->y = area.Y;
    monitor->width = area.Width;
    monitor->height = area.Height;
    // 96 dpi, so the scale stays 1.
    monitor->mwidth = area.Width * 254 / 960;
    // Millimetres, rounded down: 960 pixels give 254, ten inches at 96 dpi.
    monitor->mheight = area.Height * 254 / 960;
    XRRSetMonitor(*display, display.Root(), monitor);
    XRRFreeMonitors(monitor);
  }
  FValid = display.Ok();
}

TMonitors::~TMonitors() {
  TXConnection display;
  if (*display == nullptr) return;
  for (const std::string& name : FNames)
    XRRDeleteMonitor(*display, display.Root(), XInternAtom(*display, name.c_str(), False));
}
