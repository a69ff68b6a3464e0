#include "Backend.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "backends/headless/THeadlessBackend.h"
#include "backends/sdl/TSdlBackend.h"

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
      slot = CreateBackend(DisplayReachable() ? "sdl" : "headless");
  }
  return *slot;
}

bool DisplayReachable() {
  if (NonEmptyEnv("DISPLAY") || NonEmptyEnv("WAYLAND_DISPLAY")) return true;
  // A kiosk without a window system: SDL's KMSDRM driver needs a DRM device we may open.
  struct stat st {};
  return stat("/dev/dri/card0", &st) == 0 && access("/dev/dri/card0", 06) == 0;
}

std::unique_ptr<TBackend> CreateBackend(std::string_view name) {
  if (name == "headless") return std::make_unique<THeadlessBackend>();
  if (name == "sdl") return CreateSdlBackend();
  throw std::runtime_error("unknown backend '" + std::string(name) +
                           "': choose 'headless' or 'sdl'");
}

}  // namespace Win
