#include "support/x11/TSelfRaisingWindow.h"

#include "support/x11/TXErrorTrap.h"

TSelfRaisingWindow::TSelfRaisingWindow(int x, int y, int width, int height, unsigned long rgb) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  FDisplay = display;
  TXErrorTrap trap;
  XSetWindowAttributes attributes{};
  attributes.background_pixel = rgb;
  attributes.event_mask = VisibilityChangeMask;
  const Window window = XCreateWindow(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                      CWBackPixel | CWEventMask, &attributes);
  XMapRaised(display, window);
  XSync(display, False);
  if (trap.Clean()) FWindow = {window};
}

TSelfRaisingWindow::~TSelfRaisingWindow() {
  if (FDisplay == nullptr) return;
  TXErrorTrap trap;
  auto* display = static_cast<Display*>(FDisplay);
  if (FWindow) XDestroyWindow(display, FWindow.Value);
  XSync(display, False);
  XCloseDisplay(display);
}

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
