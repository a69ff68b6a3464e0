// Questions about the X server's windows that xdotool cannot answer here, asked through Xlib.
#pragma once

#include <string>

// The X id (decimal, as xdotool writes it) of the viewable top-level window whose
// _NET_WM_NAME is exactly titleUtf8, or empty when there is none.
//
// `xdotool search --name` cannot be used: the xdotool of Debian 12 (3.20160805) matches WM_NAME
// only, and a program running under a UTF-8 locale has SDL store WM_NAME as UTF8_STRING, which
// that xdotool never matches, not even for an ASCII title.
std::string ViewableWindowTitled(const std::string& titleUtf8);

// The X id of the window holding the keyboard focus, or empty when none does.
std::string FocusWindow();
