// The program a display test starts beside it (TProcess): its output files hold only its own run,
// from the moment it is started, for the cases that read them while it runs (a server's display
// number); and what it prints ends up in them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/TProcess.h"

namespace {

using TestProcess::ReadFile;
using TestProcess::TProcess;

struct TStartCase {
  const char* Name;
  const char* Earlier;  // what base.out and base.err hold before the start, or none
};

void PrintTo(const TStartCase& c, std::ostream* out) { *out << c.Name; }

class TProcessStartTest : public ::testing::TestWithParam<TStartCase> {};

// Read at once, before the program has printed anything: never the earlier run's output.
TEST_P(TProcessStartTest, OutputFilesHoldNothingOfAnEarlierRun) {
  const TStartCase& c = GetParam();
  const std::string base = ::testing::TempDir() + "tprocess_" + std::to_string(getpid()) + "_" + c.Name;
  std::remove((base + ".out").c_str());
  std::remove((base + ".err").c_str());
  if (c.Earlier != nullptr) {
    std::ofstream(base + ".out") << c.Earlier;
    std::ofstream(base + ".err") << c.Earlier;
  }
  TProcess program(base, {"/bin/sh", "-c", "sleep 1; echo out; echo err >&2"});
  ASSERT_TRUE(program.Started());
  EXPECT_EQ(ReadFile(base + ".out"), "");
  EXPECT_EQ(ReadFile(base + ".err"), "");
  const TestProcess::TRun run = program.Finish();
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, "out\n");
  EXPECT_EQ(run.Err, "err\n");
}

INSTANTIATE_TEST_SUITE_P(Starts, TProcessStartTest,
                         ::testing::Values(TStartCase{"after_an_earlier_run", "7\n"},
                                           TStartCase{"after_a_longer_earlier_run", "a display number\nand more\n"},
                                           TStartCase{"with_no_files_yet", nullptr}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
