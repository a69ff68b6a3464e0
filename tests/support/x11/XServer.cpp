#include "support/x11/XServer.h"

// Before Xlib, whose None and Bool macros GoogleTest's own names would meet.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "support/Patience.h"
#include "support/x11/TXConnection.h"

namespace {

std::string Title(Display* display, Window window, TTitle which) {
  const Atom name = XInternAtom(display, which == TTitle::NetWmName ? "_NET_WM_NAME" : "WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  std::string title;
  // The length counts 32-bit units, so at most 4096 bytes of title are read.
  if (XGetWindowProperty(display, window, name, 0, 1024, False, AnyPropertyType, &type, &format, &count, &left,
                         &data) == Success &&
      data != nullptr) {
    // _NET_WM_NAME counts only as UTF-8; WM_NAME is compared byte for byte whatever its type.
    if (format == 8 && (which == TTitle::WmName || type == utf8))
      title.assign(reinterpret_cast<const char*>(data), count);
    XFree(data);
  }
  return title;
}

}  // namespace

unsigned long PixelAt(TXWindowId window, int x, int y) {
  TXConnection display;
  if (*display == nullptr) return ~0ul;
  // Cannot be mistaken for a colour, since a pixel that was read is masked to 24 bits.
  unsigned long pixel = ~0ul;
  // The request fails, and the result stays ~0, when the window is not viewable or the point lies
  // outside it.
  if (XImage* image = XGetImage(*display, window.Value, x, y, 1, 1, AllPlanes, ZPixmap)) {
    pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
  }
  return pixel;
}

std::optional<TOnScreen> OnScreen(TXWindowId window) {
  TXConnection display;
  if (*display == nullptr) return std::nullopt;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(*display, window.Value, &attributes) || !display.Ok()) return std::nullopt;
  int x = 0, y = 0;
  Window child = 0;
  // Translates the window's own origin to the root, because the attributes' x and y are relative
  // to the parent and refer to the border's outer corner.
  XTranslateCoordinates(*display, window.Value, display.Root(), 0, 0, &x, &y, &child);
  if (!display.Ok()) return std::nullopt;
  return TOnScreen{x, y, attributes.width, attributes.height, attributes.border_width,
                   attributes.map_state == IsViewable};
}

std::optional<TProperty> PropertyOf(TXWindowId window, const char* name) {
  TXConnection display;
  if (*display == nullptr) return std::nullopt;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(*display, window.Value, XInternAtom(*display, name, False), 0, 1 << 16,
                                        False, AnyPropertyType, &type, &format, &count, &after, &data);
  // A property that does not exist is still answered with Success; only the type, None (0), tells.
  if (status != Success || !display.Ok() || type == 0) {
    if (data != nullptr) XFree(data);
    return std::nullopt;
  }
  TProperty property;
  if (char* typeName = XGetAtomName(*display, type)) {
    property.Type = typeName;
    XFree(typeName);
  }
  // A property in 16-bit items matches neither format below and comes back with its type name
  // alone.
  if (format == 8) property.Bytes.assign(reinterpret_cast<const char*>(data), count);
  // Xlib hands 32-bit items back as longs.
  if (format == 32) {
    const auto* values = reinterpret_cast<const long*>(data);
    property.Values.assign(values, values + count);
  }
  XFree(data);
  return property;
}

std::vector<std::string> AtomsOf(TXWindowId window, const char* name) {
  std::vector<std::string> names;
  const std::optional<TProperty> property = PropertyOf(window, name);
  if (!property || property->Type != "ATOM") return names;
  TXConnection display;
  if (*display == nullptr) return names;
  for (const long atom : property->Values) {
    char* text = XGetAtomName(*display, static_cast<Atom>(atom));
    // An atom without a name still takes its place as an empty string, so positions match the
    // property's.
    names.emplace_back(text != nullptr ? text : "");
    if (text != nullptr) XFree(text);
  }
  return names;
}

TXWindowId TopLevelTitled(const std::string& title, TTitle which, TMapping mapping) {
  TXConnection display;
  if (*display == nullptr) return {};
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(*display, display.Root(), &root, &parent, &children, &count) == 0) return {};
  TXWindowId found;
  // The children come in stacking order from the bottom, so the lowest match wins when several
  // windows share the title.
  for (unsigned int i = 0; i < count && !found; ++i) {
    // A window can vanish between two requests (a dialog closing under the test): the
    // connection notes the error and the window is passed over.
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(*display, children[i], &attributes) == 0) continue;
    if (mapping == TMapping::Viewable && attributes.map_state != IsViewable) continue;
    if (Title(*display, children[i], which) == title) found = {children[i]};
  }
  if (children != nullptr) XFree(children);
  return found;
}

TXWindowId FocusWindow() {
  TXConnection display;
  if (*display == nullptr) return {};
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(*display, &focus, &revert);
  // None (0) and PointerRoot (1) are special answers, not windows.
  return focus == None || focus == PointerRoot ? TXWindowId{} : TXWindowId{focus};
}

// The empty id makes the coordinates count from the root window.
unsigned long CursorSerialAt(int x, int y) { return CursorSerialOver({}, x, y); }

unsigned long CursorSerialOver(TXWindowId window, int x, int y) {
  TXConnection display;
  if (*display == nullptr) return 0;
  // With no source window the pointer moves from wherever it is. If the target window is gone the
  // warp fails, and the check below returns 0 instead of naming the cursor at the old place.
  XWarpPointer(*display, None, window ? window.Value : display.Root(), 0, 0, 0, 0, x, y);
  if (!display.Ok()) return 0;
  XFixesCursorImage* image = XFixesGetCursorImage(*display);
  if (image == nullptr) return 0;
  const unsigned long serial = image->cursor_serial;
  XFree(image);
  return serial;
}

// Takes a number as unused when it has no socket file: if X4000 exists and X4001 does not, the
// answer is ":4001".
std::string UnusedDisplayName() {
  int number = 4000;
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
  return ":" + std::to_string(number);
}

std::vector<TXWindowId> StackingOrder() {
  TXConnection display;
  std::vector<TXWindowId> order;
  if (*display == nullptr) return order;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(*display, display.Root(), &root, &parent, &children, &count) != 0) {
    for (unsigned i = 0; i < count; ++i) order.push_back({children[i]});
    if (children != nullptr) XFree(children);
  }
  return order;
}

bool StackedAbove(TXWindowId upper, TXWindowId lower) {
  const std::vector<TXWindowId> order = StackingOrder();
  const auto at = [&](TXWindowId window) { return std::find(order.begin(), order.end(), window); };
  return at(upper) != order.end() && at(lower) != order.end() && at(upper) > at(lower);
}

TOnScreen WhenViewable(TXWindowId window) {
  std::optional<TOnScreen> state;
  TestSupport::WaitFor([&] {
    state = OnScreen(window);
    return state && state->Viewable;
  });
  // If the last look found no window, this gives a default state, with Viewable false.
  return state.value_or(TOnScreen{});
}

unsigned long PixelOnceItIs(TXWindowId window, int x, int y, unsigned long rgb) {
  unsigned long pixel = ~0ul;
  TestSupport::WaitFor([&] {
    pixel = PixelAt(window, x, y);
    // The ~0 of a failed reading never equals a 24-bit colour, so an unreadable pixel keeps the
    // wait going.
    return pixel == (rgb & 0xFFFFFF);
  });
  return pixel;
}

// The arguments pass through the shell, so the caller quotes what needs it. A failure marks the
// test failed but lets it run on.
void Xdotool(const std::string& arguments) {
  const std::string command = "LC_ALL=C.UTF-8 xdotool " + arguments;
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

bool SendDeleteWindow(TXWindowId window) {
  TXConnection display;
  if (*display == nullptr) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window.Value;
  event.xclient.message_type = XInternAtom(*display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(*display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With no event mask the server delivers the event to the client that created the window. True
  // means only that it was sent, not that the window closed.
  XSendEvent(*display, event.xclient.window, False, NoEventMask, &event);
  return true;
}

bool BindKeysym(const char* name) {
  const KeySym keysym = XStringToKeysym(name);
  TXConnection display;
  if (*display == nullptr || keysym == NoSymbol) return false;
  // A keysym that already has a keycode leaves the keyboard mapping as it is.
  bool bound = XKeysymToKeycode(*display, keysym) != 0;
  int minCode = 0, maxCode = 0, perCode = 0;
  XDisplayKeycodes(*display, &minCode, &maxCode);
  KeySym* map = XGetKeyboardMapping(*display, minCode, maxCode - minCode + 1, &perCode);
  for (int code = maxCode; !bound && map != nullptr && code >= minCode; --code) {
    // The table holds perCode symbols for each keycode, starting at minCode: with minCode 8 and
    // perCode 7, code 10 begins at index 14. A keycode is spare only when all its symbols are
    // empty.
    const KeySym* symbols = map + (code - minCode) * perCode;
    bool spare = true;
    for (int i = 0; i < perCode; ++i) spare = spare && symbols[i] == NoSymbol;
    if (!spare) continue;
    // Both the plain and the shifted position get the keysym, so Shift does not change what the
    // key means.
    KeySym both[2] = {keysym, keysym};
    XChangeKeyboardMapping(*display, code, 2, both, 1);
    XSync(*display, False);
    bound = true;
  }
  if (map != nullptr) XFree(map);
  return bound;
}

bool ResizeWindow(TXWindowId window, int width, int height) {
  TXConnection display;
  if (*display == nullptr) return false;
  XResizeWindow(*display, window.Value, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(*display, False);
  // Also false when the window no longer exists, as the resize then raises an error.
  return display.Ok();
}

bool EnableAutoRepeat() {
  TXConnection display;
  if (*display == nullptr) return false;
  XKeyboardControl control{};
  control.auto_repeat_mode = AutoRepeatModeOn;
  XChangeKeyboardControl(*display, KBAutoRepeatMode, &control);
  // Read back from the server, so that the result tells the actual setting and not just that the
  // request was accepted.
  XKeyboardState state{};
  XGetKeyboardControl(*display, &state);
  return display.Ok() && state.global_auto_repeat == AutoRepeatModeOn;
}
