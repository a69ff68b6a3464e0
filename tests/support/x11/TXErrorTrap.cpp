#include "support/x11/TXErrorTrap.h"

#include <X11/Xlib.h>

namespace {

// Counted rather than kept: a trap set inside another must not hide the outer one's errors.
int errorCount = 0;

int NoteError(Display*, XErrorEvent*) {
  ++errorCount;
  return 0;
}

}  // namespace

TXErrorTrap::TXErrorTrap() : FPrevious(XSetErrorHandler(&NoteError)), FErrorsBefore(errorCount) {}

TXErrorTrap::~TXErrorTrap() { XSetErrorHandler(FPrevious); }

bool TXErrorTrap::Clean() const { return errorCount == FErrorsBefore; }
