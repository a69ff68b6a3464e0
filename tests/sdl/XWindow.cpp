/*
 * Each call opens its own connection to the default X display and closes it before returning, so
 * calls share no client state and a failed open shows in the return value.
 */
#include "XWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

unsigned long PixelAt(const std::string& xid, int x, int y) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return ~0ul;
  unsigned long pixel = ~0ul;
  if (XImage* image = XGetImage(display, std::stoul(xid), x, y, 1, 1, AllPlanes, ZPixmap)) {
    // Keeping only the low 24 bits means a pixel that was read can never equal the ~0 failure
    // value.
    pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return pixel;
}

bool SendDeleteWindow(const std::string& xid) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = std::stoul(xid);
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window; XCloseDisplay
  // flushes the queued request.
  XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
  XCloseDisplay(display);
  return true;
}

bool BindKeysym(const char* name) {
  const KeySym keysym = XStringToKeysym(name);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr || keysym == NoSymbol) {
    if (display != nullptr) XCloseDisplay(display);
    return false;
  }
  bool bound = XKeysymToKeycode(display, keysym) != 0;
  int minCode = 0, maxCode = 0, perCode = 0;
  XDisplayKeycodes(display, &minCode, &maxCode);
  KeySym* map = XGetKeyboardMapping(display, minCode, maxCode - minCode + 1, &perCode);
  // Skipped when the keysym already has a keycode; otherwise only a wholly empty keycode is taken,
  // so no existing key changes.
  for (int code = maxCode; !bound && map != nullptr && code >= minCode; --code) {
    // With minCode 8 and perCode 7, code 10 starts at index 14.
    const KeySym* symbols = map + (code - minCode) * perCode;
    bool spare = true;
    for (int i = 0; i < perCode; ++i) spare = spare && symbols[i] == NoSymbol;
    if (!spare) continue;
    KeySym both[2] = {keysym, keysym};
    XChangeKeyboardMapping(display, code, 2, both, 1);
    XSync(display, False);
    bound = true;
  }
  if (map != nullptr) XFree(map);
  XCloseDisplay(display);
  return bound;
}
