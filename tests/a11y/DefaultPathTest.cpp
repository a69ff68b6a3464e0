// The screen readers' bridge on the default path: a session bus present and nothing asked
// for. The dialog is shown before the bus is asked anything, the bus is asked without
// blocking and without starting its accessibility launcher, and, the answer being no, the
// process maps none of the bridge's libraries and runs on its one thread. Each case starts a
// bus of its own (dbus-daemon), or a socket that takes connections and never answers.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "edita/edita.h"
#include "support/Patience.h"
#include "support/RunCommand.h"
#include "support/TProcess.h"
#include "vcl/Accessibility.h"
#include "win/Windows.h"

namespace {

using TestProcess::TProcess;

std::string Folder(const std::string& name) {
  const std::string folder = ::testing::TempDir() + name + "_" + std::to_string(getpid());
  mkdir(folder.c_str(), 0700);
  return folder;
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int Threads() {
  std::istringstream status(ReadAll("/proc/self/status"));
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return -1;
}

class DefaultPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"/usr/bin/dbus-daemon", "/usr/bin/gdbus"})
      if (!Exists(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps test installs it)";
    unsetenv("EDITA_A11Y");
    unsetenv("EDITA_SPEECH");
  }

  // A session bus of the test's own, with the system's services (the accessibility launcher
  // among them) ready to be started on demand.
  std::string StartBus() {
    const std::string socket = Folder("a11y_bus") + "/bus";
    FBus = std::make_unique<TProcess>(Folder("a11y_bus") + "/daemon",
                                      std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork",
                                                               "--nopidfile", "--address=unix:path=" + socket},
                                      std::chrono::seconds(120));
    EXPECT_TRUE(TestSupport::WaitFor([&] { return Exists(socket); })) << "the bus did not start";
    return "unix:path=" + socket;
  }

  std::unique_ptr<TProcess> FBus;
};

// The editor itself, in this process, through the C interface, so that the process's maps and
// threads are the dialog's.
TEST_F(DefaultPathTest, NothingAskedForMapsNoBridgeStartsNoThreadAndStartsNoService) {
  const std::string address = StartBus();
  setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  edita_options options;
  edita_options_init(&options);
  // The wait lets the modal loop go idle once the frame is out, where the bus is asked.
  const std::string script = Folder("a11y_script") + "/default-path";
  std::ofstream(script) << "type ab\nwait 50\ntype c\nwait 50\nkey Return\n";
  options.script = script.c_str();
  char* result = nullptr;
  edita_ending ending{};
  ASSERT_EQ(edita_edit_text("Pedido", "abc", &options, &result, &ending), EDITA_OK) << edita_last_error();
  EXPECT_STREQ(result, "abcAbc");
  edita_free(result);
  // The answer may come after the dialog: the modal loop's wait goes on serving the socket.
  EXPECT_TRUE(TestSupport::WaitFor([] {
    Win::PumpOne(0);
    return Vcl::Accessibility().ScreenReaders() != Vcl::TScreenReaders::Asking;
  }));
  EXPECT_EQ(Vcl::Accessibility().ScreenReaders(), Vcl::TScreenReaders::Off);
  const std::string maps = ReadAll("/proc/self/maps");
  ASSERT_FALSE(maps.empty());
  for (const char* library : {"libedita_atspi", "libatk-1.0", "libatk-bridge", "libatspi", "libdbus-1", "libgio-2.0"})
    EXPECT_EQ(maps.find(library), std::string::npos) << library << " is mapped";
  // An emulator (qemu-user) runs a thread of its own in the process.
  if (std::getenv("EDITA_TEST_EMULATOR") == nullptr) {
    EXPECT_EQ(Threads(), 1);
  }
  // Asked with NO_AUTO_START: the accessibility launcher was not started for the asking.
  const TestProcess::TRun owner = TestProcess::RunCommand(
      "/usr/bin/gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus "
      "--method org.freedesktop.DBus.NameHasOwner org.a11y.Bus",
      ::testing::TempDir() + "a11y_owner.err");
  EXPECT_EQ(owner.Out, "(false,)\n") << owner.Err;
}

// A bus that takes the connection and never says a word: the dialog opens, answers its
// script and ends as always: nothing waited for the bus, which was asked all the same.
TEST_F(DefaultPathTest, ABusThatNeverAnswersDelaysNothing) {
  const std::string socketPath = Folder("a11y_silent") + "/bus";
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socketPath.copy(address.sun_path, sizeof(address.sun_path) - 1);
  unlink(socketPath.c_str());
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(listen(listener, 8), 0);
  const std::string script = Folder("a11y_silent") + "/script";
  std::ofstream(script) << "type ab\nwait 50\nkey Return\n";
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socketPath).c_str(), 1);
  TProcess edita(Folder("a11y_silent") + "/edita",
                 {EDITA_PROGRAM, "--backend", "headless", "--text", "abc", "--script", script},
                 std::chrono::seconds(60));
  const TestProcess::TRun run = edita.Finish();
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  EXPECT_FALSE(run.Hung) << "edita waited for the bus";
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, "abcAb\n");
  EXPECT_EQ(run.Err, "");
  // It did ask: its connection is still queued on the socket, never accepted.
  const int asked = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  EXPECT_GE(asked, 0) << "the bus was never asked";
  if (asked >= 0) close(asked);
  close(listener);
}

}  // namespace
