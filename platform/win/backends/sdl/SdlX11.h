// What SDL's X11 driver tells of itself: the connection it talks to the X server through. In a
// unit of its own because SDL_syswm.h brings Xlib's headers, whose macros (None, Expose, Bool)
// clash with the names of the rest of the backend.
#pragma once

struct _XDisplay;
struct SDL_Window;

namespace Win {

// The X connection SDL shows the window through; null when SDL does not run on X11.
_XDisplay* SdlX11Display(SDL_Window* window);
// The connection's socket, which SDL reads its events from.
int SdlX11Socket(_XDisplay* display);

}  // namespace Win
