// The one loader of the process's modules (the backends' and the accessibility modules'): a
// library of its own, opened with dlopen only when it is needed, and its one entry point.
#pragma once

#include <stdexcept>
#include <string>

namespace Win {

// The module's file is in neither folder searched: what() names the file and both folders.
class EModuleMissing : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Opens fileName, looked for beside libedita_win (the build tree) and then in the packages'
// folder under it (an installed tree), and returns the address of its function entryName.
// The module stays loaded for the process: what it made may live until the process ends.
// Throws EModuleMissing when the file is in neither folder ("libedita_sdl.so is neither in A
// nor in B"), and std::runtime_error when it cannot be loaded (the loader's reason) or lacks
// the entry ("PATH has no ENTRY").
void* LoadModule(const std::string& fileName, const char* entryName);

// Where LoadModule would open fileName from, without opening it; throws EModuleMissing as it.
std::string ModulePath(const std::string& fileName);

}  // namespace Win
