// A host written in C99 (edita_c99.c, compiled -std=c99 -pedantic against edita.h alone), run
// as a person would run it: what it prints and its exit status, which is the call's status.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "edita/InstallDirs.h"
#include "support/RunCommand.h"

namespace {

using TestProcess::RunCommand;
using TestProcess::ShellQuote;
using TestProcess::TRun;

TEST(CProgramTest, EndingsTextAndStatuses) {
  // A copy of the program, libedita and the runtime in a tree none of whose folders the runtime
  // searches holds the packages: after EDITA_PACKAGE_PATH's, the packages' folder beside the
  // runtime, the runtime's own, the program's.
  const std::string alone = std::filesystem::canonical(EDITA_CAPI_WITHOUT_PACKAGES_DIR).string();
  struct TCase {
    bool Alone;  // the copy without the packages
    const char* Env;
    const char* Script;  // nullptr: none
    const char* Options;
    int Status;
    const char* Out;
    std::string Err;  // the start of standard error
  };
  const TCase cases[] = {
      {false, "", "click sbtq\ntype a\nkey Return\n", "--title 'Título' --text 'Observação: €5 '", 0,
       "ENTERED\nObservação: €5 Qa\n", ""},
      {false, "", "type a\nkey Escape\n", "--text 'Observação'", 0, "LEFT\nObservação\n", ""},
      {false, "", "close\n", "--text 'Observação'", 0, "CLOSED\n\n", ""},
      {true, "EDITA_PACKAGE_PATH=/nonexistent", "key Return\n", "", 3, "",
       "PACKAGE: cannot load package 'PKG_LUM00731': PKG_LUM00731.so is in none of the package folders (/nonexistent, " +
           alone + "/lib/" EDITA_PACKAGEDIR_FROM_LIBDIR ", " + alone + "/lib, " + alone + "/bin)"},
      {false, "env -u DISPLAY", nullptr, "--backend x11", 2, "", "NO_DISPLAY: the backend 'x11' cannot start: "},
      {false, "", "key Return\n", "--text '✓'", 4, "", "ENCODING: the text: at byte 0, the character '✓' (U+2713)"},
      {false, "", "key Return\n", "--backend sdl", 1, "", "ARGUMENT: a script drives the backend 'headless', not 'sdl'"},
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
    const std::string program = c.Alone ? alone + "/bin/edita_c99" : EDITA_C99_PROGRAM;
    const TRun r = RunCommand(std::string(c.Env) + " EDITA_BACKEND=headless " + ShellQuote(program) + script + " " +
                                  c.Options,
                              base + ".err");
    EXPECT_EQ(r.Status, c.Status) << r.Err;
    EXPECT_EQ(r.Out, c.Out);
    if (c.Err.empty()) {
      EXPECT_EQ(r.Err, "");
    } else {
      EXPECT_EQ(r.Err.substr(0, c.Err.size()), c.Err);
    }
  }
}

}  // namespace
