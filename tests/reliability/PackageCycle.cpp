// A host that links only the runtime loads PKG_LUM00731 by name, calls EditaTexto with queued
// headless input and unloads it, a hundred times. Here the shared objects really leave the
// process, so anything the runtime keeps pointing into them (a class, a resource, a handler)
// is touched after it is gone: a crash in the normal build, an invalid access under ASan.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "vcl/Packages.h"
#include "vcl/String.h"
#include "vcl/TScreen.h"
#include "win/Windows.h"
#include "win/THeadlessBackend.h"

namespace {

using TEditaTexto = Vcl::String (*)(const Vcl::String&, const Vcl::String&, std::int32_t, std::int32_t,
                                    std::int32_t);

int failures = 0;

void Check(bool ok, int cycle, const std::string& what) {
  if (ok) return;
  ++failures;
  std::fprintf(stderr, "package-cycle: cycle %d: %s\n", cycle, what.c_str());
}

// Whether a file of that name is mapped into the process now.
bool Mapped(const std::string& fileName) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.size() >= fileName.size() && line.compare(line.size() - fileName.size(), fileName.size(), fileName) == 0)
      return true;
  return false;
}

}  // namespace

int main() {
  constexpr int kCycles = 100;
  Vcl::SetPackagePath({EDITA_PACKAGE_DIR});
  int stayedMapped = 0;
  for (int cycle = 1; cycle <= kCycles && failures == 0; ++cycle) {
    auto owned = std::make_unique<Win::THeadlessBackend>();
    Win::THeadlessBackend& backend = *owned;
    Win::SetBackend(std::move(owned));

    Vcl::HMODULE package = nullptr;
    try {
      package = Vcl::LoadPackage("PKG_LUM00731");
    } catch (const std::exception& e) {
      Check(false, cycle, std::string("LoadPackage failed: ") + e.what());
      break;
    }
    Check(Mapped("/PKG_LUM00731.so") && Mapped("/_dll.so"), cycle, "the package and _dll are not mapped after loading");
    const auto editaTexto = reinterpret_cast<TEditaTexto>(Vcl::GetProcAddress(package, "EditaTexto"));
    Check(editaTexto != nullptr, cycle, "no EditaTexto export");
    if (editaTexto != nullptr) {
      for (const char c : {'o', 'k'}) backend.PushChar(static_cast<std::uint8_t>(c));
      backend.PushKey(Win::VK_RETURN);
      const std::string existing = std::to_string(cycle) + " ";
      try {
        // The result is the runtime's string, so it stays valid after the package is gone.
        const Vcl::String result = editaTexto("Ciclo", Vcl::String(existing), cycle, 0, 0);
        Check(result == Vcl::String(existing + "Ok"), cycle, "EditaTexto returned \"" + result.ToStdString() + "\"");
      } catch (const std::exception& e) {
        Check(false, cycle, std::string("EditaTexto raised: ") + e.what());
      }
      Check(Vcl::Screen->Cursor() == Vcl::crDefault, cycle, "the cursor was not given back");
    }
    Vcl::UnloadPackage(package);
    Check(Vcl::LoadedPackages().empty(), cycle, "packages are still loaded after UnloadPackage");
    if (Mapped("/PKG_LUM00731.so")) ++stayedMapped;
    Win::SetBackend(nullptr);
  }
  // A package that stays mapped after its last unload proves nothing about stale pointers.
  if (stayedMapped > 0) {
    ++failures;
    std::fprintf(stderr, "package-cycle: PKG_LUM00731.so stayed mapped after %d of %d unloads\n", stayedMapped, kCycles);
  }
  if (failures == 0) std::printf("package-cycle: %d cycles of LoadPackage, EditaTexto, UnloadPackage\n", kCycles);
  return failures == 0 ? 0 : 1;
}
