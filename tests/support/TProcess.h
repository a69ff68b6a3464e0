// A program started beside the test, running while the test plays the person at the screen,
// its output kept in files until it ends.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/RunCommand.h"

extern char** environ;

namespace TestProcess {

// A run still going when it is dropped is killed, so a failed assertion never leaves a dialog
// on the server for the next test.
class TProcess {
 public:
  using TClock = std::chrono::steady_clock;

  // Starts arguments[0] (a path, or a program found in PATH) with standard input from /dev/null and its outputs in
  // base.out and base.err; a run that lasts longer than `limit` has hung and is killed.
  TProcess(const std::string& base, const std::vector<std::string>& arguments,
           std::chrono::seconds limit = std::chrono::seconds(15))
      : FOut(base + ".out"), FErr(base + ".err"), FLimit(limit), FStart(TClock::now()) {
    // The output files are emptied here, before the start, not by the child: under qemu-user the
    // spawn returns before the child has run its file actions, and whoever reads base.out at once
    // (a server's display number) would read the last run's.
    const int out = open(FOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = open(FErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out >= 0 && err >= 0) {
      posix_spawn_file_actions_t files;
      posix_spawn_file_actions_init(&files);
      posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
      posix_spawn_file_actions_adddup2(&files, out, 1);
      posix_spawn_file_actions_adddup2(&files, err, 2);
      std::vector<char*> argv;
      for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      if (posix_spawnp(&FPid, argv[0], &files, nullptr, argv.data(), environ) != 0) FPid = -1;
      posix_spawn_file_actions_destroy(&files);
    }
    if (out >= 0) close(out);
    if (err >= 0) close(err);
  }
  ~TProcess() {
    if (FPid > 0) {
      kill(FPid, SIGKILL);
      waitpid(FPid, nullptr, 0);
    }
  }
  TProcess(const TProcess&) = delete;
  TProcess& operator=(const TProcess&) = delete;

  bool Started() const { return FPid > 0; }
  pid_t Pid() const { return FPid; }
  std::chrono::seconds Limit() const { return FLimit; }

  // Waits for the end of the run, killing it once it has lasted its limit.
  TRun Finish() {
    TRun run;
    int status = 0;
    while (FPid > 0) {
      const pid_t done = waitpid(FPid, &status, WNOHANG);
      if (done == FPid) {
        run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        FPid = -1;
      } else if (done < 0 || TClock::now() - FStart >= FLimit) {
        run.Hung = done >= 0;
        kill(FPid, SIGKILL);
        waitpid(FPid, nullptr, 0);
        FPid = -1;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    run.Out = ReadFile(FOut);
    run.Err = ReadFile(FErr);
    return run;
  }

 private:
  std::string FOut, FErr;
  std::chrono::seconds FLimit;
  TClock::time_point FStart;
  pid_t FPid = -1;
};

}  // namespace TestProcess
