#include "win/Backend.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>

#include "win/THeadlessBackend.h"
#include "backends/x11/TX11Backend.h"

namespace Win {
namespace {

std::unique_ptr<TBackend>& Slot() {
  static std::unique_ptr<TBackend> backend;
  return backend;
}

bool NonEmptyEnv(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

}  // namespace

void SetBackend(std::unique_ptr<TBackend> backend) { Slot() = std::move(backend); }

bool HasBackend() { return Slot() != nullptr; }

TBackend& CurrentBackend() {
  auto& slot = Slot();
  if (!slot) {
    const char* chosen = std::getenv("EDITA_BACKEND");
    if (chosen != nullptr && *chosen != '\0')
      slot = CreateBackend(chosen);
    else
      slot = CreateBackend(DefaultBackendName());
  }
  return *slot;
}

bool DisplayReachable() {
  if (NonEmptyEnv("DISPLAY") || NonEmptyEnv("WAYLAND_DISPLAY")) return true;
  // A kiosk without a window system: SDL's KMSDRM driver needs a DRM device we may open.
  struct stat st {};
  return stat("/dev/dri/card0", &st) == 0 && access("/dev/dri/card0", 06) == 0;
}

std::string_view DefaultBackendName() {
  if (NonEmptyEnv("DISPLAY")) return "x11";
  return DisplayReachable() ? "sdl" : "headless";
}

// EDITA_SCALE wins so a user can correct a display that misreports its size.
std::optional<double> ScaleFromEnvironment() {
  const char* text = std::getenv("EDITA_SCALE");
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (end != text && *end == '\0' && std::isfinite(value) && value > 0 && value <= 8) return value;
  static bool reported = false;
  if (!reported) {
    reported = true;
    std::cerr << "EDITA_SCALE=\"" << text << "\" is not a number from 0 to 8; ignored\n";
  }
  return std::nullopt;
}

namespace {

// SDL and the audio, D-Bus and Wayland libraries it brings are loaded only by a process that
// uses it: the module lies beside this library.
std::unique_ptr<TBackend> LoadSdlBackend() {
  Dl_info self{};
  std::string path = "libedita_sdl.so";
  if (dladdr(reinterpret_cast<void*>(&LoadSdlBackend), &self) != 0 && self.dli_fname != nullptr) {
    const std::string library = self.dli_fname;
    const std::size_t slash = library.rfind('/');
    if (slash != std::string::npos) path = library.substr(0, slash + 1) + path;
  }
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) throw std::runtime_error("cannot load the SDL backend: " + std::string(dlerror()));
  // Never unloaded: SDL keeps process-wide state of its own.
  using TCreate = TBackend* (*)();
  const auto create = reinterpret_cast<TCreate>(dlsym(module, "EditaCreateSdlBackend"));
  if (create == nullptr) throw std::runtime_error(path + " has no EditaCreateSdlBackend");
  return std::unique_ptr<TBackend>(create());
}

}  // namespace

std::unique_ptr<TBackend> CreateBackend(std::string_view name) {
  if (name == "headless") return std::make_unique<THeadlessBackend>(TScreenInfo{1280, 800, ScaleFromEnvironment().value_or(1.0)});
  try {
    if (name == "x11") return std::make_unique<TX11Backend>();
    if (name == "sdl") return LoadSdlBackend();
  } catch (const std::runtime_error& error) {
    // Whatever kept the display from being used, the dialog can still run without one.
    throw std::runtime_error(std::string(error.what()) + "; use --backend headless");
  }
  throw std::runtime_error("unknown backend '" + std::string(name) +
                           "': choose 'headless', 'x11' or 'sdl'");
}

}  // namespace Win
