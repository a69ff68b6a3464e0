#include "vcl/Packages.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

#include "edita/InstallDirs.h"
#include "vcl/Exceptions.h"
#include "vcl/String.h"
#include "win/ModuleFolders.h"

namespace Vcl {

class TPackage {
 public:
  std::string Name;
  std::string File;
  void* Handle = nullptr;
  const TPackageInfo* Info = nullptr;
  void (*Initialize)() = nullptr;
  std::vector<HMODULE> Required;
  int Refs = 0;
};

namespace {

// The loader's state is never destroyed: a host may load or unload a package from what runs
// while the process ends (the destructor of a static of its own), and finds it alive.
std::vector<std::unique_ptr<TPackage>>& Loaded() {
  static auto& packages = *new std::vector<std::unique_ptr<TPackage>>;
  return packages;
}

std::vector<std::string>& Path() {
  static auto& path = *new std::vector<std::string>(DefaultPackagePath());
  return path;
}

// The names of the packages whose required packages are being loaded, outermost first.
std::vector<std::string>& LoadStack = *new std::vector<std::string>;

void CheckPackageName(std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..")
    throw EPackageError("bad package name '" + std::string(name) + "': give a file name without a folder");
}

TPackage* FindLoaded(std::string_view name) {
  for (const auto& p : Loaded())
    if (SameText(p->Name, name)) return p.get();
  return nullptr;
}

bool IsBeingLoaded(std::string_view name) {
  return std::any_of(LoadStack.begin(), LoadStack.end(), [&](const std::string& s) { return SameText(s, name); });
}

// NAME.so in the first package folder that has it.
std::string FindPackageFile(std::string_view name) {
  for (const std::string& folder : Path()) {
    const std::string candidate = folder + "/" + std::string(name) + ".so";
    if (access(candidate.c_str(), F_OK) == 0) return candidate;
  }
  std::string searched;
  for (const std::string& folder : Path()) searched += (searched.empty() ? "" : ", ") + folder;
  throw EPackageError("cannot load package '" + std::string(name) + "': " + std::string(name) +
                      ".so is in none of the package folders (" + (searched.empty() ? "none set" : searched) + ")");
}

// What the loader calls in a package; Finalize is looked up again when the package is unloaded.
struct TEntryPoints {
  TGetPackageInfoTable GetInfo;
  void (*Initialize)();
};

// The opened file's entry points; a file without all three is closed again.
TEntryPoints FindEntryPoints(void* handle, const std::string& file) {
  const auto getInfo = reinterpret_cast<TGetPackageInfoTable>(dlsym(handle, "GetPackageInfoTable"));
  const auto initialize = reinterpret_cast<void (*)()>(dlsym(handle, "Initialize"));
  if (getInfo == nullptr || initialize == nullptr || dlsym(handle, "Finalize") == nullptr) {
    dlclose(handle);
    throw EPackageError("'" + file + "' is not a package: it lacks the entry points GetPackageInfoTable, Initialize and Finalize");
  }
  return {getInfo, initialize};
}

std::unique_ptr<TPackage> OpenPackage(std::string_view name) {
  const std::string file = FindPackageFile(name);
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) throw EPackageError("cannot load package '" + std::string(name) + "': " + dlerror());
  const TEntryPoints entry = FindEntryPoints(handle, file);
  auto package = std::make_unique<TPackage>();
  package->Name = std::string(name);
  package->File = file;
  package->Handle = handle;
  package->Initialize = entry.Initialize;
  package->Info = entry.GetInfo();
  return package;
}

HMODULE LoadRequiredPackage(const std::string& name, const char* required) {
  try {
    return LoadPackage(required);
  } catch (const EPackageError& e) {
    throw EPackageError("cannot load package '" + name + "', which requires '" + required + "': " + e.what());
  }
}

// The packages the info table requires, in order. When one fails, those already loaded are
// released and the package's own file is closed before the error goes on.
void LoadRequired(TPackage& package) {
  LoadStack.push_back(package.Name);
  try {
    for (const char* required : package.Info->Requires)
      package.Required.push_back(LoadRequiredPackage(package.Name, required));
  } catch (...) {
    LoadStack.pop_back();
    for (auto it = package.Required.rbegin(); it != package.Required.rend(); ++it) UnloadPackage(*it);
    dlclose(package.Handle);
    throw;
  }
  LoadStack.pop_back();
}

// Runs the modules' initialisation of a package already counted as loaded; when it raises,
// unloading finalises the modules initialised so far and releases the required packages.
void InitializeModules(TPackage* package) {
  try {
    package->Initialize();
  } catch (...) {
    UnloadPackage(package);
    throw;
  }
}

}  // namespace

std::vector<std::string> DefaultPackagePath() {
  std::vector<std::string> folders;
  const auto add = [&folders](const std::string& folder) {
    if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  };
  if (const char* path = std::getenv("EDITA_PACKAGE_PATH")) {
    std::stringstream list(path);
    for (std::string folder; std::getline(list, folder, ':');) add(folder);
  }
  if (const std::string runtime = Win::ModuleFolder(reinterpret_cast<const void*>(&DefaultPackagePath));
      !runtime.empty()) {
    add(runtime + "/" EDITA_PACKAGEDIR_FROM_LIBDIR);
    add(runtime);
  }
  if (const std::string program = Win::ProgramFolder(); !program.empty()) {
    add(program);
    add((std::filesystem::path(program).parent_path() / "lib").string());
  }
  return folders;
}

void SetPackagePath(std::vector<std::string> folders) { Path() = std::move(folders); }
const std::vector<std::string>& PackagePath() { return Path(); }

HMODULE LoadPackage(std::string_view name) {
  CheckPackageName(name);
  if (TPackage* loaded = FindLoaded(name)) {
    ++loaded->Refs;
    return loaded;
  }
  if (IsBeingLoaded(name)) throw EPackageError("package '" + std::string(name) + "' requires itself");
  std::unique_ptr<TPackage> package = OpenPackage(name);
  LoadRequired(*package);
  package->Refs = 1;
  TPackage* result = package.get();
  Loaded().push_back(std::move(package));
  InitializeModules(result);
  return result;
}

void UnloadPackage(HMODULE module) {
  auto& loaded = Loaded();
  const auto it = std::find_if(loaded.begin(), loaded.end(), [&](const auto& p) { return p.get() == module; });
  if (it == loaded.end()) throw EPackageError("UnloadPackage: not a loaded package");
  if (--module->Refs > 0) return;
  std::unique_ptr<TPackage> package = std::move(*it);
  loaded.erase(it);
  if (auto finalize = reinterpret_cast<void (*)()>(dlsym(package->Handle, "Finalize"))) finalize();
  dlclose(package->Handle);
  for (auto r = package->Required.rbegin(); r != package->Required.rend(); ++r) UnloadPackage(*r);
}

void* GetProcAddress(HMODULE module, std::string_view symbol) {
  return dlsym(module->Handle, std::string(symbol).c_str());
}

const TPackageInfo& GetPackageInfo(HMODULE module) { return *module->Info; }

std::string PackageFileName(HMODULE module) { return module->File; }

std::vector<HMODULE> LoadedPackages() {
  std::vector<HMODULE> result;
  for (const auto& p : Loaded()) result.push_back(p.get());
  return result;
}

}  // namespace Vcl
