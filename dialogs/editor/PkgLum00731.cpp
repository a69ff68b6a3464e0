// The package PKG_LUM00731: what it requires, the modules it contains, its version, and the
// loader's entry points.
#include "EditaTexto.h"
#include "edita/Version.h"
#include "vcl/Packages.h"

namespace Pkg_Lum00731 {
namespace {

constexpr const char* kRequires[] = {"_dll"};

constexpr Vcl::TModuleInfo kModules[] = {
    {"SysInit", nullptr, nullptr},
    {"Pkg_Lum00731", nullptr, nullptr},
    {"Cli_Lum00731", &Cli_Lum00731::InitializeModule, &Cli_Lum00731::FinalizeModule},
};

// A version resource has four parts: the project's version, then a build number, always 0.
constexpr const char* kFileVersion = EDITA_VERSION ".0";

constexpr Vcl::TVersionString kVersion[] = {
    {"CompanyName", ""},
    {"FileDescription", "Editor de texto com teclado na tela"},
    {"FileVersion", kFileVersion},
    {"InternalName", "Pkg_Lum00731"},
    {"OriginalFilename", "PKG_LUM00731"},
    {"ProductName", "Lum00731"},
    {"ProductVersion", kFileVersion},
    {"Comments", "Tela Lum00731: edi\xE7\xE3o de texto"},
};
constexpr Vcl::TVersionInfo kVersionInfo{0x0416, 1252, kVersion};

const Vcl::TPackageInfo kPackage{"Pkg_Lum00731", kRequires, kModules, &kVersionInfo};

}  // namespace
}  // namespace Pkg_Lum00731

VCL_PACKAGE_ENTRY_POINTS(Pkg_Lum00731::kPackage)
