#include "backends/common/XErrors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <poll.h>

#include <map>
#include <set>
#include <string>
#include <utility>

#include "win/Application.h"

namespace Win {
namespace {

struct THandlerState {
  std::set<Display*> Watched;
  XErrorHandler Previous = nullptr;
  bool Installed = false;
  bool StaleWakeupsPass = false;
  Display* Checked = nullptr;  // the connection whose requests' outcome is being checked
  int* Trapped = nullptr;      // ... and where their error goes
  std::set<std::pair<int, int>> Reported;
  XIOErrorHandler PreviousIo = nullptr;
  std::set<Display*> Surviving;  // connections whose server may go
  std::set<Display*> Lost;       // ... and has gone
  std::map<Display*, std::set<unsigned long>> MayVanish;  // windows another client may destroy
};

// Never destroyed: Xlib calls the handler for as long as the process talks to a server, and a
// backend closed at exit unwatches its connection after ordinary statics are gone.
THandlerState& State() {
  static THandlerState& state = *new THandlerState;
  return state;
}

bool OfAVanishedWindow(const THandlerState& state, Display* display, const XErrorEvent* error) {
  if (error->error_code != BadWindow && error->error_code != BadDrawable) return false;
  const auto windows = state.MayVanish.find(display);
  return windows != state.MayVanish.end() && windows->second.contains(error->resourceid);
}

int OnXError(Display* display, XErrorEvent* error) {
  THandlerState& state = State();
  if (OfAVanishedWindow(state, display, error)) return 0;
  if (state.Trapped != nullptr && state.Checked == display) {
    *state.Trapped = error->error_code;
    return 0;
  }
  if (state.Watched.contains(display)) {
    // Giving the keyboard to a window a window manager has not mapped yet: it is given again
    // once the window is mapped.
    if (error->request_code == X_SetInputFocus && error->error_code == BadMatch) return 0;
    if (state.Reported.insert({error->request_code, error->error_code}).second) {
      char text[160] = {};
      XGetErrorText(display, error->error_code, text, sizeof text);
      Diagnostic("X error ignored: " + std::string(text) + " (request " + std::to_string(error->request_code) +
                 "." + std::to_string(error->minor_code) + ")");
    }
    return 0;
  }
  if (state.StaleWakeupsPass && error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return state.Previous ? state.Previous(display, error) : 0;
}

// The server of a connection has gone. For one that survives it, Xlib's line is not printed
// and the exit handler below is called next; any other goes to the handler before ours (Xlib's
// own prints its line and ends the process).
int OnXIOError(Display* display) {
  THandlerState& state = State();
  if (state.Surviving.contains(display)) {
    state.Lost.insert(display);
    return 0;
  }
  return state.PreviousIo != nullptr ? state.PreviousIo(display) : 0;
}

// Returning is what keeps Xlib from calling exit(): the call that found the server gone returns
// as a failed one, and every later call on the connection returns at once.
void OnXIOErrorExit(Display* display, void*) { State().Lost.insert(display); }

void Install() {
  THandlerState& state = State();
  if (state.Installed) return;
  state.Installed = true;
  state.Previous = XSetErrorHandler(&OnXError);
  state.PreviousIo = XSetIOErrorHandler(&OnXIOError);
}

}  // namespace

void WatchXErrors(Display* display) {
  Install();
  State().Watched.insert(display);
  SurviveXServerLoss(display);
}

void UnwatchXErrors(Display* display) {
  State().Watched.erase(display);
  ForgetXServerLoss(display);
}

void SurviveXServerLoss(Display* display) {
  if (display == nullptr) return;
  Install();
  State().Surviving.insert(display);
  XSetIOErrorExitHandler(display, &OnXIOErrorExit, nullptr);
}

void ForgetXServerLoss(Display* display) {
  THandlerState& state = State();
  state.Surviving.erase(display);
  state.Lost.erase(display);
  state.MayVanish.erase(display);
}

void AllowWindowToVanish(Display* display, unsigned long window) {
  Install();
  State().MayVanish[display].insert(window);
}

void ForgetVanishingWindow(Display* display, unsigned long window) {
  const auto windows = State().MayVanish.find(display);
  if (windows != State().MayVanish.end()) windows->second.erase(window);
}

int CheckedXRequests(Display* display, const std::function<void()>& requests) {
  Install();
  THandlerState& state = State();
  int error = 0;
  // The check around it, if any, is back when this one ends, also by an exception.
  struct TCheck {
    THandlerState& State;
    Display* OuterDisplay;
    int* OuterTrapped;
    ~TCheck() {
      State.Checked = OuterDisplay;
      State.Trapped = OuterTrapped;
    }
  } check{state, state.Checked, state.Trapped};
  state.Checked = display;
  state.Trapped = &error;
  requests();
  XSync(display, False);
  return error;
}

void TolerateStaleWakeups() {
  Install();
  State().StaleWakeupsPass = true;
}

bool XServerGone(Display* display) {
  if (State().Lost.contains(display)) return true;
  // A hang-up is reported whatever was asked for; POLLRDHUP also tells of a TCP connection the
  // server's side has shut down. Events still unread do not count: they are only POLLIN.
  pollfd connection{ConnectionNumber(display), POLLRDHUP, 0};
  return poll(&connection, 1, 0) > 0 && (connection.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) != 0;
}

std::string XDisplayDescription(Display* display) {
  const char* name = display != nullptr ? DisplayString(display) : nullptr;
  return std::string("the X display \"") + (name != nullptr ? name : "") + "\"";
}

std::string XConnectionLoss(Display* display) {
  const std::string name =
      display != nullptr && DisplayString(display) != nullptr ? DisplayString(display) : "";
  // A fresh connection tells a server that is still there from one that has gone; it asks
  // nothing and is closed at once.
  bool answers = false;
  if (!name.empty())
    if (Display* fresh = XOpenDisplay(name.c_str())) {
      answers = true;
      XCloseDisplay(fresh);
    }
  return "the connection to " + XDisplayDescription(display) +
         (answers ? " was closed by the X server or another client"
                  : " was lost: its X server has gone");
}

}  // namespace Win
