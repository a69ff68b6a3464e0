#include "win/ModuleFolders.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace Win {

std::string ModuleFolder(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr || info.dli_fname[0] == '\0') return {};
  // The loader names a file the way it found it, "bin/../lib/x.so" when a RUNPATH said so.
  return std::filesystem::path(info.dli_fname).parent_path().lexically_normal().string();
}

std::string ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : program.parent_path().string();
}

}  // namespace Win
