/*
 * Replaces the whole RESOURCE_MANAGER property on one short-lived connection and deletes it on
 * another, so the setting outlasts the connection that made it; resources already there are lost,
 * not merged or restored.
 */
#include "support/x11/TDesktopDpi.h"

#include <X11/Xatom.h>

#include <string>

#include "support/x11/TXConnection.h"

TDesktopDpi::TDesktopDpi(const char* dpi) {
  TXConnection display;
  if (*display == nullptr) return;
  const std::string resources = std::string("Xft.dpi:\t") + dpi + "\n";
  XChangeProperty(*display, display.Root(), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
  FValid = display.Ok();
}

TDesktopDpi::~TDesktopDpi() {
  TXConnection display;
  if (*display != nullptr) XDeleteProperty(*display, display.Root(), XA_RESOURCE_MANAGER);
}
