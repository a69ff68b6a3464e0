// The process's one Xlib error handler, for both backends that talk to an X server. Xlib ends
// the process on any error unless told otherwise; this handler lets the errors it knows pass
// and hands every other to the handler installed before it.
//
// Kept free of Xlib's headers: their macros (None, Expose, Bool) would clash with the names of
// the rest of the window system.
#pragma once

#include <functional>

struct _XDisplay;

namespace Win {

// The x11 backend's own connections: errors on them are reported once each (by request and
// error) as a Diagnostic and otherwise ignored.
void WatchXErrors(_XDisplay* display);
void UnwatchXErrors(_XDisplay* display);

// Runs `requests` on a watched connection and waits for the server's verdict on them: the X
// error code, or 0. Nothing is reported.
int CheckedXRequests(_XDisplay* display, const std::function<void()>& requests);

// SDL wakes its own event wait by sending a message to one of its windows through a second
// connection; when that window has just been destroyed the server answers BadWindow, and
// Xlib's default handler would end the whole process after the dialog already closed. From
// this call on, that one error passes on any connection. Called before SDL starts: SDL keeps
// the handler it finds and calls it for what it does not handle itself.
void TolerateStaleWakeups();

// Whether the server at the other end of the connection has gone (the connection hung up),
// asked of the socket alone. A request on such a connection, even the last flush of a closing
// display, has Xlib's I/O error handler end the process with status 1: a backend closing then,
// as the process ends, lets go of its own memory and sends nothing.
bool XServerGone(_XDisplay* display);

}  // namespace Win
