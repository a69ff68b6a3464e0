// A connection of the test's own to the X server named by DISPLAY, for one question or
// request; its errors are noted (TXErrorTrap) for its life. Private to the X test support.
#pragma once

#include <X11/Xlib.h>

#include "support/x11/TXErrorTrap.h"

class TXConnection {
 public:
  TXConnection();
  ~TXConnection();
  TXConnection(const TXConnection&) = delete;
  TXConnection& operator=(const TXConnection&) = delete;

  // nullptr when the server cannot be reached.
  Display* operator*() const { return FDisplay; }
  Window Root() const { return DefaultRootWindow(FDisplay); }
  // True when every request so far succeeded.
  bool Ok();

 private:
  TXErrorTrap FTrap;  // set before the connection opens, put back after it closes
  Display* FDisplay;
};
