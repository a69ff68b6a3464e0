#include "XQuery.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>

namespace {

// A window can vanish between two requests (a dialog closing under the test); Xlib's default
// answer to the error that follows is to end the whole test program.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

struct TCloseDisplay {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using TDisplay = std::unique_ptr<Display, TCloseDisplay>;

std::string Utf8Title(Display* display, Window window) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  std::string title;
  if (XGetWindowProperty(display, window, name, 0, 1024, False, utf8, &type, &format, &count, &left, &data) ==
          Success &&
      data != nullptr) {
    if (type == utf8 && format == 8) title.assign(reinterpret_cast<const char*>(data), count);
    XFree(data);
  }
  return title;
}

}  // namespace

std::string ViewableWindowTitled(const std::string& titleUtf8) {
  XSetErrorHandler(IgnoreError);
  TDisplay display(XOpenDisplay(nullptr));
  if (!display) return {};
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::string found;
  // No window manager runs under the test's server, so the dialog is a child of the root.
  if (XQueryTree(display.get(), DefaultRootWindow(display.get()), &root, &parent, &children, &count) == 0)
    return {};
  for (unsigned int i = 0; i < count && found.empty(); ++i) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display.get(), children[i], &attributes) == 0 || attributes.map_state != IsViewable)
      continue;
    if (Utf8Title(display.get(), children[i]) == titleUtf8) found = std::to_string(children[i]);
  }
  if (children != nullptr) XFree(children);
  return found;
}

std::string FocusWindow() {
  XSetErrorHandler(IgnoreError);
  TDisplay display(XOpenDisplay(nullptr));
  if (!display) return {};
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display.get(), &focus, &revert);
  return focus == None || focus == PointerRoot ? std::string() : std::to_string(focus);
}
