/*
 * Syncs before closing and before judging, so late errors arrive while the trap is set.
 */
#include "support/x11/TXConnection.h"

TXConnection::TXConnection() : FDisplay(XOpenDisplay(nullptr)) {}

TXConnection::~TXConnection() {
  if (FDisplay == nullptr) return;
  XSync(FDisplay, False);
  XCloseDisplay(FDisplay);
}

bool TXConnection::Ok() {
  XSync(FDisplay, False);
  return FTrap.Clean();
}
