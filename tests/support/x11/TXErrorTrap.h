// While an object lives, the X errors of any of the process's connections are noted instead of
// ending the process, which is Xlib's default answer to asking about a window that is gone or
// not there yet. Objects nest; each puts back the handler it found. Private to the X test
// support: it brings Xlib's macros.
#pragma once

#include <X11/Xlib.h>

class TXErrorTrap {
 public:
  TXErrorTrap();
  ~TXErrorTrap();
  TXErrorTrap(const TXErrorTrap&) = delete;
  TXErrorTrap& operator=(const TXErrorTrap&) = delete;

  // True when no error has arrived since the trap was set; the caller syncs first.
  bool Clean() const;

 private:
  XErrorHandler FPrevious;
  int FErrorsBefore;
};
