// The x11 backend's input: X events translated into the window system's input events, and the
// wait for them.
#include "backends/x11/TX11Backend.h"

#include "win/Windows.h"

namespace Win {
namespace {
// Xlib's headers make "Expose" a macro.
constexpr TInputEvent::TKind kExposeKind = TInputEvent::TKind::Expose;
}  // namespace
}  // namespace Win

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "backends/common/FrameCopy.h"
#include "backends/common/Scale.h"
#include "backends/common/TNoSigpipe.h"
#include "backends/common/WatchedPoll.h"
#include "backends/x11/X11Atoms.h"

namespace Win {

void TX11Backend::WarmKeyboard() {
  if (FKeyboardWarm) return;
  FKeyboardWarm = true;
  // Xlib fetches the keyboard's mapping from the server when a key is first looked up; done
  // here, once the first frame is on the screen, it is not paid by the first key typed.
  XKeyEvent key{};
  key.type = KeyPress;
  key.display = FDisplay;
  key.window = FRoot;
  key.keycode = XKeysymToKeycode(FDisplay, XK_a);
  char buffer[16];
  KeySym typed = NoSymbol;
  if (key.keycode != 0) {
    XLookupString(&key, buffer, sizeof buffer, &typed, nullptr);
    XLookupKeysym(&key, 0);
  }
}

bool TX11Backend::IsTouchScreen(int device) {
  const auto known = FTouchScreens.find(device);
  if (known != FTouchScreens.end()) return known->second;
  // A touchpad's fingers move the pointer; only a screen's touches press what they land on.
  bool direct = false;
  int count = 0;
  if (XIDeviceInfo* info = XIQueryDevice(FDisplay, device, &count)) {
    for (int i = 0; i < info->num_classes; ++i)
      if (info->classes[i]->type == XITouchClass &&
          reinterpret_cast<const XITouchClassInfo*>(info->classes[i])->mode == XIDirectTouch)
        direct = true;
    XIFreeDeviceInfo(info);
  }
  FTouchScreens[device] = direct;
  return direct;
}

void TX11Backend::TranslateTouch(XEvent& event) {
  XGenericEventCookie& cookie = event.xcookie;
  if (cookie.type != GenericEvent || cookie.extension != FXiOpcode || !XGetEventData(FDisplay, &cookie)) return;
  if (cookie.evtype == XI_TouchBegin || cookie.evtype == XI_TouchUpdate || cookie.evtype == XI_TouchEnd) {
    const auto* touch = static_cast<const XIDeviceEvent*>(cookie.data);
    const HWND window = FWindows.WindowOf(touch->event);
    const TSingleTouch::TId id{touch->sourceid, touch->detail};
    // A touch that goes on outside its window is still the pressing window's.
    const TWindowState* state = FWindows.Find(window != NullWindow ? window : FTouch.Window());
    const double scale = state != nullptr ? state->Scale : FScale;
    const int x = LogicalPixel(touch->event_x - (state != nullptr ? state->OffsetX : 0), scale);
    const int y = LogicalPixel(touch->event_y - (state != nullptr ? state->OffsetY : 0), scale);
    if (cookie.evtype == XI_TouchBegin) {
      if (window != NullWindow && IsTouchScreen(touch->sourceid)) {
        FTouch.Begin(id, window, x, y, FPending);
        if (TWindowState* pressed = FWindows.Find(window)) KeepInFront(window, *pressed);
      }
    } else if (cookie.evtype == XI_TouchUpdate) {
      FTouch.Move(id, x, y, FPending);
    } else {
      FTouch.End(id, x, y, FPending);
    }
  }
  XFreeEventData(FDisplay, &cookie);
}

void TX11Backend::Translate(XEvent& event) {
  if (event.type == GenericEvent) {
    TranslateTouch(event);
    return;
  }
  if (event.type == MappingNotify) {
    // A layout change, or a tool binding a symbol to a spare key: the symbols must be fresh.
    XRefreshKeyboardMapping(&event.xmapping);
    return;
  }
  if (event.type == KeymapNotify) {
    // Sent right after the window gets the keyboard.
    FKeys.NoteHeld(THeldKeys::OfKeymap(event.xkeymap.key_vector));
    return;
  }
  const HWND window = FWindows.WindowOf(event.xany.window);
  TWindowState* state = FWindows.Find(window);
  if (state == nullptr) return;
  switch (event.type) {
    case KeyPress:
    case KeyRelease: TranslateKey(event, window); return;
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify: TranslatePointer(event, window, *state); return;
    case Expose: TranslateExpose(event, window, *state); return;
    case MapNotify:
      if (!state->Focused) Focus(*state);
      return;
    case FocusIn:
      if (event.xfocus.detail != NotifyPointer) state->Focused = true;
      return;
    case FocusOut: TranslateFocusOut(event, window, *state); return;
    case ClientMessage: TranslateClientMessage(event, window); return;
    case ConfigureNotify: TranslateConfigure(event, window, *state); return;
    case VisibilityNotify: TranslateVisibility(event, window, *state); return;
    case DestroyNotify:
      if (event.xdestroywindow.window == state->Native) TranslateDestroy(window, *state);
      return;
    default: return;
  }
}

void TX11Backend::TranslatePointer(XEvent& event, HWND window, TWindowState& state) {
  using TKind = TInputEvent::TKind;
  if (event.type == MotionNotify) {
    if ((event.xmotion.state & Button1Mask) == 0) return;
    FPending.Push(TKind::PointerMove, window,
                  LogicalPixel(event.xmotion.x - state.OffsetX, state.Scale),
                  LogicalPixel(event.xmotion.y - state.OffsetY, state.Scale));
    return;
  }
  if (event.xbutton.button != Button1) return;
  // A press on a window partly covered brings all of it to the front, as a window manager
  // would.
  if (event.type == ButtonPress) KeepInFront(window, state);
  FPending.Push(event.type == ButtonPress ? TKind::PointerDown : TKind::PointerUp, window,
                LogicalPixel(event.xbutton.x - state.OffsetX, state.Scale),
                LogicalPixel(event.xbutton.y - state.OffsetY, state.Scale));
}

void TX11Backend::TranslateKey(XEvent& event, HWND window) {
  using TKind = TInputEvent::TKind;
  XKeyEvent& key = event.xkey;
  const bool press = event.type == KeyPress;
  // A key held down before the window had the keyboard is not the window's.
  bool repeat = false;
  if (!FKeys.Take(key.keycode, press, repeat)) return;
  char buffer[16];
  KeySym typed = NoSymbol;
  XLookupString(&key, buffer, sizeof buffer, &typed, nullptr);
  const std::uint16_t virtualKey = VirtualKeyOf(XLookupKeysym(&key, 0), typed, key.keycode);
  if (virtualKey != 0) FPending.PushKey(press ? TKind::KeyDown : TKind::KeyUp, window, virtualKey, repeat);
  // Ctrl with a letter is a command, not text.
  if (!press || (key.state & ControlMask) != 0) return;
  FPending.PushText(window, FKeyText.Press(typed));
}

void TX11Backend::TranslateExpose(XEvent& event, HWND window, TWindowState& state) {
  if (!state.Shown || event.xexpose.serial < state.ShownSerial) return;
  const XExposeEvent& exposed = event.xexpose;
  const TRect area{exposed.x, exposed.y, exposed.x + exposed.width, exposed.y + exposed.height};
  FillSurround(state, area);
  if (state.Store) {
    const TRect rect = ClipToFrame({area.Left - state.OffsetX, area.Top - state.OffsetY,
                                    area.Right - state.OffsetX, area.Bottom - state.OffsetY},
                                   state.FrameWidth, state.FrameHeight);
    if (!rect.IsEmpty()) UploadStored(state, rect);
    if (exposed.count == 0) XSync(FDisplay, False);
    return;
  }
  // No copy of the frame here: the window paints it again.
  if (exposed.count == 0) FPending.Push(kExposeKind, window);
}

void TX11Backend::TranslateConfigure(XEvent& event, HWND window, TWindowState& state) {
  const XConfigureEvent& configure = event.xconfigure;
  if (configure.window != state.Native || !Resized(state, configure.width, configure.height) ||
      !state.Shown)
    return;
  // The frame sits elsewhere now: the surround and the whole frame, from the shared copy where
  // there is one, else painted again by the window.
  if (!state.Store) {
    FPending.Push(kExposeKind, window);
    return;
  }
  FillSurround(state, {0, 0, state.Width, state.Height});
  UploadStored(state, {0, 0, state.FrameWidth, state.FrameHeight});
  state.Placed = true;
  XSync(FDisplay, False);
}

void TX11Backend::TranslateFocusOut(XEvent& event, HWND window, TWindowState& state) {
  if (event.xfocus.detail == NotifyInferior || event.xfocus.detail == NotifyPointer) return;
  if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab) return;
  state.Focused = false;
  FTouch.Forget();
  FKeys.Forget();
  FKeyText.Reset();
  FPending.Push(TInputEvent::TKind::Cancel, window);
}

void TX11Backend::TranslateClientMessage(XEvent& event, HWND window) {
  XClientMessageEvent& message = event.xclient;
  if (message.message_type != FAtoms[kWmProtocols] || message.format != 32) return;
  const auto protocol = static_cast<unsigned long>(message.data.l[0]);
  if (protocol == FAtoms[kWmDeleteWindow]) {
    FPending.Push(TInputEvent::TKind::Close, window);
  } else if (protocol == FAtoms[kNetWmPing]) {
    // Still alive: the window manager must not offer to kill the dialog.
    message.window = FRoot;
    XSendEvent(FDisplay, FRoot, False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
    XFlush(FDisplay);
  }
}

void TX11Backend::TranslateVisibility(XEvent& event, HWND window, TWindowState& state) {
  state.Visibility = event.xvisibility.state;
  if (state.Visibility == VisibilityUnobscured && FRaiseDue == window) FRaiseDue = NullWindow;
  KeepInFront(window, state);
}

void TX11Backend::TranslateDestroy(HWND window, TWindowState& state) {
  // Another client destroyed the window (its owner destroys it only in CloseWindow, after
  // which it is no longer ours): the window system closed it, and the dialog ends as on a
  // close request. Nothing more is sent to it, and what was sent before it was known passes
  // silently (AllowWindowToVanish).
  state.Destroyed = true;
  state.Focused = false;
  FTouch.ForgetWindow(window);
  FKeys.Forget();
  FKeyText.Reset();
  if (FRaiseDue == window) FRaiseDue = NullWindow;
  FPending.Push(TInputEvent::TKind::Close, window);
}

void TX11Backend::RaiseWhenDue() {
  if (FRaiseDue == NullWindow || FRaiseLimiter.Paused(NowMs())) return;
  const HWND window = FRaiseDue;
  FRaiseDue = NullWindow;
  if (TWindowState* state = FWindows.Find(window)) KeepInFront(window, *state);
}

int TX11Backend::WaitTimeout(int timeoutMs, std::int64_t deadlineMs) {
  long long wait = -1;
  if (timeoutMs >= 0) wait = std::max<long long>(deadlineMs - NowMs(), 0);
  if (FRaiseDue != NullWindow) {
    const long long due = std::max<long long>(FRaiseLimiter.PausedUntil() - NowMs(), 0);
    wait = wait < 0 ? due : std::min(wait, due);
  }
  return static_cast<int>(wait);
}

bool TX11Backend::WaitInput(TInputEvent& event, int timeoutMs, std::span<pollfd> watched) {
  const TNoSigpipe noSigpipe;
  const std::int64_t deadline = NowMs() + std::max(timeoutMs, 0);
  for (;;) {
    // A display that has gone ends the wait before anything still queued from it.
    CheckConnection();
    if (FPending.Pop(event)) return true;
    if (XPending(FDisplay) > 0) {
      XEvent xEvent;
      XNextEvent(FDisplay, &xEvent);
      Translate(xEvent);
      continue;
    }
    RaiseWhenDue();
    if (FPending.Pop(event)) return true;
    if (timeoutMs >= 0 && NowMs() >= deadline) return false;
    if (PollDisplay(WaitTimeout(timeoutMs, deadline), watched)) return false;
  }
}

bool TX11Backend::PollDisplay(int waitMs, std::span<pollfd> watched) {
  pollfd display{ConnectionNumber(FDisplay), POLLIN, 0};
  const int ready = PollWithWatched(display, watched, waitMs, FWaitFds);
  if (ready < 0 && errno != EINTR)
    throw std::runtime_error(std::string("cannot wait for X input: ") + std::strerror(errno));
  if ((display.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
    if (!ConnectionLost()) FLost = true;
    ReportLost();
  }
  return AnyWatchedReady(watched);
}

}  // namespace Win
