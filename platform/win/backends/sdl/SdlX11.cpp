/*
 * Gets the X connection from SDL's window information and its socket from Xlib; without X11
 * support the answers are null and -1.
 */
#include "backends/sdl/SdlX11.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace Win {

_XDisplay* SdlX11Display(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  // SDL checks this version before filling the structure, so it must be set first.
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

}  // namespace Win
