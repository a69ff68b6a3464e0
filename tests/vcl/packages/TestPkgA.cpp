// A test package that requires TestPkgB: two modules that log their initialisation and
// finalisation, version information, and one exported function.
#include "TestPackageLog.h"
#include "vcl/Packages.h"

namespace {

void A1Initialize() { TestPackageLog("A1 init"); }
void A1Finalize() { TestPackageLog("A1 finalize"); }
void A2Initialize() { TestPackageLog("A2 init"); }
void A2Finalize() { TestPackageLog("A2 finalize"); }

const char* const kRequires[] = {"TestPkgB"};
const Vcl::TModuleInfo kModules[] = {{"A1", A1Initialize, A1Finalize}, {"A2", A2Initialize, A2Finalize}};
const Vcl::TVersionString kStrings[] = {
    {"FileDescription", "Pacote de teste A"},
    {"FileVersion", "1.2.3.4"},
    {"ProductName", "Edi\xE7\xE3o"},  // Windows-1252, as the version resource keeps it
};
const Vcl::TVersionInfo kVersion{0x0416, 1252, kStrings};
const Vcl::TPackageInfo kInfo{"TestPkgA", kRequires, kModules, &kVersion};

}  // namespace

VCL_PACKAGE_ENTRY_POINTS(kInfo)

extern "C" __attribute__((visibility("default"))) int TestPkgAAnswer() { return 42; }
