// The shared wait of x11 and wayland on their display and the watched descriptors (WatchedPoll.h).
#include "backends/common/WatchedPoll.h"

#include <algorithm>
#include <cerrno>

#include "backends/common/TNoSigpipe.h"

namespace Win {

int PollWithWatched(pollfd& connection, std::span<pollfd> watched, int waitMs,
                    std::vector<pollfd>& fds) {
  // The connection first, then what the pump serves beside it.
  fds.assign(1, connection);
  fds.insert(fds.end(), watched.begin(), watched.end());
  const int ready = TNoSigpipe::Poll(fds.data(), fds.size(), waitMs);
  const int error = errno;
  connection.revents = ready > 0 ? fds[0].revents : 0;
  for (std::size_t i = 0; i < watched.size(); ++i)
    watched[i].revents = ready > 0 ? fds[i + 1].revents : 0;
  errno = error;
  return ready;
}

bool AnyWatchedReady(std::span<const pollfd> watched) {
  return std::any_of(watched.begin(), watched.end(),
                     [](const pollfd& fd) { return fd.revents != 0; });
}

}  // namespace Win
