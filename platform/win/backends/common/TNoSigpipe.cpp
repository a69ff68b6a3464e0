#include "backends/common/TNoSigpipe.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <optional>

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

// The mask the thread had before its outermost TNoSigpipe, while that one lives.
thread_local const sigset_t* outerMask = nullptr;

}  // namespace

TNoSigpipe::TNoSigpipe() : FWasPending(Pending()) {
  const sigset_t pipe = PipeOnly();
  pthread_sigmask(SIG_BLOCK, &pipe, &FSaved);
  FOutermost = outerMask == nullptr;
  if (FOutermost) outerMask = &FSaved;
}

int TNoSigpipe::Poll(pollfd* fds, nfds_t count, int timeoutMs) {
  if (outerMask == nullptr) return poll(fds, count, timeoutMs);
  timespec limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
  return ppoll(fds, count, timeoutMs < 0 ? nullptr : &limit, outerMask);
}

TNoSigpipe::~TNoSigpipe() {
  if (FOutermost) outerMask = nullptr;
  // A thread that blocked SIGPIPE itself keeps whatever is pending: its own business.
  const bool callerBlocks = sigismember(&FSaved, SIGPIPE) == 1;
  std::optional<siginfo_t> sent;
  if (!FWasPending && !callerBlocks) {
    const sigset_t pipe = PipeOnly();
    const timespec now{};
    siginfo_t info{};
    // Ours is what a write of this process raised (the kernel names this process its sender);
    // one another process sent is the host's.
    while (Pending() && sigtimedwait(&pipe, &info, &now) == SIGPIPE)
      if (info.si_pid != getpid()) sent = info;
  }
  pthread_sigmask(SIG_SETMASK, &FSaved, nullptr);
  // Given back to this thread, whose mask lets it through now, so the host's handler (or the
  // default action) sees it as it was sent.
  if (sent) syscall(SYS_rt_tgsigqueueinfo, getpid(), gettid(), SIGPIPE, &*sent);
}

}  // namespace Win
