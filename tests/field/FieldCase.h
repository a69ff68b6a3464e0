// What every field case does: an X server of its own started with the case's arguments, edita
// or a host started on it with a backend, the dialog found wherever it was put, and the pixels
// and clicks of the screen at the dialog's own coordinates, whatever its scale and place.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "FieldX11.h"
#include "support/CaseName.h"
#include "support/Keys.h"
#include "support/Patience.h"
#include "support/TProcess.h"
#include "support/x11/XServer.h"

namespace Field {

using TestProcess::TProcess;
using TestProcess::TRun;
using TestSupport::WaitFor;

inline constexpr int kDialogWidth = 751;
inline constexpr int kDialogHeight = 458;

class TFieldCase : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"Xvfb", "xdotool"})
      if (!Installed(program))
        GTEST_SKIP() << "skipped: " << program << " is not installed (scripts/install-deps test)";
    unsetenv("EDITA_SCALE");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "x11", 1);
  }

  // The case's files; the process id keeps suites running side by side apart.
  std::string Base(const std::string& what) const {
    return ::testing::TempDir() + "field_" + std::to_string(getpid()) + "_" + TestSupport::CaseFileName() + "_" + what;
  }
  std::string Title(const std::string& what = "") const {
    return "Campo " + TestSupport::CaseFileName() + (what.empty() ? "" : " " + what);
  }

  // Starts the case's X server on a display number of its own, far above the ones servers
  // choose for themselves (the lowest free). For a case that takes its server away under a
  // client that goes on: a low number freed by the kill is soon another case's, and the
  // client's next call would open a dialog on that case's screen; and a case that starts its
  // server again on the same display finds the number still free.
  bool StartServerOfItsOwn(const std::vector<std::string>& arguments) {
    std::mt19937 random(static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(std::random_device{}()));
    for (int attempt = 0; attempt < 20; ++attempt) {
      const std::string display = ":" + std::to_string(std::uniform_int_distribution<int>(2000, 29999)(random));
      if (StartServer(arguments, display)) return true;
    }
    return false;
  }

  // Starts the case's X server (and makes it DISPLAY); false when it did not start.
  bool StartServer(const std::vector<std::string>& arguments, const std::string& display = "") {
    FServer = std::make_unique<TXServer>(Base("xvfb" + display.substr(display.empty() ? 0 : 1)), arguments, display);
    return FServer->Started();
  }

  // Starts edita with the backend and waits for its dialog; the dialog, or none.
  TXWindowId StartEdita(const std::string& backend, const std::string& title) {
    FProgram.emplace(
        Base("edita"),
        std::vector<std::string>{EDITA_PROGRAM, "--backend", backend, "--title", title, "--text", "Pedido: "},
        std::chrono::seconds(60));
    return AwaitDialog(title);
  }

  static TXWindowId AwaitDialog(const std::string& title) {
    TXWindowId window;
    WaitFor([&] { return static_cast<bool>(window = ViewableTitled(title)); });
    return window;
  }

  // The dialog's place on the screen and its scale (device pixels of the frame per logical
  // pixel): a window larger than the frame holds it centred.
  struct TPlacement {
    TGeometry Window;
    int FrameX = 0;  // on the screen
    int FrameY = 0;
    double Scale = 1.0;
  };
  static TPlacement Placed(const TGeometry& window, double scale) {
    const int frameWidth = static_cast<int>(std::lround(kDialogWidth * scale));
    const int frameHeight = static_cast<int>(std::lround(kDialogHeight * scale));
    return {window, window.X + std::max(0, (window.Width - frameWidth) / 2),
            window.Y + std::max(0, (window.Height - frameHeight) / 2), scale};
  }
  // A point of the dialog (logical pixels) on the screen.
  static std::pair<int, int> OnScreenAt(const TPlacement& p, int x, int y) {
    return {p.FrameX + static_cast<int>(std::lround((x + 0.5) * p.Scale)),
            p.FrameY + static_cast<int>(std::lround((y + 0.5) * p.Scale))};
  }
  static void ClickKey(const TPlacement& p, std::string_view name) {
    const TestKeys::TKey& key = TestKeys::Key(name);
    const auto [x, y] = OnScreenAt(p, key.CentreX(), key.CentreY());
    Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
  }

  // The program waits for input, blocked in the kernel (poll), as a dialog open on the screen
  // does between two touches: the moment the cases take its display away. SDL dereferences
  // what Xlib answers about a connection that breaks while SDL handles the window's first
  // events (SDL 2.26's X11 driver), which is not the case measured.
  bool ProgramWaitsForInput() const {
    const std::string path = "/proc/" + std::to_string(FProgram->Pid()) + "/wchan";
    return WaitFor([&] {
      const std::string wchan = TestProcess::ReadFile(path);
      return wchan.find("poll") != std::string::npos || wchan.find("select") != std::string::npos;
    });
  }

  TRun FinishProgram() {
    TRun run = FProgram->Finish();
    FProgram.reset();
    return run;
  }

  std::unique_ptr<TXServer> FServer;
  std::optional<TProcess> FProgram;
};

}  // namespace Field
