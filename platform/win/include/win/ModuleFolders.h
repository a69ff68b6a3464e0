// Where the running program and its shared objects lie: the code that finds its packages,
// modules and catalogues relative to its own file, wherever the installed tree was moved.
#pragma once

#include <string>

namespace Win {

// The folder of the loaded file (shared object or program) that holds ADDRESS, the address of
// one of its functions or objects, with "." and ".." steps taken out; empty when unknown.
std::string ModuleFolder(const void* address);

// The folder of the running program's file; empty when unknown.
std::string ProgramFolder();

}  // namespace Win
