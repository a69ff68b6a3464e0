// The process's one Xlib error handler, for both backends that talk to an X server. Xlib ends
// the process on any error unless told otherwise; this handler lets the errors it knows pass
// and hands every other to the handler installed before it.
//
// Kept free of Xlib's headers: their macros (None, Expose, Bool) would clash with the names of
// the rest of the window system.
#pragma once

#include <functional>
#include <string>

struct _XDisplay;

namespace Win {

// The x11 backend's own connections: errors on them are reported once each (by request and
// error) as a Diagnostic and otherwise ignored, and the server going away is survived
// (SurviveXServerLoss).
void WatchXErrors(_XDisplay* display);
void UnwatchXErrors(_XDisplay* display);

// The server at the other end going away is not the end of the process: Xlib neither prints
// its line nor calls exit() (libX11's I/O error handler returns, and so does the connection's
// I/O error exit handler); the connection is marked lost, and Xlib's calls on it return at
// once, sending nothing. For the x11 backend's connections and SDL's; ForgetXServerLoss when
// the connection is closed, as its address may be reused.
void SurviveXServerLoss(_XDisplay* display);
void ForgetXServerLoss(_XDisplay* display);

// Runs `requests` on a connection and waits for the server's verdict on them: the X error code
// (the last), or 0. Nothing is reported, and no error of theirs reaches another handler.
int CheckedXRequests(_XDisplay* display, const std::function<void()>& requests);

// SDL wakes its own event wait by sending a message to one of its windows through a second
// connection; when that window has just been destroyed the server answers BadWindow, and
// Xlib's default handler would end the whole process after the dialog already closed. From
// this call on, that one error passes on any connection. Called before SDL starts: SDL keeps
// the handler it finds and calls it for what it does not handle itself.
void TolerateStaleWakeups();

// A window of the connection's own that another client may destroy under it (xdotool
// windowclose, a window manager's kill): an X error naming it (BadWindow, BadDrawable) passes
// silently, as what was sent to it before its end was known could only fail. Forgotten when the
// connection is (ForgetXServerLoss), or one by one once the window is destroyed by its owner.
// Letting go of such a window fails on more than the window (its children, what was made for
// it): those requests are run as CheckedXRequests.
void AllowWindowToVanish(_XDisplay* display, unsigned long window);
void ForgetVanishingWindow(_XDisplay* display, unsigned long window);

// Whether the server at the other end of the connection has gone: Xlib found it so on a
// connection that survives it, or the socket has hung up. On a connection that does not
// survive it a request, even the last flush of a closing display, has Xlib's I/O error handler
// end the process with status 1: a backend closing then lets go of its own memory and sends
// nothing.
bool XServerGone(_XDisplay* display);

// "the X display ":1"" (the name the connection was opened with), for messages.
std::string XDisplayDescription(_XDisplay* display);

// What ended a connection whose server has gone (XServerGone), as a sentence naming the
// display: the server itself went, or, when the display still answers a fresh connection, the
// server closed this one (XKillClient, as `xdotool windowkill` does, or its own reasons).
std::string XConnectionLoss(_XDisplay* display);

}  // namespace Win
