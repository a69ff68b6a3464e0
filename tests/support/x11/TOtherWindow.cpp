/*
 * Opens an X connection of its own and maps a top-level window on it, so that window behaves as
 * another client's, able to take the input focus and to report which window holds it.
 */
#include "support/x11/TOtherWindow.h"

#include "support/x11/TXErrorTrap.h"

// Errors are trapped only around the object's own requests: in between, the process's handler
// is the one the backend under test installed.
TOtherWindow::TOtherWindow(int x, int y, int width, int height, unsigned long rgb, long eventMask) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  // Kept before the window is made, so the destructor closes the connection even when creation
  // fails.
  FDisplay = display;
  TXErrorTrap trap;
  XSetWindowAttributes attributes{};
  attributes.background_pixel = rgb;
  attributes.event_mask = eventMask;
  const Window window = XCreateWindow(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                      CWBackPixel | CWEventMask, &attributes);
  XMapRaised(display, window);
  // Xlib queues requests and their errors arrive later; this round trip brings them in before
  // Clean() is asked.
  XSync(display, False);
  if (trap.Clean()) FWindow = {window};
}

TOtherWindow::~TOtherWindow() {
  if (FDisplay == nullptr) return;
  TXErrorTrap trap;
  auto* display = static_cast<Display*>(FDisplay);
  if (FWindow) XDestroyWindow(display, FWindow.Value);
  XSync(display, False);
  XCloseDisplay(display);
}

void TOtherWindow::TakeFocus() {
  if (!FWindow) return;
  TXErrorTrap trap;
  auto* display = static_cast<Display*>(FDisplay);
  XSetInputFocus(display, FWindow.Value, RevertToPointerRoot, CurrentTime);
  XSync(display, False);
}

TXWindowId TOtherWindow::FocusNow() const {
  if (FDisplay == nullptr) return {};
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(static_cast<Display*>(FDisplay), &focus, &revert);
  // The server may answer None (0) or PointerRoot (1) here, which are not windows.
  return {focus};
}
