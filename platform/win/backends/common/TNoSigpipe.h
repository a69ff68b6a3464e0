// A display's socket written to after its server has gone raises SIGPIPE, whose default action
// ends the process: the host's, not ours to end. While one of these lives, SIGPIPE is blocked on
// the calling thread; the write itself fails with EPIPE, which the display's library reports as
// a lost connection. The SIGPIPE our own write raised is taken away before the old mask is back;
// one another process sent meanwhile is given back, so the host's handler still gets it.
#pragma once

#include <poll.h>
#include <signal.h>

namespace Win {

class TNoSigpipe {
 public:
  TNoSigpipe();
  ~TNoSigpipe();
  TNoSigpipe(const TNoSigpipe&) = delete;
  TNoSigpipe& operator=(const TNoSigpipe&) = delete;

  // poll, with the signals the thread let through before the outermost of these lives let
  // through while it waits (ppoll): a SIGPIPE another process sends reaches the host's handler
  // as it comes, not once the wait ends. Nothing is written while it waits.
  static int Poll(pollfd* fds, nfds_t count, int timeoutMs);

 private:
  sigset_t FSaved{};
  bool FWasPending = false;  // one that was there before is the host's, and stays
  bool FOutermost = false;
};

}  // namespace Win
