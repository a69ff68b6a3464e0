// What the field cases need of X beyond support/x11: private servers started with the
// arguments a case names, window managers started on them, windows found wherever a window
// manager has put them, the screen's own pixels, and a full-screen window of another program.
// Apart from the tests because Xlib's macros collide with ordinary C++ names.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/TProcess.h"
#include "support/x11/XWindowId.h"

// Whether a program is found in PATH.
bool Installed(const std::string& program);

// Xvfb with the arguments given (a screen, extensions off), on a display it picks itself or on
// the one named; stopped (killed) with the object. DISPLAY is set to it while it runs.
class TXServer {
 public:
  TXServer(const std::string& base, const std::vector<std::string>& arguments, const std::string& display = "");
  bool Started() const { return !FDisplay.empty(); }
  const std::string& Display() const { return FDisplay; }
  std::string Log() const;
  // Ends the server at once, as a crash or a power cut would, and waits for it to be gone.
  void Kill();

 private:
  std::string FBase;
  std::unique_ptr<TestProcess::TProcess> FProcess;
  std::string FDisplay;
};

// A window manager on the current display, started as it would be on a kiosk; ready once it
// has announced itself on the root window (_NET_SUPPORTING_WM_CHECK).
class TWindowManager {
 public:
  TWindowManager(const std::string& base, const std::vector<std::string>& arguments);
  bool Ready() const { return FReady; }
  std::string Log() const;

 private:
  static bool HandlesWindows();
  std::string FBase;
  std::unique_ptr<TestProcess::TProcess> FProcess;
  bool FReady = false;
};

struct TGeometry {
  int X = 0;  // on the root window
  int Y = 0;
  int Width = 0;
  int Height = 0;
};

// The viewable window titled so (_NET_WM_NAME), at any depth of the tree (a window manager's
// frames hold the clients); none when there is none.
TXWindowId ViewableTitled(const std::string& title);
std::optional<TGeometry> GeometryOf(TXWindowId window);
// The 0xRRGGBB colour the screen shows at (x, y), whatever window shows it; ~0 when unreadable.
unsigned long ScreenPixel(int x, int y);

// A window of another program covering the whole screen (_NET_WM_STATE_FULLSCREEN) in one
// colour, as the application behind a kiosk's dialog; destroyed with the object.
class TFullScreenWindow {
 public:
  explicit TFullScreenWindow(unsigned long rgb);
  ~TFullScreenWindow();
  TFullScreenWindow(const TFullScreenWindow&) = delete;
  TFullScreenWindow& operator=(const TFullScreenWindow&) = delete;
  TXWindowId Id() const { return FWindow; }

 private:
  void* FDisplay = nullptr;  // Display*
  TXWindowId FWindow;
};
