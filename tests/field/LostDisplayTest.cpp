// The X server killed under an open dialog, with each backend on X: a host embedding the dialog
// gets the runtime's exception naming the display and goes on (the next call reports the same
// at once, or shows a dialog again once a server is back), and edita says it and ends with its
// failure status. Nothing is printed by Xlib, no exit() or SIGPIPE ends the process, nothing
// hangs or spins: a hang is the runs' time limit.
#include <signal.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FieldCase.h"

namespace Field {
namespace {

struct TLossCase {
  const char* Name;
  const char* Backend;
  bool ServerBack;  // a server is started on the same display before the third call
  // What the third call gives: a dialog again, or the same loss.
  bool ShowsAgain;
};

void PrintTo(const TLossCase& c, std::ostream* out) { *out << c.Name; }

const TLossCase kLosses[] = {
    {"x11_server_stays_away", "x11", false, false},
    {"x11_server_back", "x11", true, true},
    // SDL keeps its dead connection for the process's life: its teardown would write to it.
    {"sdl_server_back", "sdl", true, false},
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class FieldLostDisplayTest : public TFieldCase, public ::testing::WithParamInterface<TLossCase> {};

TEST_P(FieldLostDisplayTest, HostGetsTheRuntimesExceptionAndGoesOn) {
  const TLossCase& c = GetParam();
  ASSERT_TRUE(StartServerOfItsOwn({"-screen", "0", "1280x800x24"})) << FServer->Log();
  const std::string display = FServer->Display();
  const std::string go = Base("go");
  std::remove(go.c_str());
  setenv("EDITA_BACKEND", c.Backend, 1);
  FProgram.emplace(Base("host"), std::vector<std::string>{LOST_DISPLAY_HOST, Title(), go}, std::chrono::seconds(60));
  const TXWindowId dialog = AwaitDialog(Title());
  ASSERT_TRUE(dialog) << FinishProgram().Err;
  ASSERT_TRUE(WaitFor([&] { return FocusWindow() == dialog; })) << "the dialog never took the keyboard";
  ASSERT_TRUE(ProgramWaitsForInput());

  FServer->Kill();
  ASSERT_TRUE(WaitFor([&] { return TestProcess::ReadFile(Base("host.out")).find("waiting") != std::string::npos; }))
      << "the host did not go on: " << TestProcess::ReadFile(Base("host.out"));
  const std::vector<std::string> before = Lines(TestProcess::ReadFile(Base("host.out")));
  ASSERT_GE(before.size(), 3u);
  EXPECT_TRUE(before[0].starts_with("1: lost ") && before[0].find("\"" + display + "\"") != std::string::npos)
      << before[0];
  // At once, with the same words.
  EXPECT_EQ(before[1], "2: " + before[0].substr(3)) << before[1];

  if (c.ServerBack) {
    ASSERT_TRUE(StartServer({"-screen", "0", "1280x800x24"}, display)) << FServer->Log();
  }
  std::ofstream(go) << "\n";
  if (c.ShowsAgain) {
    const TXWindowId again = AwaitDialog(Title("3"));
    ASSERT_TRUE(again) << TestProcess::ReadFile(Base("host.out"));
    EXPECT_TRUE(WaitFor([&] { return FocusWindow() == again; })) << "the dialog never took the keyboard";
    Xdotool("key Return");
  }
  const TRun run = FinishProgram();
  EXPECT_FALSE(run.Hung) << "still running at its time limit; killed";
  EXPECT_EQ(run.Status, 0) << run.Err;
  // Xlib's own "X connection to ... broken" and anything else would be on standard error.
  EXPECT_EQ(run.Err, "");
  const std::vector<std::string> lines = Lines(run.Out);
  ASSERT_EQ(lines.size(), 4u) << run.Out;
  EXPECT_EQ(lines[3], c.ShowsAgain ? std::string("3: result Pedido: ") : "3: " + before[0].substr(3));
}

INSTANTIATE_TEST_SUITE_P(Losses, FieldLostDisplayTest, ::testing::ValuesIn(kLosses),
                         [](const ::testing::TestParamInfo<TLossCase>& info) { return info.param.Name; });

// edita says what was lost, naming the display, and ends with its failure status.
class FieldLostDisplayEditaTest : public TFieldCase, public ::testing::WithParamInterface<const char*> {};

TEST_P(FieldLostDisplayEditaTest, EditaSaysItAndFails) {
  ASSERT_TRUE(StartServerOfItsOwn({"-screen", "0", "1280x800x24"})) << FServer->Log();
  const std::string display = FServer->Display();
  const TXWindowId dialog = StartEdita(GetParam(), Title());
  ASSERT_TRUE(dialog) << FinishProgram().Err;
  ASSERT_TRUE(WaitFor([&] { return FocusWindow() == dialog; })) << "the dialog never took the keyboard";
  ASSERT_TRUE(ProgramWaitsForInput());
  FServer->Kill();
  const TRun run = FinishProgram();
  EXPECT_FALSE(run.Hung) << "still running at its time limit; killed";
  EXPECT_EQ(run.Status, 4) << run.Err;  // edita's "the dialog failed"
  EXPECT_EQ(run.Out, "");
  const std::vector<std::string> lines = Lines(run.Err);
  ASSERT_EQ(lines.size(), 1u) << run.Err;
  EXPECT_TRUE(lines[0].starts_with("edita: ")) << lines[0];
  EXPECT_NE(lines[0].find("the X display \"" + display + "\""), std::string::npos) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(Backends, FieldLostDisplayEditaTest, ::testing::Values("x11", "sdl"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace Field
