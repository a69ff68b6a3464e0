// The accessibility modules found as the backends' are, through the one loader: a copy of
// edita in a tree without them names the module's file and both folders it looked in, once,
// and the dialog goes on without it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/RunCommand.h"

namespace {

using TestProcess::RunCommand;
using TestProcess::ShellQuote;

TEST(ModuleLoadingTest, AMissingModuleIsNamedWithTheFoldersSearched) {
  const std::string tree = std::filesystem::canonical(EDITA_WITHOUT_PACKAGES_DIR).string();
  const std::string script = ::testing::TempDir() + "module_loading.script";
  std::ofstream(script) << "type ab\nkey Return\n";
  const struct {
    const char* Setting;
    const char* Title;
    const char* Module;
  } cases[] = {{"EDITA_SPEECH=1", "speech", "libedita_speech.so"}, {"EDITA_A11Y=1", "AT-SPI", "libedita_atspi.so"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Setting);
    const TestProcess::TRun r = RunCommand(
        std::string("env -u EDITA_SPEECH -u EDITA_A11Y -u DBUS_SESSION_BUS_ADDRESS ") + c.Setting +
            " EDITA_PACKAGE_PATH=" + ShellQuote(EDITA_BINARY_DIR "/lib") + " " + ShellQuote(tree + "/bin/edita") +
            " --backend headless --text abc --script " + ShellQuote(script),
        ::testing::TempDir() + "module_loading.err");
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "abcAb\n");
    const std::string expected = std::string("cannot load the ") + c.Title + " module: " + c.Module +
                                 " is neither in " + tree + "/lib nor in " + tree + "/lib/";
    const std::size_t said = r.Err.find(expected);
    EXPECT_NE(said, std::string::npos) << r.Err;
    if (said != std::string::npos) {
      EXPECT_EQ(said, r.Err.rfind("cannot load")) << "said more than once: " << r.Err;
    }
  }
}

}  // namespace
