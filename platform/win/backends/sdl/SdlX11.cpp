/*
 * Asks SDL for the X11 objects behind its windows and turns the raw X events it passes on into the
 * few kinds the backend acts on. Built without SDL's X11 driver, the functions compile to neutral
 * answers: null, -1, 0, false or an event of kind Other.
 */
#include "backends/sdl/SdlX11.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include "backends/common/THeldKeys.h"

namespace Win {

_XDisplay* SdlX11Display(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  // SDL compares this version with its own before filling the struct, so it must be set before the
  // call.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) return info.info.x11.display;
#endif
  return nullptr;
}

int SdlX11Socket(_XDisplay* display) {
#if defined(SDL_VIDEO_DRIVER_X11)
  return ConnectionNumber(display);
#else
  return -1;
#endif
}

bool SdlX11WindowOrigin(_XDisplay* display, unsigned long window, int& x, int& y) {
#if defined(SDL_VIDEO_DRIVER_X11)
  Window child = 0;
  // Translates the window's corner (0, 0) into root coordinates, a round trip to the server. Xlib
  // demands the child argument; its value is not used.
  return XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child) !=
         False;
#else
  return false;
#endif
}

unsigned long SdlX11Window(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11)
    return info.info.x11.window;
#endif
  return 0;
}

void SdlX11AnswerUnmap(_XDisplay* display, unsigned long window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  XEvent answer{};
  answer.xunmap.type = UnmapNotify;
  answer.xunmap.display = display;
  answer.xunmap.event = window;
  answer.xunmap.window = window;
  // Goes to the head of Xlib's local queue without being sent to the server, so it is the next
  // event read.
  XPutBackEvent(display, &answer);
#else
  (void)display;
  (void)window;
#endif
}

TSdlX11Event SdlX11EventOf(const SDL_Event& event) {
  TSdlX11Event result;
#if defined(SDL_VIDEO_DRIVER_X11)
  // Other SDL events, and messages from another window system, come back as Other; the union below
  // may be read as X11 only after this test.
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr ||
      event.syswm.msg->subsystem != SDL_SYSWM_X11)
    return result;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  using TKind = TSdlX11Event::TKind;
  switch (x.type) {
    case DestroyNotify:
      result.Kind = TKind::Destroyed;
      result.Window = x.xdestroywindow.window;
      break;
    case KeymapNotify:
      result.Kind = TKind::KeysHeld;
      result.Keys = THeldKeys::OfKeymap(x.xkeymap.key_vector);
      break;
    case KeyPress:
    case KeyRelease:
      result.Kind = x.type == KeyPress ? TKind::Pressed : TKind::Released;
      result.Keycode = x.xkey.keycode;
      break;
    default: break;
  }
#else
  (void)event;
#endif
  return result;
}

}  // namespace Win
