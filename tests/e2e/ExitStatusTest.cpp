// edita's exit statuses as a shell script sees them: each way a dialog ends or cannot start,
// its status, what it prints and what it says on standard error. Scripted rows run headless;
// the others show the window on the test's X display.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/CaseName.h"
#include "support/RunCommand.h"

namespace {

using TestProcess::RunCommand;
using TestProcess::ShellQuote;
using TestProcess::TRun;

// Runs the built program once per table row, through a shell, and compares its exit status,
// standard output and standard error with the row's values. The loop builds one command from a row
// in a fixed order: environment prefix, time limit, quoted program, script file if there is one,
// then options. The rows share one pair of temporary paths, so they must run one after another.
struct TStatusCase {
  // Labels a failure and also decides whether the message must mention edita --help, so renaming
  // the bad option, missing value or bad timeout rows changes what is checked.
  const char* Name;
  const char* Environment;  // prefixed to the command
  // Shell text, added unquoted, so a value with spaces needs its own quotes here;
  // @without-packages is a marker the loop replaces, not an option.
  const char* Options;
  const char* Script;  // nullptr: no --script, the dialog on the display
  int Status;
  const char* Printed;
  std::vector<const char*> Said;  // each found on standard error; none: it is empty
};

const TStatusCase kCases[] = {
    {"Enter", "", "--text x", "type ab\nkey Return\n", 0, "xAb\n", {}},
    {"Enter with nothing typed", "", "", "key Return\n", 0, "\n", {}},
    {"exit key", "", "--text x", "type ab\nclick sbtSair\n", 1, "x\n", {}},
    {"Escape", "", "--text x", "key Escape\n", 1, "x\n", {}},
    {"system close", "", "--text x", "type ab\nclose\n", 1, "\n", {}},
    {"timeout through wait", "", "--text x --timeout 30", "type ab\nwait 29000\ntype c\nwait 31000\n", 5, "x\n", {}},
    {"timeout in real time", "", "--backend x11 --text x --timeout 1", nullptr, 5, "x\n", {}},
    {"script left open", "", "--text x", "type ab\n", 3, "\n", {"the script ended with the dialog open"}},
    {"no display", "env -u DISPLAY -u WAYLAND_DISPLAY", "--text x", nullptr, 2, "",
     {"DISPLAY", "WAYLAND_DISPLAY", "--backend headless"}},
    {"display unreachable", "DISPLAY=:4095", "--backend x11", nullptr, 2, "", {"\":4095\""}},
    // A WAYLAND_DISPLAY left from a session that has gone: the X display, after one note.
    {"no compositor, an X display", "WAYLAND_DISPLAY=edita-no-compositor XDG_RUNTIME_DIR=/tmp", "--text x --timeout 1",
     nullptr, 5, "x\n", {"the Wayland display \"edita-no-compositor\"", "; using the X display \""}},
    {"bad option", "", "--colour=red", "key Return\n", 2, "", {"unknown option '--colour'", "edita --help"}},
    {"missing value", "", "--title", "key Return\n", 2, "", {"option --title needs a value"}},
    {"bad timeout", "", "--timeout=-3", "key Return\n", 2, "", {"option --timeout takes seconds", "'-3'"}},
    {"bad script line", "", "", "type ab\njump 3\n", 2, "", {".script:2: unknown action 'jump'"}},
    {"click on no component", "", "", "type ab\nclick sbtNada\nkey Return\n", 2, "",
     {".script:2: no component named 'sbtNada'"}},
    {"no Windows-1252 byte", "", "--text 'a\xC4\x81'", "key Return\n", 2, "", {"--text: at byte 1", "U+0101"}},
    {"unwritable screenshot", "", "", "screenshot /nonexistent/folder/shot.png\nkey Return\n", 2, "",
     {"cannot write '/nonexistent/folder/shot.png'"}},
    {"missing package", "EDITA_PACKAGE_PATH=/nonexistent", "@without-packages", "key Return\n", 2, "",
     {"PKG_LUM00731.so is in none of the package folders"}},
};

TEST(ExitStatusTest, EachEndingAndEachFailureHasItsStatusOutputAndMessage) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display; run under run-under-xvfb.sh";
  const std::string base = ::testing::TempDir() + "exit_status_" + std::to_string(getpid());
  for (const TStatusCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    std::string options = c.Options;
    std::string program = EDITA_PROGRAM;
    if (options == "@without-packages") {
      program = std::filesystem::canonical(EDITA_WITHOUT_PACKAGES_DIR).string() + "/bin/edita";
      options.clear();
    }
    std::string command = std::string(c.Environment) + " timeout 30 " + ShellQuote(program);
    if (c.Script != nullptr) {
      std::ofstream(base + ".script") << c.Script;
      command += " --script " + ShellQuote(base + ".script");
    }
    command += " " + options;
    const TRun run = RunCommand(command, base + ".err");
    EXPECT_EQ(run.Status, c.Status) << run.Err;
    EXPECT_EQ(run.Out, c.Printed);
    if (c.Said.empty()) {
      EXPECT_EQ(run.Err, "");
    }
    for (const char* said : c.Said) EXPECT_NE(run.Err.find(said), std::string::npos) << "'" << said << "' in: " << run.Err;
    // Only a command line edita cannot follow points to --help.
    const bool usage = std::string(c.Name).find("bad option") == 0 || std::string(c.Name) == "missing value" ||
                       std::string(c.Name) == "bad timeout";
    EXPECT_EQ(run.Err.find("edita --help") != std::string::npos, usage) << run.Err;
    // Whatever is said is said once, in one line (and the pointer to --help).
    if (!c.Said.empty()) {
      EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), usage ? 2 : 1) << run.Err;
    }
  }
}

}  // namespace
