// Running a program as a person at a shell would, for tests of whole programs.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace TestProcess {

struct TRun {
  std::string Out;
  std::string Err;
  int Status = -1;  // exit status; -1 for a signal
  bool Hung = false;  // killed for lasting too long (TProcess)
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// One shell word whatever the text holds.
inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a shell command, its standard error going through errFile; returns both outputs and
// the exit status.
inline TRun RunCommand(const std::string& command, const std::string& errFile) {
  TRun run;
  FILE* p = popen((command + " 2>" + ShellQuote(errFile)).c_str(), "r");
  if (p == nullptr) return run;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) run.Out.append(buf, n);
  const int status = pclose(p);
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.Err = ReadFile(errFile);
  return run;
}

}  // namespace TestProcess
