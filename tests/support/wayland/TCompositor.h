// A Wayland compositor started by a test on a socket of its own: sway headless (the pixman
// renderer, no input devices), weston's kiosk shell headless, or cage. Compositors refuse to
// run as root, so a test run as root starts them as the existing unprivileged user "nobody"
// (setpriv, no user created) in a private runtime folder it owns, and runs the programs it
// drives there as that user too. Stopped by its process id.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/RunCommand.h"
#include "support/TProcess.h"

namespace TestWayland {

enum class TShell { Sway, WestonKiosk, Cage };

struct TCompositorOptions {
  TShell Shell = TShell::Sway;
  int Width = 1280;  // the headless output's mode
  int Height = 800;
  double Scale = 1;  // sway's output scale (fractional ones too)
  std::string SwayConfig = {};  // lines added to sway's configuration
};

// The programs a compositor of that kind and the tests' tools need that are not installed,
// as a sentence for GTEST_SKIP (empty when all are).
std::string Missing(TShell shell, const std::vector<std::string>& tools = {});

// A screenshot (grim) as 0xRRGGBB pixels.
struct TShot {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;
  std::uint32_t At(int x, int y) const;
};

// A window as sway's tree shows it.
struct TSwayWindow {
  std::string Type;  // "floating_con" for a floating window, "con" for a tiled one
  int X = 0;         // of the window's own area on the output (within sway's border), logical
  int Y = 0;
  int Width = 0;     // of the container
  int Height = 0;
  long Id = 0;   // sway's, for criteria ([con_id=N])
  long Pid = 0;  // of the client that owns it
  std::string Border;
  std::string Title;
};

class TCompositor {
 public:
  explicit TCompositor(TCompositorOptions options = {});
  ~TCompositor();
  TCompositor(const TCompositor&) = delete;
  TCompositor& operator=(const TCompositor&) = delete;

  // Empty when it runs, else what went wrong (its log's end).
  const std::string& Failure() const { return FFailure; }
  pid_t Pid() const { return FPid; }
  // The socket's name (WAYLAND_DISPLAY) and the runtime folder holding it.
  const std::string& Socket() const { return FSocket; }
  const std::string& RuntimeDir() const { return FRuntimeDir; }

  // Points this process's WAYLAND_DISPLAY and XDG_RUNTIME_DIR at the compositor (and unsets
  // DISPLAY), for a backend made in the test itself.
  void UseInThisProcess() const;
  // A shell command's prefix that runs what follows as the compositor's user, in its session.
  std::string As() const;
  // Runs a shell command that way; its outputs and exit status.
  TestProcess::TRun Run(const std::string& command) const;
  // The argument list that runs a program that way (for TProcess).
  std::vector<std::string> Command(const std::vector<std::string>& program) const;

  // The command's prefix that runs a program as the compositor's user.
  std::vector<std::string> User() const;

  // Sway's IPC (swaymsg ARGUMENTS); true when it succeeded.
  bool Swaymsg(const std::string& arguments) const;
  // The window of that app_id in sway's tree, if it has one.
  std::optional<TSwayWindow> SwayWindow(const std::string& appId) const;
  // The window of that title, if it has one.
  std::optional<TSwayWindow> SwayWindowTitled(const std::string& title) const;
  // Types with a virtual keyboard of its own, which comes and goes with the run (wtype
  // ARGUMENTS), in the background while the test takes the input. The keyboard waits a moment
  // before its first key, for the clients to take the new keyboard the seat announces.
  std::unique_ptr<TestProcess::TProcess> Type(const std::string& arguments) const;
  // The same, waited for.
  bool Wtype(const std::string& arguments) const;
  // Plugs a pointer into the seat for the compositor's life (sway has none headless), so that
  // `seat - cursor` commands reach the windows. False when it cannot.
  bool PlugPointer();
  // Takes it out again: the seat loses its pointer.
  void UnplugPointer() { FPointer.reset(); }
  // Plugs a keyboard of the tests' own (support/wayland/VirtualKeyboard.cpp, a Brazilian
  // ABNT2 keymap) into the seat of that name (empty: the first) until it is unplugged or the
  // compositor ends. False when it cannot.
  bool PlugKeyboard(const std::string& seat = "");
  // Presses (true) or releases (false) evdev keys on it, in order; true once the compositor
  // has them all.
  bool Keys(const std::vector<std::pair<int, bool>>& keys);
  // Ends the keyboard's program: the seat loses the keyboard.
  void UnplugKeyboard() { FKeyboard.reset(); }
  // The whole output (grim), in device pixels, with the cursor drawn in or not; empty when it
  // cannot be taken.
  std::optional<TShot> Screenshot(bool withCursor = false) const;

  // Ends the compositor now (SIGKILL), as a crash would.
  void Kill();

 private:
  std::optional<TSwayWindow> SwayWindowWhere(const std::string& field, const std::string& value) const;

  std::string FRuntimeDir;
  std::string FSocket;
  std::string FSwaySocket;
  std::string FFailure;
  pid_t FPid = -1;
  std::unique_ptr<TestProcess::TProcess> FPointer;
  std::unique_ptr<TestProcess::TProcess> FKeyboard;
  std::string FKeyboardFifo;
  int FKeyboardSyncs = 0;
  bool FDropToNobody = false;
  unsigned FUid = 0;
  unsigned FGid = 0;
};

}  // namespace TestWayland
