// A test package that requires nothing: two modules that log their initialisation and
// finalisation.
#include "TestPackageLog.h"
#include "vcl/Packages.h"

namespace {

void B1Initialize() { TestPackageLog("B1 init"); }
void B1Finalize() { TestPackageLog("B1 finalize"); }
void B2Initialize() { TestPackageLog("B2 init"); }
void B2Finalize() { TestPackageLog("B2 finalize"); }

const Vcl::TModuleInfo kModules[] = {{"B1", B1Initialize, B1Finalize}, {"B2", B2Initialize, B2Finalize}};
const Vcl::TPackageInfo kInfo{"TestPkgB", {}, kModules, nullptr};

}  // namespace

VCL_PACKAGE_ENTRY_POINTS(kInfo)
