/*
 * Puts a filter in front of Xlib's process-wide error handler, once: a second installation would
 * save the filter as its own predecessor and recurse without end.
 */
#include "backends/sdl/XErrors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace Win {
namespace {

XErrorHandler previousHandler = nullptr;
bool installed = false;

int IgnoreStaleWakeup(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return previousHandler ? previousHandler(display, error) : 0;
}

}  // namespace

void TolerateStaleWakeups() {
  if (installed) return;
  installed = true;
  previousHandler = XSetErrorHandler(&IgnoreStaleWakeup);
}

}  // namespace Win
