// SIGPIPE held off a thread while a backend writes to a display: what our own write raises is
// taken away, what another process sends reaches the host's handler, and what was pending before
// (or on a thread that blocks it itself) is left as it was.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "backends/common/TNoSigpipe.h"

namespace {

volatile sig_atomic_t handled = 0;
volatile sig_atomic_t handledFrom = 0;

void OnSigpipe(int, siginfo_t* info, void*) {
  handled = handled + 1;
  handledFrom = info->si_pid;
}

class NoSigpipeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handled = 0;
    handledFrom = 0;
    struct sigaction action {};
    action.sa_sigaction = &OnSigpipe;
    action.sa_flags = SA_SIGINFO;
    sigaction(SIGPIPE, &action, &FBefore);
  }
  void TearDown() override { sigaction(SIGPIPE, &FBefore, nullptr); }

  // Sends SIGPIPE to this process from a child of its own, and waits until it is pending here.
  static pid_t SendFromAnotherProcess() {
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
      kill(parent, SIGPIPE);
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return child;
  }

  // A write to a pipe nobody reads: EPIPE, and the kernel's SIGPIPE for this thread.
  static int WriteToAClosedPipe() {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    close(ends[0]);
    errno = 0;
    const char byte = 'x';
    EXPECT_EQ(write(ends[1], &byte, 1), -1);
    const int error = errno;
    close(ends[1]);
    return error;
  }

  struct sigaction FBefore {};
};

// Ours, another process's, or both while it lives: only the other process's reaches the handler.
TEST_F(NoSigpipeTest, OnlyASigpipeAnotherProcessSentReachesTheHandler) {
  struct TCase {
    const char* Name;
    bool OwnWrite;
    bool Sent;
  } const cases[] = {{"our own write", true, false}, {"sent", false, true}, {"both", true, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    handled = 0;
    pid_t sender = 0;
    {
      const Win::TNoSigpipe noSigpipe;
      if (c.Sent) sender = SendFromAnotherProcess();
      if (c.OwnWrite) {
        EXPECT_EQ(WriteToAClosedPipe(), EPIPE);
      }
      EXPECT_EQ(handled, 0) << "delivered while held off";
    }
    EXPECT_EQ(handled, c.Sent ? 1 : 0);
    if (c.Sent) {
      EXPECT_EQ(handledFrom, sender);
    }
  }
}

TEST_F(NoSigpipeTest, WhatTheCallerBlocksStaysPending) {
  sigset_t pipeOnly, saved;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeOnly, &saved);
  {
    const Win::TNoSigpipe noSigpipe;
    SendFromAnotherProcess();
  }
  sigset_t pending;
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 1) << "a SIGPIPE the caller held was taken";
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);  // delivered now
  EXPECT_EQ(handled, 1);
}

}  // namespace
