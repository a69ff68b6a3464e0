// The program's name and the diagnostics sink: the default writes each line to standard error
// after the name, a host's name replaces the program's, and a sink of the host's takes them all.
#include "win/Application.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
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

// A host's parent window as X numbers it: hexadecimal with 0x or decimal, nonzero, within the
// 29 bits of an X id; anything else names none.
TEST(ParentWindowTest, AnXWindowIdIsReadAsXWritesIt) {
  const struct {
    const char* Text;
    std::optional<unsigned long> Id;
  } cases[] = {
      {"0x2a00004", 0x2a00004ul}, {"44040196", 44040196ul}, {"0x1FFFFFFF", 0x1FFFFFFFul},
      {"", std::nullopt},         {"0", std::nullopt},      {"0x20000000", std::nullopt},
      {"-1", std::nullopt},       {"+5", std::nullopt},     {"12ab", std::nullopt},
      {"abc", std::nullopt},      {"99999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(XWindowIdOf(c.Text), c.Id) << '"' << c.Text << '"';
}

}  // namespace
