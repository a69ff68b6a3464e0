// Direct X requests the test needs beyond xdotool, kept apart because Xlib's macros (None,
// Bool, Status...) collide with ordinary C++ names.
#pragma once

#include <string>

// The 0xRRGGBB colour of a pixel of the window with X id xid, or ~0 when it cannot be read.
unsigned long PixelAt(const std::string& xid, int x, int y);

// Asks the window to close the way a window manager's close button does. False when the X
// server is unreachable.
bool SendDeleteWindow(const std::string& xid);

// Gives the keysym (an X name such as "ccedilla") a keycode of its own for the rest of the X
// server's life. xdotool would otherwise bind it only for the instant of typing, and a
// client that reads its events afterwards finds the key meaning nothing. False on failure.
bool BindKeysym(const char* name);
