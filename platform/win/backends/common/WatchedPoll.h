// One wait on a display's connection and, beside it, the descriptors the pump serves
// (TBackend::WaitInput's `watched`), for the backends that wait on both at once (x11, wayland).
#pragma once

#include <poll.h>

#include <span>
#include <vector>

namespace Win {

// Polls `connection` and the watched descriptors together, up to waitMs (< 0 no limit), with
// the signals let through as TNoSigpipe::Poll does; `fds` is the room for the whole list, kept
// by the caller so a wait allocates nothing. The connection gets its revents as poll set them,
// each watched descriptor what happened to it (none when the wait failed). Returns poll's result,
// errno as poll left it.
int PollWithWatched(pollfd& connection, std::span<pollfd> watched, int waitMs,
                    std::vector<pollfd>& fds);

// Whether something happened to one of the watched descriptors: the pump has them to serve.
bool AnyWatchedReady(std::span<const pollfd> watched);

}  // namespace Win
