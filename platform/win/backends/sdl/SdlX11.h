// What SDL's X11 driver tells of itself: the connection it talks to the X server through, its
// windows' X names, and the X events it passes on (SDL_SYSWMEVENT). In a unit of its own because
// SDL_syswm.h brings Xlib's headers, whose macros (None, Expose, Bool) clash with the names of
// the rest of the backend.
#pragma once

#include <bitset>

struct _XDisplay;
struct SDL_Window;
union SDL_Event;

namespace Win {

// The X connection SDL shows the window through; null when SDL does not run on X11.
_XDisplay* SdlX11Display(SDL_Window* window);
// The connection's socket, which SDL reads its events from.
int SdlX11Socket(_XDisplay* display);
// The X window behind an SDL window; 0 when SDL does not run on X11.
unsigned long SdlX11Window(SDL_Window* window);

// Where the X window is on its screen now (the root's coordinates of its top left corner), as
// the server has it, wherever a window manager or another client put it; false when the server
// cannot say (the window is gone, or SDL does not run on X11).
bool SdlX11WindowOrigin(_XDisplay* display, unsigned long window, int& x, int& y);

// Before SDL lets go of a window another client destroyed: SDL hides a window it still takes for
// shown by withdrawing it and waiting, without end, for the server to say it was unmapped, which
// the server never says of a window that is gone. The answer is put in the connection's queue
// beforehand; where SDL does not wait, it finds the answer later and passes over it.
void SdlX11AnswerUnmap(_XDisplay* display, unsigned long window);

// What an X event SDL passed on means to the backend.
struct TSdlX11Event {
  enum class TKind {
    Other,
    Destroyed,  // Window: destroyed
    KeysHeld,   // Keys: held as a window got the keyboard, by X keycode
    Pressed,    // Keycode
    Released,   // Keycode
  };
  TKind Kind = TKind::Other;
  unsigned long Window = 0;
  unsigned Keycode = 0;
  std::bitset<256> Keys;
};
TSdlX11Event SdlX11EventOf(const SDL_Event& event);

}  // namespace Win
