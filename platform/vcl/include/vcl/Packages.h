// Packages: shared objects that carry modules, load the packages they require first, and
// initialise their modules in order (finalising them in reverse when unloaded).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Vcl {

struct TModuleInfo {
  const char* Name;
  void (*Initialize)();  // may be null
  void (*Finalize)();    // may be null
};

struct TVersionString {
  const char* Key;  // FileDescription, FileVersion, ProductName, ...
  const char* Value;  // Windows-1252
};

struct TVersionInfo {
  std::uint16_t Language;  // 0x0416: Portuguese (Brazil)
  std::uint16_t CodePage;  // 1252
  std::span<const TVersionString> Strings;
};

struct TPackageInfo {
  const char* Name;
  std::span<const char* const> Requires;
  std::span<const TModuleInfo> Contains;
  const TVersionInfo* Version;
};

// What a package exports for the loader, with C linkage:
//   const Vcl::TPackageInfo* GetPackageInfoTable();
//   void Initialize();   runs the package's own modules' initialisation, in order
//   void Finalize();     ... their finalisation, in reverse
using TGetPackageInfoTable = const TPackageInfo* (*)();
// A module whose initialisation raised, and the ones after it, are not finalised.
#define VCL_PACKAGE_ENTRY_POINTS(InfoExpr)                                                     \
  namespace {                                                                                  \
  std::size_t vclInitialisedModules = 0;                                                       \
  }                                                                                            \
  extern "C" __attribute__((visibility("default"))) const ::Vcl::TPackageInfo* GetPackageInfoTable() { \
    return &(InfoExpr);                                                                        \
  }                                                                                            \
  extern "C" __attribute__((visibility("default"))) void Initialize() {                       \
    for (const auto& m : (InfoExpr).Contains) {                                                \
      if (m.Initialize) m.Initialize();                                                        \
      ++vclInitialisedModules;                                                                 \
    }                                                                                          \
  }                                                                                            \
  extern "C" __attribute__((visibility("default"))) void Finalize() {                         \
    const auto& c = (InfoExpr).Contains;                                                       \
    for (std::size_t i = vclInitialisedModules; i-- > 0;)                                      \
      if (c[i].Finalize) c[i].Finalize();                                                      \
    vclInitialisedModules = 0;                                                                 \
  }

class TPackage;
using HMODULE = TPackage*;

// Folders searched for NAME.so, in order; DefaultPackagePath() until set.
void SetPackagePath(std::vector<std::string> folders);
const std::vector<std::string>& PackagePath();
// The folders a process searches by itself, each once: those of EDITA_PACKAGE_PATH
// (':'-separated), then the packages' folder of an installed tree, found beside the runtime
// library (lib/<multiarch>/edita), then the runtime library's own folder (the build tree), then
// the program's folder and ../lib beside it.
std::vector<std::string> DefaultPackagePath();

// Loads the package NAME (a plain file name without ".so"): its required packages first, then
// it, then its modules' initialisation. Loading a package already loaded counts a reference.
// Throws EPackageError with the loader's own message for a missing file or entry point.
HMODULE LoadPackage(std::string_view name);
// Releases one reference; the last runs the finalisation and unloads, then releases the
// required packages.
void UnloadPackage(HMODULE module);

// An exported symbol of the package, or null.
void* GetProcAddress(HMODULE module, std::string_view symbol);
const TPackageInfo& GetPackageInfo(HMODULE module);
std::string PackageFileName(HMODULE module);
// The packages loaded now, in the order they were loaded.
std::vector<HMODULE> LoadedPackages();

}  // namespace Vcl
