// The program's name and the diagnostics sink: the default writes each line to standard error
// after the name, a host's name replaces the program's, and a sink of the host's takes them all.
#include "win/Application.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "win/Backend.h"

namespace {

using namespace Win;

TEST(ApplicationTest, TheNameIsTheProgramsUntilTheHostSetsOne) {
  EXPECT_EQ(ApplicationName(), program_invocation_short_name);
  SetApplicationName("a-host");
  EXPECT_EQ(ApplicationName(), "a-host");
  SetApplicationName(program_invocation_short_name);
}

TEST(DiagnosticTest, DefaultSinkWritesALineAfterTheName) {
  const std::string own = program_invocation_short_name;
  const struct {
    const char* Name;  // nullptr: the program's own
    const char* Message;
    std::string Line;
  } cases[] = {
      {nullptr, "font 'X' not found; using 'Y'", own + ": font 'X' not found; using 'Y'\n"},
      {"edita", "X error ignored", "edita: X error ignored\n"},
      {"edita", "", "edita: \n"},
  };
  for (const auto& c : cases) {
    SetApplicationName(c.Name ? c.Name : own);
    testing::internal::CaptureStderr();
    Diagnostic(c.Message);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.Line);
  }
  SetApplicationName(own);
}

TEST(DiagnosticTest, AHostsSinkTakesEveryLineUntilItIsRemoved) {
  std::vector<std::string> lines;
  SetDiagnosticSink([&](std::string_view message) { lines.emplace_back(message); });
  testing::internal::CaptureStderr();
  Diagnostic("one");
  Diagnostic("two");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));

  SetDiagnosticSink({});
  testing::internal::CaptureStderr();
  Diagnostic("three");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(program_invocation_short_name) + ": three\n");
  EXPECT_EQ(lines.size(), 2u);
}

}  // namespace
