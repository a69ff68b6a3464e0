#include "support/x11/TSelfRaisingWindow.h"

#include "support/x11/TXErrorTrap.h"

TSelfRaisingWindow::TSelfRaisingWindow(int x, int y, int width, int height, unsigned long rgb)
    : TOtherWindow(x, y, width, height, rgb, VisibilityChangeMask) {}

void TSelfRaisingWindow::Serve() {
  if (!FWindow) return;
  TXErrorTrap trap;
  auto* display = static_cast<Display*>(FDisplay);
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != VisibilityNotify || event.xvisibility.state == VisibilityUnobscured) continue;
    ++FTimesCovered;
    XRaiseWindow(display, FWindow.Value);
    XSetInputFocus(display, FWindow.Value, RevertToPointerRoot, CurrentTime);
  }
  XSync(display, False);
}
