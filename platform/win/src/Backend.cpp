#include "win/Backend.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "win/Application.h"
#include "win/LoadModule.h"
#include "win/THeadlessBackend.h"
#include "backends/x11/TX11Backend.h"

namespace Win {
namespace {

// The process-wide backend. Its holder is never destroyed, so the backend is there for whatever
// still runs while the process ends. The backend itself is closed by an exit handler, registered
// when the first one is installed: it runs before the destructors of every static object made
// until then (the backend's libraries among them), and what a backend touches as it closes is
// either its own, of C libraries with no teardown of their own (Xlib, SDL), or never destroyed
// (the window table, the Xlib error handler, the diagnostics).
struct TBackendSlot {
  std::unique_ptr<TBackend> Backend;
  bool ClosedAtExit = false;  // the exit handler is registered
};

TBackendSlot& Slot() {
  static TBackendSlot& slot = *new TBackendSlot;
  return slot;
}

// The slot is empty while the backend closes, so nothing that runs meanwhile reaches it.
void CloseAtExit() { Slot().Backend.reset(); }

void Install(std::unique_ptr<TBackend> backend) {
  TBackendSlot& slot = Slot();
  slot.Backend = std::move(backend);
  if (slot.Backend != nullptr && !slot.ClosedAtExit) slot.ClosedAtExit = std::atexit(&CloseAtExit) == 0;
}

bool NonEmptyEnv(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

bool XDisplayNamed() { return NonEmptyEnv("DISPLAY"); }

bool WaylandDisplayNamed() { return NonEmptyEnv("WAYLAND_DISPLAY"); }

bool SdlDisplayReachable() {
  if (NonEmptyEnv("DISPLAY") || NonEmptyEnv("WAYLAND_DISPLAY")) return true;
  // A kiosk without a window system: SDL's KMSDRM driver needs a DRM device we may open.
  struct stat st {};
  return stat("/dev/dri/card0", &st) == 0 && access("/dev/dri/card0", 06) == 0;
}

std::unique_ptr<TBackend> CreateHeadless() { return std::make_unique<THeadlessBackend>(); }

std::unique_ptr<TBackend> CreateX11() {
  // Said before Xlib is asked, which would call the display it cannot open "".
  if (!XDisplayNamed()) throw std::runtime_error("DISPLAY is not set, so there is no X display to open");
  return std::make_unique<TX11Backend>();
}

// A backend in a module of its own, loaded only by a process that uses it, so that the
// libraries it brings stay out of every other: SDL with the audio, D-Bus and Wayland libraries
// it needs; libwayland with its cursor library, xkbcommon and libffi.
struct TBackendModule {
  const char* Title;  // as the errors name the backend
  const char* File;
  const char* Entry;  // extern "C" TBackend* Entry(), the module's one export
};

constexpr TBackendModule kSdlModule{"SDL", "libedita_sdl.so", "EditaCreateSdlBackend"};
constexpr TBackendModule kWaylandModule{"Wayland", "libedita_wayland.so", "EditaCreateWaylandBackend"};

std::unique_ptr<TBackend> LoadModuleBackend(const TBackendModule& module) {
  using TCreate = TBackend* (*)();
  TCreate create = nullptr;
  try {
    create = reinterpret_cast<TCreate>(LoadModule(module.File, module.Entry));
  } catch (const std::runtime_error& error) {
    throw std::runtime_error("cannot load the " + std::string(module.Title) + " backend: " + error.what());
  }
  return std::unique_ptr<TBackend>(create());
}

std::unique_ptr<TBackend> LoadWaylandBackend() { return LoadModuleBackend(kWaylandModule); }

std::unique_ptr<TBackend> LoadSdlBackend() {
  // With no display at all SDL would try each of its drivers, and the Wayland one has libwayland
  // complain on standard error before SDL answers; a driver named by SDL_VIDEODRIVER is SDL's to
  // judge. A missing module is said first: it is the installation's fault, whatever the display.
  try {
    (void)ModulePath(kSdlModule.File);
  } catch (const EModuleMissing& error) {
    throw std::runtime_error("cannot load the " + std::string(kSdlModule.Title) + " backend: " + error.what());
  }
  if (!SdlDisplayReachable() && !NonEmptyEnv("SDL_VIDEODRIVER"))
    throw std::runtime_error("SDL found no display: neither DISPLAY nor WAYLAND_DISPLAY is set and there is no "
                             "DRM device to use");
  return LoadModuleBackend(kSdlModule);
}

bool Always() { return true; }

// In the order names are listed; the default is the first that shows windows and can run, so
// Wayland wins over the X server a compositor also runs (Xwayland).
constexpr TBackendInfo kBackends[] = {
    {"headless", "otherwise", false, &Always, &CreateHeadless},
    {"wayland", "when WAYLAND_DISPLAY is set", true, &WaylandDisplayNamed, &LoadWaylandBackend},
    {"x11", "when DISPLAY is set", true, &XDisplayNamed, &CreateX11},
    {"sdl", "for a bare DRM screen", true, &SdlDisplayReachable, &LoadSdlBackend},
};

const TBackendInfo& Fallback() {
  for (const TBackendInfo& info : kBackends)
    if (!info.ShowsWindows) return info;
  return kBackends[0];
}

}  // namespace

std::span<const TBackendInfo> Backends() { return kBackends; }

const TBackendInfo* FindBackend(std::string_view name) {
  for (const TBackendInfo& info : kBackends)
    if (info.Name == name) return &info;
  return nullptr;
}

std::string BackendNameList(std::string_view quote) {
  std::string list;
  const std::size_t count = std::size(kBackends);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) list += i + 1 == count ? " or " : ", ";
    list.append(quote).append(kBackends[i].Name).append(quote);
  }
  return list;
}

void SetBackend(std::unique_ptr<TBackend> backend) { Install(std::move(backend)); }

std::unique_ptr<TBackend> ExchangeBackend(std::unique_ptr<TBackend> backend) {
  std::unique_ptr<TBackend> previous = std::move(Slot().Backend);
  Install(std::move(backend));
  return previous;
}

bool HasBackend() { return Slot().Backend != nullptr; }

TBackend& CurrentBackend() {
  if (!HasBackend()) {
    const std::string_view chosen = BackendNameFromEnvironment();
    Install(chosen.empty() ? CreateDefaultBackend() : CreateBackend(chosen));
  } else if (Slot().Backend->DisplayLost()) {
    // Only once the loss has been reported: a window still open on it learns of it first.
    // Until a new one can start, the lost one stays, and its calls say what was lost.
    std::unique_ptr<TBackend> fresh;
    try {
      fresh = CreateBackend(Slot().Backend->Name());
    } catch (const std::exception&) {
    }
    if (fresh != nullptr) Install(std::move(fresh));
  }
  return *Slot().Backend;
}

std::string_view BackendNameFromEnvironment() {
  const char* chosen = std::getenv("EDITA_BACKEND");
  return chosen != nullptr ? chosen : "";
}

bool DisplayReachable() {
  for (const TBackendInfo& info : kBackends)
    if (info.ShowsWindows && info.CanRun()) return true;
  return false;
}

std::string_view DefaultBackendName() {
  for (const TBackendInfo& info : kBackends)
    if (info.ShowsWindows && info.CanRun()) return info.Name;
  return Fallback().Name;
}

std::unique_ptr<TBackend> CreateDefaultBackend() {
  const std::string_view name = DefaultBackendName();
  if (name != "wayland" || !XDisplayNamed()) return CreateBackend(name);
  // A WAYLAND_DISPLAY left over from a session that has ended, beside a working DISPLAY: toolkits
  // use the X display then, and so does the default, saying why once.
  try {
    return FindBackend(name)->Create();
  } catch (const EBackendUnavailable&) {
    throw;  // a setting of the environment: no other backend would start with it either
  } catch (const std::runtime_error& error) {
    Diagnostic(std::string(error.what()) + "; using the X display \"" + std::getenv("DISPLAY") + "\" instead");
  }
  return CreateBackend("x11");
}

// EDITA_SCALE wins so a user can correct a display that misreports its size; a value that
// cannot be meant is an error rather than a window of a size nobody asked for.
std::optional<double> ScaleFromEnvironment() { return ScaleFromSetting(std::getenv("EDITA_SCALE")); }

std::optional<double> ScaleFromSetting(const char* text) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (end != text && *end == '\0' && std::isfinite(value) && value > 0 && value <= 8) return value;
  std::string shown(text, std::min<std::size_t>(std::strlen(text), 64));
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
  throw EBackendUnavailable("EDITA_SCALE=\"" + shown +
                            "\" is not a scale factor: give a number greater than 0 and at most 8");
}

std::int64_t TBackend::NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::unique_ptr<TBackend> CreateBackend(std::string_view name) {
  const TBackendInfo* info = FindBackend(name);
  if (info == nullptr)
    throw std::runtime_error("unknown backend '" + std::string(name) + "': choose " + BackendNameList("'"));
  // Before anything is opened, for every backend, the headless one included (its screenshots
  // are at that scale): a scale nobody can mean starts none, and no other backend would help.
  (void)ScaleFromEnvironment();
  if (!info->ShowsWindows) return info->Create();
  try {
    return info->Create();
  } catch (const EBackendUnavailable&) {
    throw;  // a setting of the environment: no other backend would start with it either
  } catch (const std::runtime_error& error) {
    // Whatever kept the display from being used, the dialog can still run without one.
    throw EBackendUnavailable(std::string(error.what()) + "; use --backend " + std::string(Fallback().Name));
  }
}

TFramePlacement CentreFrame(int windowWidth, int windowHeight, int frameWidth, int frameHeight) {
  return {std::max(0, (windowWidth - frameWidth) / 2), std::max(0, (windowHeight - frameHeight) / 2)};
}

}  // namespace Win
