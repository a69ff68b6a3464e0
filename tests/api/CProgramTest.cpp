// A host written in C99 (edita_c99.c, compiled -std=c99 -pedantic against edita.h alone), run
// as a person would run it: what it prints and its exit status, which is the call's status.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/RunCommand.h"

namespace {

using TestProcess::RunCommand;
using TestProcess::ShellQuote;
using TestProcess::TRun;

TEST(CProgramTest, EndingsTextAndStatuses) {
  struct TCase {
    const char* Env;
    const char* Script;  // nullptr: none
    const char* Options;
    int Status;
    const char* Out;
    const char* Err;  // the start of standard error
  };
  const TCase cases[] = {
      {"", "click sbtq\ntype a\nkey Return\n", "--title 'Título' --text 'Observação: €5 '", 0,
       "ENTERED\nObservação: €5 Qa\n", ""},
      {"", "type a\nkey Escape\n", "--text 'Observação'", 0, "LEFT\nObservação\n", ""},
      {"", "close\n", "--text 'Observação'", 0, "CLOSED\n\n", ""},
      {"EDITA_PACKAGE_PATH=/nonexistent", "key Return\n", "", 3, "", "PACKAGE: cannot load package 'PKG_LUM00731'"},
      {"env -u DISPLAY", nullptr, "--backend x11", 2, "", "NO_DISPLAY: the backend 'x11' cannot start: "},
      {"", "key Return\n", "--text '✓'", 4, "", "ENCODING: the text: at byte 0, the character '✓' (U+2713)"},
      {"", "key Return\n", "--backend sdl", 1, "", "ARGUMENT: a script drives the backend 'headless', not 'sdl'"},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Options);
    const std::string base = ::testing::TempDir() + "c_program_" + std::to_string(++n);
    std::string script;
    if (c.Script != nullptr) {
      std::ofstream(base + ".script") << c.Script;
      script = " --script " + ShellQuote(base + ".script");
    }
    const TRun r = RunCommand(std::string(c.Env) + " EDITA_BACKEND=headless " + ShellQuote(EDITA_C99_PROGRAM) +
                                  script + " " + c.Options,
                              base + ".err");
    EXPECT_EQ(r.Status, c.Status) << r.Err;
    EXPECT_EQ(r.Out, c.Out);
    if (*c.Err == '\0') {
      EXPECT_EQ(r.Err, "");
    } else {
      EXPECT_EQ(r.Err.substr(0, std::string(c.Err).size()), c.Err);
    }
  }
}

}  // namespace
