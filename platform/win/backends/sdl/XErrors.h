// What the SDL backend needs of Xlib directly, kept apart: Xlib's macros (None, Expose, Bool)
// would clash with the names of the rest of the window system.
#pragma once

namespace Win {

// SDL wakes its own event wait by sending a message to one of its windows through a second
// connection; when that window has just been destroyed the server answers BadWindow, and
// Xlib's default handler would end the whole process after the dialog already closed. This
// lets that one error pass and hands every other to the handler installed before.
void TolerateStaleWakeups();

}  // namespace Win
