// ending_host (EndingHost.cpp), a host that ends as ordinary programs end, run on each backend:
// on the headless one it types into its dialogs itself; on a display (each case against an X
// server of its own, support/x11/run-under-xvfb.sh) the test types into them with xdotool.
// However it ends, the host must leave with its own status and every line of its output, and
// standard error may hold nothing but the runtime's and the host's own lines: no report of a
// double free, an abort, an X I/O error or a sanitizer's finding from the end of the process.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/CaseName.h"
#include "support/Patience.h"
#include "support/TProcess.h"
#include "support/x11/XServer.h"

namespace {

using TestProcess::ReadFile;
using TestProcess::TProcess;
using TestProcess::TRun;
using TestSupport::CaseFileName;
using TestSupport::WaitFor;

// Time enough for a sanitizer build on a busy machine; only a hang comes near it.
constexpr std::chrono::seconds kHostLimit(90);

struct TEnding {
  const char* Name;
  int Dialogs;
  bool Unload;  // UnloadPackage before the end
  bool Exit;    // exit(7) instead of returning from main
};

// The name alone in test names and failure messages.
void PrintTo(const TEnding& ending, std::ostream* out) { *out << ending.Name; }

constexpr TEnding kEndings[] = {
    {"ReturnsWithThePackageLoaded", 1, false, false},
    {"UnloadsAndReturns", 3, true, false},
    {"CallsExitWithThePackageLoaded", 3, false, true},
    {"UnloadsAndCallsExit", 2, true, true},
};

#if defined(ENDING_ON_DISPLAY)
const std::string kBackends[] = {"x11", "sdl"};
#else
const std::string kBackends[] = {"headless"};
#endif

// The case's files; the process id keeps suites running side by side apart.
std::string Base() { return ::testing::TempDir() + "host_ending_" + std::to_string(getpid()) + "_" + CaseFileName(); }

// Starts ending_host on the backend, its dialogs titled after the case.
TProcess StartHost(const std::string& backend, const TEnding& ending, const std::string& await = "") {
  setenv("EDITA_BACKEND", backend.c_str(), 1);
  std::vector<std::string> arguments{ENDING_HOST, "Fim " + CaseFileName(), std::to_string(ending.Dialogs),
                                     ending.Unload ? "unload" : "keep", ending.Exit ? "exit" : "return"};
  if (!await.empty()) arguments.push_back(await);
  return TProcess(Base(), arguments, kHostLimit);
}

// Types "ok" and Return into each of the host's dialogs on the display, as a person would, or
// leaves it to the host on the headless backend; the output the host owes for them.
std::string AnswerDialogs(TProcess& host, const std::string& backend, const TEnding& ending) {
  std::string expected;
  for (int i = 1; i <= ending.Dialogs; ++i) {
    expected += "Pedido " + std::to_string(i) + ": Ok\n";
    if (backend == "headless") continue;
    const std::string title = "Fim " + CaseFileName() + " " + std::to_string(i);
    TXWindowId window;
    WaitFor([&] { return static_cast<bool>(window = TopLevelTitled(title, TTitle::NetWmName, TMapping::Viewable)); });
    EXPECT_TRUE(window) << "dialog " << i << " never appeared; the host said: " << host.Finish().Err;
    if (!window) break;
    EXPECT_TRUE(WaitFor([&] { return FocusWindow() == window; })) << "dialog " << i << " never took the keyboard";
    Xdotool("type ok");
    Xdotool("key Return");
  }
  return expected;
}

void ExpectEnded(const TRun& run, const TEnding& ending, const std::string& expected) {
  EXPECT_FALSE(run.Hung) << "still running after " << kHostLimit.count() << " s; killed";
  EXPECT_EQ(run.Status, ending.Exit ? 7 : 0) << run.Err;
  EXPECT_EQ(run.Out, expected);
  std::stringstream err(run.Err);
  for (std::string line; std::getline(err, line);)
    EXPECT_TRUE(line.starts_with("ending_host: ")) << "standard error: " << line;
}

class HostEndingTest : public ::testing::TestWithParam<std::tuple<std::string, TEnding>> {
 protected:
  void SetUp() override {
    if (std::get<0>(GetParam()) != "headless" && std::getenv("DISPLAY") == nullptr)
      GTEST_SKIP() << "no X display; run under run-under-xvfb.sh";
  }
};

TEST_P(HostEndingTest, LeavesWithItsOwnStatusAndAllItsOutput) {
  const auto& [backend, ending] = GetParam();
  TProcess host = StartHost(backend, ending);
  ASSERT_TRUE(host.Started());
  const std::string expected = AnswerDialogs(host, backend, ending);
  ExpectEnded(host.Finish(), ending, expected);
}

INSTANTIATE_TEST_SUITE_P(Endings, HostEndingTest,
                         ::testing::Combine(::testing::ValuesIn(kBackends), ::testing::ValuesIn(kEndings)),
                         [](const auto& info) { return std::get<0>(info.param) + "_" + std::get<1>(info.param).Name; });

#if defined(ENDING_ON_DISPLAY)
// The X server goes away after the dialogs, before the host ends (a kiosk's session ending
// first): nothing of the display is left to close, and the host still ends as it means to.
class HostEndingAfterItsServerTest : public ::testing::TestWithParam<std::string> {};

TEST_P(HostEndingAfterItsServerTest, LeavesWithItsOwnStatusAndAllItsOutput) {
  constexpr TEnding kEnding{"ReturnsWithThePackageLoaded", 2, false, false};
  // A server of the case's own, which the test may stop; it writes its display number to its
  // standard output once it accepts connections.
  const std::string serverBase = Base() + "_xvfb";
  TProcess server(serverBase,
                  {"Xvfb", "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"},
                  kHostLimit);
  ASSERT_TRUE(server.Started());
  std::string number;
  ASSERT_TRUE(WaitFor([&] { return (number = ReadFile(serverBase + ".out")).find('\n') != std::string::npos; }))
      << ReadFile(serverBase + ".err");
  setenv("DISPLAY", (":" + number.substr(0, number.find('\n'))).c_str(), 1);

  const std::string go = Base() + ".go";
  std::remove(go.c_str());
  TProcess host = StartHost(GetParam(), kEnding, go);
  ASSERT_TRUE(host.Started());
  const std::string expected = AnswerDialogs(host, GetParam(), kEnding);
  ASSERT_TRUE(WaitFor([&] { return ReadFile(Base() + ".err").find("dialogs done") != std::string::npos; }))
      << "the host never finished its dialogs";

  ASSERT_EQ(kill(server.Pid(), SIGTERM), 0);
  EXPECT_FALSE(server.Finish().Hung);
  std::ofstream(go) << "\n";
  ExpectEnded(host.Finish(), kEnding, expected);
}

INSTANTIATE_TEST_SUITE_P(Backends, HostEndingAfterItsServerTest, ::testing::ValuesIn(kBackends),
                         [](const auto& info) { return info.param; });
#endif

}  // namespace
