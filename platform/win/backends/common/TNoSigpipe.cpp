/*
 * Blocks SIGPIPE on the calling thread for an object's lifetime, then restores the saved mask.
 */
#include "backends/common/TNoSigpipe.h"

#include <pthread.h>
#include <time.h>

namespace Win {
namespace {

sigset_t PipeOnly() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  return set;
}

bool Pending() {
  sigset_t pending;
  sigemptyset(&pending);
  return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

}  // namespace

TNoSigpipe::TNoSigpipe() : FWasPending(Pending()) {
  const sigset_t pipe = PipeOnly();
  pthread_sigmask(SIG_BLOCK, &pipe, &FSaved);
}

TNoSigpipe::~TNoSigpipe() {
  // A new signal must be consumed while still blocked; unblocking first would deliver it.
  if (!FWasPending && Pending()) {
    const sigset_t pipe = PipeOnly();
    // A zero timeout makes sigtimedwait poll instead of wait.
    const timespec now{};
    sigtimedwait(&pipe, nullptr, &now);
  }
  pthread_sigmask(SIG_SETMASK, &FSaved, nullptr);
}

}  // namespace Win
