// What display tests ask the X server itself and the requests they make of it as the user,
// the window manager or another program would, beyond what xdotool can do here. Apart from the
// tests because Xlib's macros (None, Bool, Status, Expose...) collide with ordinary C++ names.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/x11/XWindowId.h"

// -- Questions ------------------------------------------------------------------------------

// The 0xRRGGBB colour of a pixel of the window, or ~0 when it cannot be read.
unsigned long PixelAt(TXWindowId window, int x, int y);

struct TOnScreen {
  int X = 0;  // of the client area, on the root window
  int Y = 0;
  int Width = 0;
  int Height = 0;
  int Border = 0;
  bool Viewable = false;
};

// Empty when the server knows no such window (yet).
std::optional<TOnScreen> OnScreen(TXWindowId window);

struct TProperty {
  std::string Type;          // the type atom's name
  std::string Bytes;         // an 8-bit property
  std::vector<long> Values;  // a 32-bit one
};

// Empty when the window has no such property.
std::optional<TProperty> PropertyOf(TXWindowId window, const char* name);
// The names of the atoms a 32-bit property of atoms holds, in order; empty when there is none.
std::vector<std::string> AtomsOf(TXWindowId window, const char* name);

// Which of a window's titles a search compares: _NET_WM_NAME, UTF-8, which window managers
// show where it is set; or the older WM_NAME, in the client's locale's encoding (Latin-1 for
// an X client in the C locale), which every X client sets.
enum class TTitle { NetWmName, WmName };
enum class TMapping { Any, Viewable };

// The top-level window whose title is exactly `title`; none when there is no such window. No
// window manager runs under the tests' server, so top-level windows are the root's children.
//
// `xdotool search --name` cannot be used: the xdotool of Debian 12 (3.20160805) matches WM_NAME
// only, and a program running under a UTF-8 locale has SDL store WM_NAME as UTF8_STRING, which
// that xdotool never matches, not even for an ASCII title.
TXWindowId TopLevelTitled(const std::string& title, TTitle which, TMapping mapping);

// The top-level windows from the bottom of the stack to its top.
std::vector<TXWindowId> StackingOrder();
// Whether `upper` is stacked above `lower` (both top-level windows).
bool StackedAbove(TXWindowId upper, TXWindowId lower);

// The window holding the keyboard focus; none when no window (or the pointer's) does.
TXWindowId FocusWindow();

// Moves the pointer to (x, y) on the screen, or in the window, and names the cursor shown
// there: its serial, which is the same for the same cursor. 0 when it cannot be read.
unsigned long CursorSerialAt(int x, int y);
unsigned long CursorSerialOver(TXWindowId window, int x, int y);

// A display name no X server answers to, for tests of what happens without one.
std::string UnusedDisplayName();

// -- Waits (within TestSupport::kPatience) --------------------------------------------------

// The window's state once it is viewable, or the last state seen (Viewable false) when it never
// becomes so.
TOnScreen WhenViewable(TXWindowId window);

// A frame is not always waited for by whoever sent it: the pixel is read until it is the one
// expected (0xRRGGBB; any alpha above is ignored) and the last reading returned.
unsigned long PixelOnceItIs(TXWindowId window, int x, int y, unsigned long rgb);

// -- Requests -------------------------------------------------------------------------------

// Runs xdotool with the arguments (shell words) and expects it to succeed. Under a UTF-8
// locale, or xdotool would type the two bytes of a character such as 'ç' as two characters.
void Xdotool(const std::string& arguments);

// Asks the window to close the way a window manager's close button does. False when the X
// server is unreachable.
bool SendDeleteWindow(TXWindowId window);

// Gives the keysym (an X name such as "ccedilla") a keycode of its own for the rest of the X
// server's life. xdotool would otherwise bind it only for the instant of typing, and a
// client that reads its events afterwards finds the key meaning nothing. False on failure.
bool BindKeysym(const char* name);

// Resizes the window as a window manager that fills the screen with its windows does. False
// when the X server is unreachable.
bool ResizeWindow(TXWindowId window, int width, int height);

// Turns the server's keyboard auto-repeat on, as `xset r on` does; true when it is on.
bool EnableAutoRepeat();
