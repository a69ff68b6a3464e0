/*
 * Runs a real Wayland compositor without a screen for a test and drives it from outside through
 * command-line tools. The constructor makes a private runtime folder, starts the chosen shell
 * there and polls until its socket appears; what went wrong is left in FFailure rather than
 * thrown. Command() builds the user and environment prefix that ties a program to this compositor,
 * and Run(), Type() and the virtual devices all go through it. The folder also holds the log, the
 * keyboard's FIFO, the tools' output files and the screenshot, so it is removed last, after the
 * processes using it have ended.
 */
#include "support/wayland/TCompositor.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/Patience.h"

extern char** environ;

namespace TestWayland {
namespace {

using TestProcess::ShellQuote;

bool Installed(const std::string& program) {
  return TestProcess::RunCommand("command -v " + ShellQuote(program) + " >/dev/null", "/dev/null").Status == 0;
}

// Quotes each word separately, so the line can be put into a larger shell command and still split
// into the same words, an empty one included.
std::string Joined(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) line += (line.empty() ? "" : " ") + ShellQuote(word);
  return line;
}

// sway's tree, reduced to the window whose field (app_id or name) is the value given:
// "type x y width height id pid border title".
constexpr const char* kTreeScript = R"(
import json, sys
def walk(node):
    if node.get(sys.argv[1]) == sys.argv[2] and node.get("type") in ("con", "floating_con"):
        r, w = node["rect"], node.get("window_rect") or {"x": 0, "y": 0}
        print(node["type"], r["x"] + w["x"], r["y"] + w["y"], r["width"], r["height"], node["id"],
              node.get("pid") or 0, node.get("border", ""), node.get("name") or "")
        sys.exit(0)
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))
)";
}  // namespace

// Empty when all is there; otherwise a message naming the absent programs, separated by commas.
std::string Missing(TShell shell, const std::vector<std::string>& tools) {
  std::vector<std::string> needed = tools;
  switch (shell) {
    case TShell::Sway: needed.insert(needed.end(), {"sway", "swaymsg", "python3"}); break;
    case TShell::WestonKiosk: needed.push_back("weston"); break;
    // cage will not start without Xwayland.
    case TShell::Cage: needed.insert(needed.end(), {"cage", "Xwayland"}); break;
  }
  // Needed for each shell, because User() puts it in front of the compositor and of whatever
  // Command() runs.
  needed.push_back("setpriv");
  std::string missing;
  for (const std::string& program : needed)
    if (!Installed(program)) missing += (missing.empty() ? "" : ", ") + program;
  if (missing.empty()) return {};
  return "not installed: " + missing + " (scripts/install-deps test installs sway, wtype, grim, weston and cage)";
}

// Pixels lie row by row. Screenshot() leaves the top byte of each pixel zero, so ~0u for a point
// outside cannot be mistaken for a colour.
std::uint32_t TShot::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width || y >= Height) return ~0u;
  return Pixels[static_cast<std::size_t>(y) * Width + x];
}

TCompositor::TCompositor(TCompositorOptions options) {
  FUid = geteuid();
  FGid = getegid();
  FDropToNobody = geteuid() == 0;
  if (FDropToNobody) {
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) {
      FFailure = "there is no user \"nobody\" to run the compositor as";
      return;
    }
    FUid = nobody->pw_uid;
    FGid = nobody->pw_gid;
  }
  // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char folder[] = "/tmp/edita-wayland.XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    FFailure = "cannot make a runtime folder";
    return;
  }
  FRuntimeDir = folder;
  chmod(folder, 0700);
  // The compositor creates its socket in this folder after setpriv has changed its user, so with
  // mode 0700 the folder must belong to that user.
  if (FDropToNobody && chown(folder, FUid, FGid) != 0) {
    FFailure = "cannot give the runtime folder to nobody";
    return;
  }

  std::vector<std::string> program;
  switch (options.Shell) {
    case TShell::Sway: {
      const std::string config = FRuntimeDir + "/sway.config";
      // The stream is a temporary: it closes at the end of the statement, so the config is
      // completely written before sway is started.
      std::ofstream(config) << "output HEADLESS-1 mode " << options.Width << "x" << options.Height << " scale "
                            << options.Scale << "\nxwayland disable\n"
                            << options.SwayConfig << "\n";
      program = {"sway", "-c", config};
      break;
    }
    case TShell::WestonKiosk:
      // Weston is told its socket name, so the wait below looks for exactly this one; for the
      // other shells the name is found by scanning the folder.
      FSocket = "wayland-edita";
      program = {"weston", "--backend=headless-backend.so", "--shell=kiosk-shell.so", "--no-config",
                 "--socket=" + FSocket, "--width=" + std::to_string(options.Width),
                 "--height=" + std::to_string(options.Height)};
      break;
    case TShell::Cage:
      // cage shows the windows of whichever clients connect; its own client only keeps it up.
      program = {"cage", "-d", "--", "sleep", "600"};
      break;
  }
  std::vector<std::string> argv = User();
  // With -i the compositor sees none of the test's own environment, such as a DISPLAY or
  // WAYLAND_DISPLAY of the desktop the test was started from.
  argv.insert(argv.end(), {"env", "-i", "PATH=/usr/local/bin:/usr/bin:/bin", "HOME=" + FRuntimeDir,
                           "XDG_RUNTIME_DIR=" + FRuntimeDir, "WLR_BACKENDS=headless", "WLR_RENDERER=pixman",
                           "WLR_LIBINPUT_NO_DEVICES=1"});
  argv.insert(argv.end(), program.begin(), program.end());

  const std::string log = FRuntimeDir + "/compositor.log";
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Must follow the opening of descriptor 1, which it copies: errors and output then share one
  // log, quoted below on failure.
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  std::vector<char*> raw;
  // These pointers lead into argv's strings, so argv must stay unchanged until the spawn.
  for (std::string& word : argv) raw.push_back(word.data());
  raw.push_back(nullptr);
  if (posix_spawnp(&FPid, raw[0], &files, nullptr, raw.data(), environ) != 0) FPid = -1;
  posix_spawn_file_actions_destroy(&files);
  if (FPid <= 0) {
    FFailure = "cannot start " + program[0];
    return;
  }

  // Up once its socket is there (and, for sway, its IPC answers).
  const bool up = TestSupport::WaitFor([&] {
    // A compositor that has exited ends the wait at once instead of using up the patience. FPid
    // becomes -1, which the check after the wait reads as a failure although the wait returned
    // true.
    if (waitpid(FPid, nullptr, WNOHANG) == FPid) {
      FPid = -1;
      return true;
    }
    for (const auto& entry : std::filesystem::directory_iterator(FRuntimeDir)) {
      const std::string name = entry.path().filename().string();
      if (options.Shell == TShell::Sway && name.rfind("sway-ipc.", 0) == 0) FSwaySocket = entry.path().string();
      // The dot test passes over the lock file beside the socket: "wayland-1" is taken,
      // "wayland-1.lock" is not.
      if (FSocket.empty() && name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos) FSocket = name;
    }
    if (FSocket.empty() || !std::filesystem::exists(FRuntimeDir + "/" + FSocket)) return false;
    if (options.Shell != TShell::Sway) return true;
    // Run() hands on SWAYSOCK from FSwaySocket, so the IPC socket has to be found before swaymsg
    // can be asked.
    return !FSwaySocket.empty() && Run("swaymsg -t get_version >/dev/null").Status == 0;
  });
  if (!up || FPid <= 0) {
    std::string tail = TestProcess::ReadFile(log);
    if (tail.size() > 2000) tail = tail.substr(tail.size() - 2000);
    FFailure = program[0] + (FPid <= 0 ? " ended at once" : " did not come up") + "; its log ends:\n" + tail;
  }
}

TCompositor::~TCompositor() {
  // The virtual devices are clients of the compositor, so they go first. setpriv and env replace
  // themselves with the program they start, so FPid is the compositor itself and SIGTERM reaches
  // it; after five seconds it is killed.
  FKeyboard.reset();
  FPointer.reset();
  if (FPid > 0) {
    kill(FPid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (waitpid(FPid, nullptr, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(FPid, SIGKILL);
        waitpid(FPid, nullptr, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  std::error_code ignored;
  // The overload with an error code is used because an exception must not leave a destructor.
  if (!FRuntimeDir.empty()) std::filesystem::remove_all(FRuntimeDir, ignored);
}

// Ends the compositor abruptly, as a crash would. FPid is cleared so that the destructor does not
// signal a process already reaped; the folder stays until then.
void TCompositor::Kill() {
  if (FPid <= 0) return;
  kill(FPid, SIGKILL);
  waitpid(FPid, nullptr, 0);
  FPid = -1;
  FKeyboard.reset();
  FPointer.reset();
}

// Changes the environment of the whole test process, and nothing here puts it back when the
// compositor goes.
void TCompositor::UseInThisProcess() const {
  setenv("XDG_RUNTIME_DIR", FRuntimeDir.c_str(), 1);
  setenv("WAYLAND_DISPLAY", FSocket.c_str(), 1);
  unsetenv("DISPLAY");
}

// setpriv: as nobody when the test runs as root, and killed with the test whatever way it ends,
// so that a test that crashes leaves no compositor behind.
std::vector<std::string> TCompositor::User() const {
  std::vector<std::string> argv{"setpriv", "--pdeathsig", "KILL"};
  // setpriv wants to be told what becomes of the supplementary groups when the group changes;
  // clearing them drops root's.
  if (FDropToNobody)
    argv.insert(argv.end(), {"--reuid=" + std::to_string(FUid), "--regid=" + std::to_string(FGid), "--clear-groups"});
  return argv;
}

std::vector<std::string> TCompositor::Command(const std::vector<std::string>& program) const {
  std::vector<std::string> argv = User();
  // The program picks its backend itself, as on a kiosk: the one for WAYLAND_DISPLAY.
  argv.insert(argv.end(), {"env", "-u", "DISPLAY", "-u", "EDITA_BACKEND", "HOME=" + FRuntimeDir, "XDG_RUNTIME_DIR=" + FRuntimeDir,
                           "WAYLAND_DISPLAY=" + FSocket});
  // env reads NAME=value words up to the first word that is not one, so this must come before the
  // program.
  if (!FSwaySocket.empty()) argv.push_back("SWAYSOCK=" + FSwaySocket);
  argv.insert(argv.end(), program.begin(), program.end());
  return argv;
}

// With no program the line ends in env's assignments, ready for a command to be appended.
std::string TCompositor::As() const { return Joined(Command({})); }

// The command is quoted whole, so its pipes and redirections belong to the inner sh, which already
// runs as the compositor's user with its environment. command.err is overwritten by each run.
TestProcess::TRun TCompositor::Run(const std::string& command) const {
  return TestProcess::RunCommand(As() + " sh -c " + ShellQuote(command), FRuntimeDir + "/command.err");
}

bool TCompositor::Swaymsg(const std::string& arguments) const {
  return Run("swaymsg " + arguments + " >/dev/null").Status == 0;
}

std::optional<TSwayWindow> TCompositor::SwayWindow(const std::string& appId) const {
  return SwayWindowWhere("app_id", appId);
}

std::optional<TSwayWindow> TCompositor::SwayWindowTitled(const std::string& title) const {
  return SwayWindowWhere("name", title);
}

// The script prints the first match in the tree and stops; without a match it prints nothing yet
// still exits with 0, hence the test for empty output. The position is that of the window's
// contents: a rect at x 100 with a window_rect at x 2 gives 102.
std::optional<TSwayWindow> TCompositor::SwayWindowWhere(const std::string& field, const std::string& value) const {
  const TestProcess::TRun run = Run("swaymsg -t get_tree | python3 -c " + ShellQuote(kTreeScript) + " " +
                                    ShellQuote(field) + " " + ShellQuote(value));
  if (run.Status != 0 || run.Out.empty()) return std::nullopt;
  std::istringstream in(run.Out);
  TSwayWindow window;
  in >> window.Type >> window.X >> window.Y >> window.Width >> window.Height >> window.Id >> window.Pid >>
      window.Border;
  // The title is printed last because it may hold spaces: the rest of the line is taken. An empty
  // title makes this read fail, so failure alone does not mean there was no window.
  std::getline(in >> std::ws, window.Title);
  if (!in && window.Type.empty()) return std::nullopt;
  return window;
}

constexpr const char* kKeyboardPause = "-s 300 ";

// Returns while wtype is still typing; dropping the result kills it. The counter gives each run
// its own output files, and exec makes wtype the very process that TProcess kills.
std::unique_ptr<TestProcess::TProcess> TCompositor::Type(const std::string& arguments) const {
  static int runs = 0;
  return std::make_unique<TestProcess::TProcess>(FRuntimeDir + "/wtype" + std::to_string(++runs),
                                                 Command({"sh", "-c", "exec wtype " + std::string(kKeyboardPause) + arguments}));
}

bool TCompositor::Wtype(const std::string& arguments) const {
  return Run("wtype " + std::string(kKeyboardPause) + arguments).Status == 0;
}

// The pointer exists as long as its process runs, so that is kept in FPointer with a long limit.
// TProcess empties pointer.out before starting, so "plugged" can come only from this run.
bool TCompositor::PlugPointer() {
  FPointer = std::make_unique<TestProcess::TProcess>(FRuntimeDir + "/pointer", Command({VIRTUAL_POINTER}),
                                                     std::chrono::seconds(3600));
  if (!FPointer->Started()) return false;
  return TestSupport::WaitFor(
      [&] { return TestProcess::ReadFile(FRuntimeDir + "/pointer.out").find("plugged") != std::string::npos; });
}

bool TCompositor::PlugKeyboard(const std::string& seat) {
  // The earlier keyboard must be gone before its FIFO is removed and remade under the same name;
  // mkfifo fails if the path exists.
  FKeyboard.reset();
  FKeyboardFifo = FRuntimeDir + "/keyboard.fifo";
  unlink(FKeyboardFifo.c_str());
  if (mkfifo(FKeyboardFifo.c_str(), 0600) != 0) return false;
  if (FDropToNobody && chown(FKeyboardFifo.c_str(), FUid, FGid) != 0) return false;
  std::vector<std::string> program{VIRTUAL_KEYBOARD, FKeyboardFifo};
  if (!seat.empty()) program.push_back(seat);
  FKeyboard = std::make_unique<TestProcess::TProcess>(FRuntimeDir + "/keyboard", Command(program),
                                                      std::chrono::seconds(3600));
  if (!FKeyboard->Started()) return false;
  return TestSupport::WaitFor(
      [&] { return TestProcess::ReadFile(FRuntimeDir + "/keyboard.out").find("plugged") != std::string::npos; });
}

// Returns once the keyboard has answered for the whole batch. Key 30 pressed and released as the
// first batch, counting from 0, sends "key 30 1", "key 30 0" and "sync 1", then waits for "done
// 1".
bool TCompositor::Keys(const std::vector<std::pair<int, bool>>& keys) {
  if (FKeyboard == nullptr) return false;
  std::string commands;
  for (const auto& [key, pressed] : keys) commands += "key " + std::to_string(key) + (pressed ? " 1\n" : " 0\n");
  // The line break is part of what is searched for, so "done 1" is not found in "done 10"; the
  // rising number keeps earlier answers from matching.
  const std::string done = "done " + std::to_string(++FKeyboardSyncs) + "\n";
  commands += "sync " + std::to_string(FKeyboardSyncs) + "\n";
  {
    // Opening a FIFO for writing blocks until its reader has it open. The block closes it again
    // before the wait for the answer.
    std::ofstream fifo(FKeyboardFifo);
    fifo << commands;
    if (!fifo.flush()) return false;
  }
  return TestSupport::WaitFor(
      [&] { return TestProcess::ReadFile(FRuntimeDir + "/keyboard.out").find(done) != std::string::npos; });
}

std::optional<TShot> TCompositor::Screenshot(bool withCursor) const {
  const std::string file = FRuntimeDir + "/shot.ppm";
  if (Run(std::string("grim ") + (withCursor ? "-c " : "") + "-t ppm " + ShellQuote(file)).Status != 0)
    return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, depth = 0;
  in >> magic >> width >> height >> depth;
  // Exactly one whitespace byte separates the header from the pixels; skipping more could swallow
  // pixel bytes that look like spaces.
  in.get();
  if (magic != "P6" || width <= 0 || height <= 0 || depth != 255) return std::nullopt;
  std::vector<unsigned char> bytes(static_cast<std::size_t>(width) * height * 3);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in) return std::nullopt;
  TShot shot{width, height, {}};
  shot.Pixels.resize(static_cast<std::size_t>(width) * height);
  // Three bytes a pixel, red first: 0x12, 0x34, 0x56 become 0x123456.
  for (std::size_t i = 0; i < shot.Pixels.size(); ++i)
    shot.Pixels[i] = (std::uint32_t{bytes[i * 3]} << 16) | (std::uint32_t{bytes[i * 3 + 1]} << 8) | bytes[i * 3 + 2];
  return shot;
}

}  // namespace TestWayland
