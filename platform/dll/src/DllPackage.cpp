// The shared component package: its package information and its module's initialisation,
// which registers the package's control classes with the runtime.
#include "dll/TBlendedBitBtn.h"
#include "dll/TBlendedShape.h"
#include "edita/Version.h"
#include "vcl/Packages.h"

namespace Dll {
namespace {

void InitializeControls() {
  RegisterClass(TBlendedBitBtn::StaticClass());
  RegisterClass(TBlendedShape::StaticClass());
}

void FinalizeControls() {
  UnregisterClass(TBlendedShape::StaticClass());
  UnregisterClass(TBlendedBitBtn::StaticClass());
}

constexpr Vcl::TModuleInfo kModules[] = {
    {"Dll", &InitializeControls, &FinalizeControls},
};

constexpr Vcl::TVersionString kVersion[] = {
    {"FileDescription", "Componentes compartilhados"},
    {"FileVersion", EDITA_VERSION ".0"},  // the project's version and a build number, always 0
    {"ProductName", "_dll"},
};
constexpr Vcl::TVersionInfo kVersionInfo{0x0416, 1252, kVersion};

const Vcl::TPackageInfo kPackage{"_dll", {}, kModules, &kVersionInfo};

}  // namespace
}  // namespace Dll

VCL_PACKAGE_ENTRY_POINTS(Dll::kPackage)
