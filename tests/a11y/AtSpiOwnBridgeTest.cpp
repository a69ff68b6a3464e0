// Screen readers and the non-blocking call in a GTK 3 host: the dialog runs on a thread of its
// own, beside GTK's, whose bridge is the process's; the dialog is then served as an application
// of its own on a connection of its own to the accessibility bus. A separate pyatspi client
// (atspi_own_bridge_client.py) walks the desktop before, during and after the dialog, on a
// private X display, session bus and accessibility bus.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ClientFindings.h"
#include "support/RunCommand.h"

namespace {

using TestProcess::RunCommand;
using TestProcess::ShellQuote;
using TestProcess::TRun;

class AtSpiOwnBridgeTest : public TClientFindingsTest {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display; run under run-under-xvfb.sh";
    for (const char* tool : {"/usr/bin/dbus-run-session", "/usr/libexec/at-spi-bus-launcher", "/usr/bin/gdbus"})
      if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is not installed (scripts/install-deps test installs it)";
    if (RunCommand("/usr/bin/python3 -c 'import pyatspi, gi; gi.require_version(\"Gtk\", \"3.0\"); "
                   "from gi.repository import Gtk'",
                   ::testing::TempDir() + "own_bridge_python.err")
            .Status != 0)
      GTEST_SKIP() << "pyatspi or GTK 3 for Python is not installed (scripts/install-deps test installs them)";
    if (std::getenv("EDITA_TEST_EMULATOR") != nullptr)
      GTEST_SKIP() << "the GTK host is the build machine's python3, which cannot load the emulated libedita.so.1";
    if (EDITA_SANITIZED && std::string(GTK_HOST_PRELOAD).empty())
      GTEST_SKIP() << "the compiler has no shared sanitizer runtime to preload into the Python host";
  }

  // The client's findings: each "WHAT<TAB>VALUE" line, the repeated ones in order. blocking:
  // the host also opens a blocking dialog before the non-blocking one and another after it.
  std::multimap<std::string, std::string> Client(const std::string& title, bool blocking) {
    const std::string preload = GTK_HOST_PRELOAD;
    // The accessibility launcher's settings in memory: the desktop's accessibility starts off,
    // and what the client turns on is not written to the machine's settings.
    const std::string cmd =
        "env -u EDITA_A11Y -u EDITA_SPEECH -u LANGUAGE -u NO_AT_BRIDGE GSETTINGS_BACKEND=memory " +
        (preload.empty() ? std::string()
                         : "GTK_HOST_PRELOAD=" + ShellQuote(preload) +
                               " GTK_HOST_LSAN_SUPPRESSIONS=" + ShellQuote(LSAN_SUPPRESSIONS) + " ") +
        "PYTHONPATH=" + ShellQuote(EDITA_BINARY_DIR "/python") + " /usr/bin/dbus-run-session -- /usr/bin/python3 " +
        ShellQuote(OWN_BRIDGE_CLIENT) + " " + ShellQuote(GTK_HOST) + " " + ShellQuote(title) +
        (blocking ? " blocking" : "");
    return Findings(RunCommand(cmd, ::testing::TempDir() + "atspi_own_bridge.err"));
  }

  // The findings of one run of the client.
  void Expect(bool blocking, const std::vector<std::string>& results);
};

// Before, during and after the dialog the host's application is the same: its name, GTK's
// toolkit name and its one frame. During it the dialog is an application of its own, edita's,
// with its 49 keys, its edit line a text object whose text a key's action types into; the
// window's activation and the edit line's focus are told; once it has ended its application is
// gone from the desktop. So too between two blocking dialogs, each one more window of the host's
// as it runs on the host's thread.
TEST_F(AtSpiOwnBridgeTest, TheNonBlockingDialogInAGtkHostIsAnApplicationOfItsOwn) {
  const struct {
    const char* Name;
    bool Blocking;
    std::vector<std::string> Results;  // the host's, in order
  } cases[] = {{"alone", false, {"Q\tENTERED"}},
               {"between two blocking dialogs", true, {"\tENTERED", "Q\tENTERED", "\tENTERED"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Expect(c.Blocking, c.Results);
  }
}

void AtSpiOwnBridgeTest::Expect(bool blocking, const std::vector<std::string>& results) {
  const std::string title = "Pedido assíncrono";
  const auto found = Client(title, blocking);
  ASSERT_EQ(One(found, "error"), "(none)") << FRun.Out << FRun.Err;
  if (blocking) {
    EXPECT_EQ(One(found, "first"), "the host's");
    EXPECT_EQ(One(found, "then"), "the host's");
  }
  const std::string before = One(found, "before");
  EXPECT_NE(before.find("|gtk|frame Host window"), std::string::npos) << before;
  EXPECT_EQ(One(found, "during"), before);
  EXPECT_EQ(One(found, "after"), before);
  // Named after the program, as the dialog's application is wherever it is its own.
  EXPECT_EQ(One(found, "app"), "own|gtk_host|gtk_host");
  EXPECT_EQ(One(found, "dialog"), "dialog " + title);
  EXPECT_EQ(One(found, "keys"), "49");
  EXPECT_EQ(One(found, "action"), "click");
  EXPECT_EQ(All(found, "line"), (std::vector<std::string>{"text\t", "text\tQ"}));
  EXPECT_EQ(One(found, "states"), "editable,enabled,focusable,focused,sensitive,showing,single line,visible");
  EXPECT_EQ(One(found, "relation"), "labelled by\t" + title);
  EXPECT_EQ(One(found, "at"), "Q\t0\t1");
  const std::vector<std::string> events = All(found, "event");
  const auto heard = [&](const std::string& event) {
    return std::find(events.begin(), events.end(), event) != events.end();
  };
  EXPECT_TRUE(heard("window:activate\tdialog\t" + title)) << FRun.Out;
  EXPECT_TRUE(heard("object:state-changed:focused\ttext\t" + title)) << FRun.Out;
  EXPECT_TRUE(heard("object:text-changed:insert\ttext\t" + title)) << FRun.Out;
  // GTK's bridge, which hears every ATK signal of the process, was told of none of ours.
  EXPECT_EQ(One(found, "host events"), "0");
  EXPECT_EQ(One(found, "gone"), "yes");
  EXPECT_EQ(All(found, "result"), results) << FRun.Err;
  EXPECT_EQ(One(found, "status"), "0") << FRun.Err;  // in a sanitized build: nothing leaked
}

// Where the accessibility bus cannot be reached, the dialog says so, naming the bus, and works
// all the same.
TEST_F(AtSpiOwnBridgeTest, ABusThatCannotBeReachedIsNamedAndTheDialogWorks) {
  const std::string work = ::testing::TempDir() + "own_bridge_no_bus";
  const std::string preload = GTK_HOST_PRELOAD;
  const auto found = Findings(RunCommand(
      "env -u EDITA_A11Y -u EDITA_SPEECH -u LANGUAGE -u NO_AT_BRIDGE GSETTINGS_BACKEND=memory " +
          (preload.empty() ? std::string() : "GTK_HOST_PRELOAD=" + ShellQuote(preload) + " ") +
          "PYTHONPATH=" + ShellQuote(EDITA_BINARY_DIR "/python") + " /usr/bin/dbus-run-session -- bash " +
          ShellQuote(NO_BUS_PROBE) + " " + ShellQuote(GTK_HOST) + " " + ShellQuote(work) + " 'Pedido sem barramento'",
      work + ".err"));
  EXPECT_EQ(One(found, "result"), "\tENTERED") << FRun.Out;
  EXPECT_EQ(One(found, "status"), "0") << FRun.Out;
  const std::vector<std::string> errors = All(found, "err");
  const std::string note = "gtk_host: AT-SPI: the accessibility bus at unix:path=" + work +
                           "/no-bus cannot be reached (Could not connect: No such file or directory): screen "
                           "readers do not see the dialog";
  EXPECT_EQ(std::count(errors.begin(), errors.end(), note), 1) << FRun.Out;
}

// Orca itself, speaking through a speech-dispatcher of the probe's own (its dummy module) and its
// debug log read: it presents the non-blocking dialog of a GTK host by its title as the dialog of
// an application of its own, then the edit line, an editable text named by the title; what is
// typed reaches it, and what it said reached speech-dispatcher's module.
TEST_F(AtSpiOwnBridgeTest, OrcaPresentsTheNonBlockingDialogAndItsEditLine) {
  if (access("/usr/bin/orca", X_OK) != 0)
    GTEST_SKIP() << "Orca is not installed (scripts/install-deps test installs it)";
  if (access("/usr/bin/speech-dispatcher", X_OK) != 0 ||
      access("/usr/lib/speech-dispatcher-modules/sd_dummy", X_OK) != 0)
    GTEST_SKIP() << "speech-dispatcher with its dummy module is not installed (Orca's package brings it)";
  const std::string work = ::testing::TempDir() + "orca_gtk_async_" + std::to_string(getpid());
  const std::string title = "Pedido 4711";
  const std::string preload = GTK_HOST_PRELOAD;
  const TRun r =
      RunCommand("env -u EDITA_A11Y -u EDITA_SPEECH -u LANGUAGE -u NO_AT_BRIDGE LANGUAGE=en GSETTINGS_BACKEND=memory " +
                     (preload.empty() ? std::string() : "GTK_HOST_PRELOAD=" + ShellQuote(preload) + " ") +
                     "PYTHONPATH=" + ShellQuote(EDITA_BINARY_DIR "/python") + " /usr/bin/dbus-run-session -- bash " +
                     ShellQuote(ORCA_GTK_ASYNC_PROBE) + " " + ShellQuote(GTK_HOST) + " " + ShellQuote(work) + " " +
                     ShellQuote(title),
                 work + ".err");
  const std::string& log = r.Out;
  ASSERT_NE(log.find("Screen reader on"), std::string::npos)
      << "Orca did not start: " << TestProcess::ReadFile(work + ".err");
  const std::size_t created = log.find("window:create for [dialog | " + title + "] in [application | gtk_host]");
  const std::size_t dialog = log.find("BRAILLE LINE:  'gtk_host application " + title + " dialog'");
  const std::size_t line = log.find("BRAILLE LINE:  'gtk_host application " + title + " dialog " + title + "  $l'");
  ASSERT_NE(created, std::string::npos) << log.substr(0, 4000);
  ASSERT_NE(dialog, std::string::npos) << log.substr(0, 4000);
  EXPECT_NE(line, std::string::npos);
  EXPECT_LT(dialog, line);
  EXPECT_NE(log.find("SPEECH OUTPUT: '" + title + " dialog.'"), std::string::npos);
  EXPECT_NE(log.find("SPEECH OUTPUT: '" + title + " text.'"), std::string::npos);
  EXPECT_NE(log.find("readOnly=[]"), std::string::npos) << "the edit line was read as read-only";
  EXPECT_NE(log.find("BRAILLE LINE:  'gtk_host application " + title + " dialog " + title + " Ab $l'"),
            std::string::npos);
  EXPECT_NE(log.find("result\tA\tENTERED"), std::string::npos) << log.substr(log.size() > 300 ? log.size() - 300 : 0);
  // Spoken, not only generated: at least the dialog and its edit line reached the module.
  const std::size_t spoken = log.rfind("speechd\t");
  ASSERT_NE(spoken, std::string::npos) << log.substr(log.size() > 300 ? log.size() - 300 : 0);
  EXPECT_GE(std::stoi(log.substr(spoken + 8)), 2) << TestProcess::ReadFile(work + "/speechd/log/speech-dispatcher.log");
}

}  // namespace
