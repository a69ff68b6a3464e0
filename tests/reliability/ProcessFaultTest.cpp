// edita in a process that lacks what it normally has: fonts, a display, a working SDL, its
// package. Each run must end on its own with its defined exit status and a message a person
// can act on, never a crash or a hang.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunCommand.h"

namespace {

using TestProcess::TRun;
const auto Quote = &TestProcess::ShellQuote;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream ss(text);
  for (std::string line; std::getline(ss, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// A kiosk's DRM device makes SDL usable without X or Wayland, so "no display" cannot be
// arranged by the environment alone there.
bool DrmDeviceUsable() { return access("/dev/dri/card0", R_OK | W_OK) == 0; }

class ProcessFaultTest : public ::testing::Test {
 protected:
  // Runs edita (or another copy of it) under env (arguments of env(1): -u NAME, NAME=VALUE) with
  // the options and, when given, the script. timeout(1) turns a hang into status 124 instead of
  // a stuck suite.
  TRun Run(const std::string& env, const std::string& options, const std::string& script = "",
           const std::string& program = EDITA_PROGRAM) {
    const std::string base = Base() + std::to_string(++FRuns);
    std::string command = "env " + env + " timeout 60 " + Quote(program) + " " + options;
    if (!script.empty()) {
      std::ofstream(base + ".script") << script;
      command += " --script " + Quote(base + ".script");
    }
    return TestProcess::RunCommand(command + " </dev/null", base + ".err");
  }

  std::string Base() const {
    return ::testing::TempDir() + "process_fault_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }

  int FRuns = 0;
};

TEST_F(ProcessFaultTest, WithoutFontsTheDialogStillOpensDrawsAndAnswers) {
  const std::string config = Base() + "_fonts.conf";
  std::ofstream(config) << "<fontconfig></fontconfig>\n";
  struct TCase {
    const char* What;
    std::string Env;
  };
  const TCase cases[] = {
      // fontconfig knows no font; the process still adds the folder of fonts-wine.
      {"empty fontconfig configuration", "FONTCONFIG_FILE=" + Quote(config)},
      // ... and not even that: no font at all.
      {"no font at all", "FONTCONFIG_FILE=" + Quote(config) + " EDITA_FONT_DIRS="},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string png = Base() + "_" + std::to_string(FRuns) + ".png";
    std::remove(png.c_str());
    const TRun r = Run(c.Env, "--backend headless --text 'Pedido: '",
                       "type abc\nscreenshot " + png + "\nclick sbtq\nkey Return\n");
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "Pedido: Abcq\n");
    struct stat st {};
    EXPECT_EQ(stat(png.c_str(), &st), 0) << "no screenshot: the window was not drawn";
    EXPECT_GT(st.st_size, 0);
    // The window asks for three families: at most one line about each, never a repeat.
    const std::vector<std::string> lines = Lines(r.Err);
    EXPECT_LE(lines.size(), 3u) << r.Err;
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size()) << r.Err;
    for (const std::string& line : lines) EXPECT_NE(line.find("font"), std::string::npos) << line;
  }
}

TEST_F(ProcessFaultTest, WithoutADisplayTheHeadlessBackendIsChosen) {
  if (DrmDeviceUsable()) GTEST_SKIP() << "/dev/dri/card0 is usable: SDL has a display here";
  const TRun r = Run("-u DISPLAY -u WAYLAND_DISPLAY -u EDITA_BACKEND", "--text abc", "type d\nkey Return\n");
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, "abcD\n");
}

TEST_F(ProcessFaultTest, SdlWithoutADisplayFailsNamingTheHeadlessBackend) {
  if (DrmDeviceUsable()) GTEST_SKIP() << "/dev/dri/card0 is usable: SDL has a display here";
  const TRun r = Run("-u DISPLAY -u WAYLAND_DISPLAY -u EDITA_BACKEND -u SDL_VIDEODRIVER", "--backend sdl --text abc");
  EXPECT_NE(r.Status, 124) << "edita hung";
  EXPECT_EQ(r.Status, 2) << r.Err;
  EXPECT_EQ(r.Out, "");
  EXPECT_NE(r.Err.find("--backend headless"), std::string::npos) << r.Err;
}

TEST_F(ProcessFaultTest, X11WithAnUnreachableDisplayFailsNamingIt) {
  // Unset, or naming a server that is not there: either way an error that says which.
  const struct {
    const char* Environment;
    const char* Said;
  } cases[] = {{"-u DISPLAY -u EDITA_BACKEND", "DISPLAY is not set"},
               {"-u EDITA_BACKEND DISPLAY=:987", "cannot open the X display \":987\""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Environment);
    const TRun r = Run(c.Environment, "--backend x11 --text abc");
    EXPECT_NE(r.Status, 124) << "edita hung";
    EXPECT_EQ(r.Status, 2) << r.Err;
    EXPECT_EQ(r.Out, "");
    EXPECT_NE(r.Err.find(c.Said), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("--backend headless"), std::string::npos) << r.Err;
  }
}

TEST_F(ProcessFaultTest, SdlThatCannotStartFailsWithItsReason) {
  const TRun r = Run("-u EDITA_BACKEND SDL_VIDEODRIVER=nonexistent", "--backend sdl --text abc");
  EXPECT_EQ(r.Status, 2) << r.Err;
  EXPECT_EQ(r.Out, "");
  EXPECT_NE(r.Err.find("SDL cannot start video"), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("nonexistent"), std::string::npos) << "SDL's own reason: " << r.Err;
  EXPECT_NE(r.Err.find("--backend headless"), std::string::npos) << r.Err;
}

// The backends in modules of their own: the copy of edita in a tree without packages has none
// beside its runtime, and names the module, both folders it looked in and the way out. The
// dialog's package comes from the build tree, so that the backend is what is missing.
TEST_F(ProcessFaultTest, AMissingBackendModuleIsNamedWithTheFoldersSearched) {
  const std::string tree = std::filesystem::canonical(EDITA_WITHOUT_PACKAGES_DIR).string();
  const struct {
    const char* Backend;
    const char* Title;
    const char* Module;
  } cases[] = {{"wayland", "Wayland", "libedita_wayland.so"}, {"sdl", "SDL", "libedita_sdl.so"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Backend);
    const TRun r = Run("-u EDITA_BACKEND EDITA_PACKAGE_PATH=" + Quote(EDITA_BINARY_DIR "/lib"),
                       std::string("--backend ") + c.Backend + " --text abc", "", tree + "/bin/edita");
    EXPECT_NE(r.Status, 124) << "edita hung";
    EXPECT_EQ(r.Status, 2) << r.Err;
    EXPECT_EQ(r.Out, "");
    EXPECT_NE(r.Err.find(std::string("cannot load the ") + c.Title + " backend: " + c.Module + " is neither in " +
                         tree + "/lib nor in " + tree + "/lib/"),
              std::string::npos)
        << r.Err;
    EXPECT_NE(r.Err.find("--backend headless"), std::string::npos) << r.Err;
  }
}

TEST_F(ProcessFaultTest, MissingPackageNamesEveryFolderSearched) {
  // An existing folder without the package counts as much as one that does not exist.
  // The copy of edita and its runtime in a tree without packages looks in its own folders too.
  const std::string empty = ::testing::TempDir();
  const std::string tree = std::filesystem::canonical(EDITA_WITHOUT_PACKAGES_DIR).string();
  const TRun r = Run("EDITA_PACKAGE_PATH=" + Quote("/nonexistent:" + empty + ":/also/missing"),
                     "--backend headless", "key Return\n", tree + "/bin/edita");
  EXPECT_EQ(r.Status, 2) << r.Err;
  EXPECT_EQ(r.Out, "");
  for (const std::string& folder : {std::string("/nonexistent"), empty, std::string("/also/missing"), tree + "/lib",
                                    tree + "/bin"})
    EXPECT_NE(r.Err.find(folder), std::string::npos) << folder << " is not named: " << r.Err;
  EXPECT_NE(r.Err.find("PKG_LUM00731.so"), std::string::npos) << r.Err;
}

}  // namespace
