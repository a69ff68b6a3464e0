// The built package as a host sees it: loaded by name, its exports found by their names.
#include <gtest/gtest.h>

#include "vcl/Packages.h"
#include "vcl/String.h"

namespace {

using namespace Vcl;

// Loads the package by name around each test and inspects it from outside, through symbol lookups
// and its package information. GetProcAddress returns untyped addresses, so a test either compares
// them with null or casts them to the variable's type before reading it. The search path has to be
// set before the load.
class ExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPackagePath({EDITA_BINARY_DIR "/lib"});
    FPackage = LoadPackage("PKG_LUM00731");
  }
  void TearDown() override { UnloadPackage(FPackage); }
  HMODULE FPackage = nullptr;
};

TEST_F(ExportsTest, NamesAHostFinds) {
  // Mangled names carry lengths and parameter types: 12Cli_Lum00731 is a 12-character namespace,
  // 10EditaTexto a 10-character function, and the final iii three int parameters. Changing a
  // parameter type therefore changes the name a host must look up.
  const char* exported[] = {
      "EditaTexto",
      "EditaTextoEx",
      "_ZN12Cli_Lum0073110EditaTextoERKN3Vcl6StringES3_iii",
      "_ZN12Cli_Lum0073111frmEdiTextoE",
      "_ZN12Cli_Lum007318boCriadoE",
      "_ZN12Cli_Lum0073112TfrmEdiTexto8PostTextERKN3Vcl6StringEbb",
      "_ZN12Cli_Lum0073112TfrmEdiTexto14InicializaFormERKN3Vcl6StringES4_iii",
      "GetPackageInfoTable",
      "Initialize",
      "Finalize",
  };
  for (const char* name : exported) EXPECT_NE(GetProcAddress(FPackage, name), nullptr) << name;
  // The globals only under their mangled names.
  EXPECT_EQ(GetProcAddress(FPackage, "frmEdiTexto"), nullptr);
  EXPECT_EQ(GetProcAddress(FPackage, "boCriado"), nullptr);
}

TEST_F(ExportsTest, PackageInformation) {
  const TPackageInfo& info = GetPackageInfo(FPackage);
  EXPECT_STREQ(info.Name, "Pkg_Lum00731");
  ASSERT_EQ(info.Requires.size(), 1u);
  EXPECT_STREQ(info.Requires[0], "_dll");
  std::vector<std::string> modules;
  for (const TModuleInfo& m : info.Contains) modules.emplace_back(m.Name);
  EXPECT_EQ(modules.size(), 3u);
  // With the count fixed at three, finding these three different names proves the list holds
  // nothing else, in whatever order.
  for (const char* m : {"Pkg_Lum00731", "Cli_Lum00731", "SysInit"})
    EXPECT_NE(std::find(modules.begin(), modules.end(), m), modules.end()) << m;
  ASSERT_NE(info.Version, nullptr);
  EXPECT_EQ(info.Version->Language, 0x0416);
  EXPECT_EQ(info.Version->CodePage, 1252);
  // The required package was loaded first.
  const auto loaded = LoadedPackages();
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_STREQ(GetPackageInfo(loaded[0]).Name, "_dll");
}

TEST_F(ExportsTest, ModuleInitialisationClearsBoCriado) {
  auto* boCriado = static_cast<bool*>(GetProcAddress(FPackage, "_ZN12Cli_Lum007318boCriadoE"));
  ASSERT_NE(boCriado, nullptr);
  EXPECT_FALSE(*boCriado);
  // Read as void** because only the pointer's null value matters here, not the form's class.
  auto* frm = static_cast<void**>(GetProcAddress(FPackage, "_ZN12Cli_Lum0073111frmEdiTextoE"));
  ASSERT_NE(frm, nullptr);
  EXPECT_EQ(*frm, nullptr);
}

}  // namespace
