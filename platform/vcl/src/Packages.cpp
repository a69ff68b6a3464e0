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
  std::vector<HMODULE> Required;
  int Refs = 0;
};

namespace {

std::vector<std::unique_ptr<TPackage>>& Loaded() {
  static std::vector<std::unique_ptr<TPackage>> packages;
  return packages;
}

std::vector<std::string>& Path() {
  static std::vector<std::string> path = DefaultPackagePath();
  return path;
}

std::vector<std::string> LoadStack;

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
  if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..")
    throw EPackageError("bad package name '" + std::string(name) + "': give a file name without a folder");
  for (const auto& p : Loaded())
    if (SameText(p->Name, name)) {
      ++p->Refs;
      return p.get();
    }
  if (std::find_if(LoadStack.begin(), LoadStack.end(), [&](const std::string& s) { return SameText(s, name); }) != LoadStack.end())
    throw EPackageError("package '" + std::string(name) + "' requires itself");

  std::string file;
  for (const std::string& folder : Path()) {
    const std::string candidate = folder + "/" + std::string(name) + ".so";
    if (access(candidate.c_str(), F_OK) == 0) {
      file = candidate;
      break;
    }
  }
  if (file.empty()) {
    std::string searched;
    for (const std::string& folder : Path()) searched += (searched.empty() ? "" : ", ") + folder;
    throw EPackageError("cannot load package '" + std::string(name) + "': " + std::string(name) +
                        ".so is in none of the package folders (" + (searched.empty() ? "none set" : searched) + ")");
  }
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) throw EPackageError("cannot load package '" + std::string(name) + "': " + dlerror());
  const auto getInfo = reinterpret_cast<TGetPackageInfoTable>(dlsym(handle, "GetPackageInfoTable"));
  const auto initialize = reinterpret_cast<void (*)()>(dlsym(handle, "Initialize"));
  if (getInfo == nullptr || initialize == nullptr || dlsym(handle, "Finalize") == nullptr) {
    dlclose(handle);
    throw EPackageError("'" + file + "' is not a package: it lacks the entry points GetPackageInfoTable, Initialize and Finalize");
  }

  auto package = std::make_unique<TPackage>();
  package->Name = std::string(name);
  package->File = file;
  package->Handle = handle;
  package->Info = getInfo();
  LoadStack.emplace_back(name);
  try {
    for (const char* required : package->Info->Requires) {
      try {
        package->Required.push_back(LoadPackage(required));
      } catch (const EPackageError& e) {
        throw EPackageError("cannot load package '" + std::string(name) + "', which requires '" + required +
                            "': " + e.what());
      }
    }
  } catch (...) {
    LoadStack.pop_back();
    for (auto it = package->Required.rbegin(); it != package->Required.rend(); ++it) UnloadPackage(*it);
    dlclose(handle);
    throw;
  }
  LoadStack.pop_back();
  package->Refs = 1;
  TPackage* result = package.get();
  Loaded().push_back(std::move(package));
  try {
    initialize();
  } catch (...) {
    UnloadPackage(result);
    throw;
  }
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
