/*
 * Keeps one backend for the whole process and decides which kind it is. SetBackend can put one in
 * place; otherwise CurrentBackend makes it on first use, by the name in EDITA_BACKEND or, without
 * one, by whether DisplayReachable finds a display. CreateBackend turns the name into an object
 * and throws for a name it does not know.
 */
#include "Backend.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>

#include "backends/headless/THeadlessBackend.h"
#include "backends/sdl/TSdlBackend.h"

namespace Win {
namespace {

// A static inside the function is built on the first call, so the slot is ready even for a caller
// that runs during static initialisation.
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
  // When CreateBackend throws, the slot stays empty and the next call chooses again.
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
  // Mode 06 asks for read and write permission together.
  return stat("/dev/dri/card0", &st) == 0 && access("/dev/dri/card0", 06) == 0;
}

// EDITA_SCALE wins so a user can correct a display that misreports its size.
std::optional<double> ScaleFromEnvironment() {
  const char* text = std::getenv("EDITA_SCALE");
  if (text == nullptr || *text == '\0') return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  // All of the text must be a number: "1.5" gives 1.5, while "1.5x" stops before the end and is
  // refused. The finite test refuses "inf" and "nan", which strtod accepts.
  if (end != text && *end == '\0' && std::isfinite(value) && value > 0 && value <= 8) return value;
  static bool reported = false;
  if (!reported) {
    reported = true;
    std::cerr << "EDITA_SCALE=\"" << text << "\" is not a number from 0 to 8; ignored\n";
  }
  return std::nullopt;
}

std::unique_ptr<TBackend> CreateBackend(std::string_view name) {
  if (name == "headless") return std::make_unique<THeadlessBackend>(TScreenInfo{1280, 800, ScaleFromEnvironment().value_or(1.0)});
  if (name == "sdl") return CreateSdlBackend();
  throw std::runtime_error("unknown backend '" + std::string(name) +
                           "': choose 'headless' or 'sdl'");
}

}  // namespace Win
