// Modules found in the two folders a tree keeps them in, opened once and never closed.
#include "win/LoadModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include "edita/InstallDirs.h"
#include "win/ModuleFolders.h"

namespace Win {

std::string ModulePath(const std::string& fileName) {
  const std::string here = ModuleFolder(reinterpret_cast<const void*>(&LoadModule));
  if (here.empty()) return fileName;  // with no folder of our own known, the loader's own search
  const std::string folders[] = {here, here + "/" EDITA_PACKAGEDIR_FROM_LIBDIR};
  for (const std::string& folder : folders)
    if (access((folder + "/" + fileName).c_str(), F_OK) == 0) return folder + "/" + fileName;
  throw EModuleMissing(fileName + " is neither in " + folders[0] + " nor in " + folders[1]);
}

void* LoadModule(const std::string& fileName, const char* entryName) {
  const std::string path = ModulePath(fileName);
  // Never unloaded: a backend or module made by it may live until the process ends, and the
  // libraries it brings (SDL, ATK's bridge) keep process-wide state of their own.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) throw std::runtime_error(dlerror());
  void* entry = dlsym(handle, entryName);
  if (entry == nullptr) throw std::runtime_error(path + " has no " + entryName);
  return entry;
}

}  // namespace Win
