/*
 * Runs private X servers and window managers as child processes and reads back through Xlib which
 * windows and colours a screen shows. The steps share the DISPLAY variable: a TXServer sets it
 * once its server answers, and the window manager's probe and the full-screen window open whatever
 * it names, so a server has to be up first. A constructor that fails part way leaves an empty
 * display name, a false ready flag or an unset window for the caller to check. Starting and
 * mapping happen in other processes, so those steps poll with WaitFor until the effect is seen.
 */
#include "FieldX11.h"

// Before Xlib, whose None and Bool macros GoogleTest's own names would meet.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>

#include <cstdlib>
#include <functional>

#include "support/Patience.h"
#include "support/x11/TXConnection.h"
#include "support/x11/XServer.h"

using TestProcess::ReadFile;
using TestProcess::TProcess;
using TestSupport::WaitFor;

bool Installed(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

namespace {

bool Reachable(const std::string& display) {
  Display* connection = XOpenDisplay(display.c_str());
  if (connection == nullptr) return false;
  XCloseDisplay(connection);
  return true;
}

}  // namespace

TXServer::TXServer(const std::string& base, const std::vector<std::string>& arguments, const std::string& display)
    : FBase(base) {
  // -noreset: the server would otherwise reset whenever its last client leaves.
  // -displayfd also with a display named: the server says the number once it is its own and
  // takes connections, and says nothing when another server has that display, which then
  // must not pass for this one.
  std::vector<std::string> command{"Xvfb"};
  if (!display.empty()) command.push_back(display);
  command.insert(command.end(), {"-displayfd", "1", "-nolisten", "tcp", "-noreset"});
  command.insert(command.end(), arguments.begin(), arguments.end());
  FProcess = std::make_unique<TProcess>(base, command, std::chrono::seconds(170));
  if (!FProcess->Started()) return;
  std::string number;
  // The newline marks the number as complete: without it, the first byte of "12" could be read as
  // display 1. A finished "12" becomes ":12".
  if (!WaitFor([&] { return (number = ReadFile(base + ".out")).find('\n') != std::string::npos; })) return;
  const std::string name = ":" + number.substr(0, number.find('\n'));
  if (!display.empty() && name != display) return;
  if (!WaitFor([&] { return Reachable(name); })) return;
  FDisplay = name;
  // Set last, so that a start given up earlier leaves DISPLAY as it was and Started() false.
  setenv("DISPLAY", FDisplay.c_str(), 1);
}

std::string TXServer::Log() const { return ReadFile(FBase + ".err"); }

// FDisplay keeps its value, so Display() still names the lost display and Started() stays true
// afterwards.
void TXServer::Kill() {
  if (!FProcess || !FProcess->Started()) return;
  kill(FProcess->Pid(), SIGKILL);
  FProcess->Finish();
}

TWindowManager::TWindowManager(const std::string& base, const std::vector<std::string>& arguments) : FBase(base) {
  FProcess = std::make_unique<TProcess>(base, arguments, std::chrono::seconds(170));
  if (!FProcess->Started()) return;
  FReady = WaitFor([] {
    TXConnection display;
    if (*display == nullptr) return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom check = XInternAtom(*display, "_NET_SUPPORTING_WM_CHECK", False);
    // A missing property, or one of another type, also returns Success but with no items, so the
    // count is what tells that a window is named there.
    const bool set = XGetWindowProperty(*display, display.Root(), check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                                        &after, &data) == Success &&
                     count == 1;
    if (data != nullptr) XFree(data);
    return set;
  });
  // The probe is skipped when no announcement came, which spares a second full wait.
  FReady = FReady && HandlesWindows();
}

// A window manager may announce itself before it handles the requests of the windows that map
// meanwhile, and lose them: it is ready once a window of the test's own, mapped (again, should
// the request be lost) until it is, is shown.
bool TWindowManager::HandlesWindows() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
  XStoreName(display, probe, "window manager probe");
  int round = 0;
  const bool shown = WaitFor([&] {
    // Asks on rounds 0, 20, 40 and so on, which leaves the window manager time to answer one
    // request before the next.
    if (round++ % 20 == 0) XMapWindow(display, probe);
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, probe, &attributes) && attributes.map_state == IsViewable;
  });
  XDestroyWindow(display, probe);
  XCloseDisplay(display);
  return shown;
}

std::string TWindowManager::Log() const { return ReadFile(FBase + ".err"); }

namespace {

// Gives an empty string when the property is missing or not UTF8_STRING. The length 1024 counts
// 32-bit units, so a title is read up to 4096 bytes.
std::string NetWmName(Display* display, Window window) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False,
                         XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr) {
    if (format == 8) name.assign(reinterpret_cast<const char*>(data), count);
    XFree(data);
  }
  return name;
}

// Depth first, and 0 when nothing matches. XQueryTree lists children from the bottom of the stack
// up, so of two siblings with the same title the lower one is found.
Window Search(Display* display, Window parent, const std::string& title) {
  Window root = 0, up = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    XWindowAttributes attributes{};
    // A window below an unmapped one can't be viewable, so the whole subtree is passed over.
    if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable) continue;
    found = NetWmName(display, children[i]) == title ? children[i] : Search(display, children[i], title);
  }
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

TXWindowId ViewableTitled(const std::string& title) {
  TXConnection display;
  if (*display == nullptr) return {};
  return {Search(*display, display.Root(), title)};
}

std::optional<TGeometry> GeometryOf(TXWindowId window) {
  const std::optional<TOnScreen> on = OnScreen(window);
  if (!on) return std::nullopt;
  return TGeometry{on->X, on->Y, on->Width, on->Height};
}

// The failure value ~0 can't be mistaken for a colour, as those end at 0xFFFFFF.
unsigned long ScreenPixel(int x, int y) {
  TXConnection display;
  if (*display == nullptr) return ~0ul;
  unsigned long pixel = ~0ul;
  XWindowAttributes root{};
  XGetWindowAttributes(*display, display.Root(), &root);
  if (XImage* image = XGetImage(*display, display.Root(), x, y, 1, 1, AllPlanes, ZPixmap)) {
    const unsigned long value = XGetPixel(image, 0, 0);
    // In the colours of the screen's visual, widened to 8 bits a channel.
    XColor colour{};
    colour.pixel = value;
    XQueryColor(*display, root.colormap, &colour);
    // XQueryColor gives 16 bits a channel whatever the depth, and the high byte is kept: on a
    // 5-6-5 screen, pixel 0xF800 has red 0xFFFF and comes out as 0xFF0000.
    pixel = (colour.red >> 8) << 16 | (colour.green >> 8) << 8 | (colour.blue >> 8);
    XDestroyImage(image);
  }
  return display.Ok() ? pixel : ~0ul;
}

TFullScreenWindow::TFullScreenWindow(unsigned long rgb) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  FDisplay = display;
  const int screen = DefaultScreen(display);
  XColor colour{};
  // Multiplying by 257 repeats the byte, so 0xC0 becomes 0xC0C0 and 0xFF the full 0xFFFF;
  // ScreenPixel's shift by 8 then gets the same byte back.
  colour.red = static_cast<unsigned short>(((rgb >> 16) & 0xFF) * 257);
  colour.green = static_cast<unsigned short>(((rgb >> 8) & 0xFF) * 257);
  colour.blue = static_cast<unsigned short>((rgb & 0xFF) * 257);
  XAllocColor(display, DefaultColormap(display, screen), &colour);
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0,
                                            static_cast<unsigned>(DisplayWidth(display, screen)),
                                            static_cast<unsigned>(DisplayHeight(display, screen)), 0, 0, colour.pixel);
  const Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  // Set before the first map request, since a window manager reads the initial state from this
  // property when it takes the window over. Format 32 data is passed to Xlib as longs, which an
  // Atom already is.
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&fullScreen), 1);
  XStoreName(display, window, "the application behind");
  // Mapped again should a window manager busy starting lose the request.
  int round = 0;
  WaitFor([&] {
    if (round++ % 20 == 0) XMapWindow(display, window);
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
  });
  // Stored whether or not the wait succeeded: a set Id() means the window was created, and a
  // caller that needs it visible has to look at the screen.
  FWindow = {window};
}

TFullScreenWindow::~TFullScreenWindow() {
  // Closing the connection also destroys the window, which belongs to it.
  if (FDisplay != nullptr) XCloseDisplay(static_cast<Display*>(FDisplay));
}
