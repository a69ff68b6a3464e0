// Finding faces: the families the window asks for, the fallback for one the machine lacks,
// and a machine with no fonts at all.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <fontconfig/fontconfig.h>

#include "vcl/Fonts.h"
#include "vcl/TCanvas.h"

namespace LookTest {
namespace {

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(FontsLookTest, TheWindowsFamiliesResolveToTheirFaces) {
  struct TCase {
    const char* Family;
    bool Bold;
    const char* Face;
  };
  // Tahoma comes from fonts-wine's own folder, Arial is Liberation Sans with the same metrics.
  ::testing::internal::CaptureStderr();
  for (const TCase& c : {TCase{"Tahoma", false, "Tahoma"}, TCase{"Tahoma", true, "Tahoma"},
                         TCase{"tahoma", true, "Tahoma"}, TCase{"Arial", false, "Liberation Sans"},
                         TCase{"Arial", true, "Liberation Sans"},
                         // fonts-wine's MS Sans Serif is a bitmap face: the scalable Tahoma stands in.
                         TCase{"MS Sans Serif", false, "Tahoma"}}) {
    const Vcl::TFontFace* face = Vcl::TFontFace::Find(c.Family, c.Bold, false);
    ASSERT_NE(face, nullptr) << c.Family;
    EXPECT_EQ(face->Family(), c.Face) << c.Family << (c.Bold ? " bold" : "");
  }
  ::testing::internal::GetCapturedStderr();
}

TEST(FontsLookTest, FacesAndSizesAreFoundOnceAndKept) {
  EXPECT_EQ(Vcl::TFontFace::Find("Tahoma", true, false), Vcl::TFontFace::Find("TAHOMA", true, false));
  EXPECT_NE(Vcl::TFontFace::Find("Tahoma", true, false), Vcl::TFontFace::Find("Tahoma", false, false));
  Vcl::TFont a, b;
  a.SetName("Tahoma");
  a.SetHeight(-16);
  b.Assign(a);
  EXPECT_EQ(&Vcl::TSizedFont::Of(a), &Vcl::TSizedFont::Of(b));
  b.SetHeight(-11);
  EXPECT_NE(&Vcl::TSizedFont::Of(a), &Vcl::TSizedFont::Of(b));
}

TEST(FontsLookTest, AMissingFamilyFallsBackAndIsReportedOnce) {
  const char* family = "Edita Look Test Missing Face";
  ::testing::internal::CaptureStderr();
  const Vcl::TFontFace* regular = Vcl::TFontFace::Find(family, false, false);
  const Vcl::TFontFace* bold = Vcl::TFontFace::Find(family, true, false);
  Vcl::TFontFace::Find(family, false, false);
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_NE(regular, nullptr);
  ASSERT_NE(bold, nullptr);
  // Begun with the program's name, as every diagnostic of a program that names itself nothing.
  const std::string line =
      std::string(program_invocation_short_name) + ": font '" + family + "' not found; using '" + regular->Family() + "'\n";
  EXPECT_EQ(err, line);
}

// A family the process's own configuration has no face for is decided by the system's rules, as
// a generic family is: the face is the one the system configuration itself prefers.
TEST(FontsLookTest, AFamilyOnlyTheSystemRulesKnowIsTheirChoice) {
  for (const char* family : {"monospace", "serif"}) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    ASSERT_NE(match, nullptr) << family;
    FcChar8* expected = nullptr;
    ASSERT_EQ(FcPatternGetString(match, FC_FAMILY, 0, &expected), FcResultMatch);
    ::testing::internal::CaptureStderr();
    const Vcl::TFontFace* face = Vcl::TFontFace::Find(family, false, false);
    ::testing::internal::GetCapturedStderr();
    ASSERT_NE(face, nullptr) << family;
    EXPECT_EQ(face->Family(), reinterpret_cast<const char*>(expected)) << family;
    FcPatternDestroy(match);
  }
}

// A machine without fonts: fontconfig configured with none and no folder of our own. The dialog
// still opens, draws, takes input and returns; the text just is not drawn.
TEST(FontsLookTest, WithNoFontsAtAllTheDialogStillWorks) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "edita-look-no-fonts";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
  std::ofstream(dir / "script") << "click sbtq\nscreenshot " << (dir / "shot.png").string() << "\nclick sbtEnter\n";
  std::filesystem::remove(dir / "shot.png");
  const std::string command = "EDITA_FONT_DIRS= FONTCONFIG_FILE='" + (dir / "fonts.conf").string() + "' '" +
                              EDITA_PROGRAM "' --backend headless --text abc --script '" +
                              (dir / "script").string() + "' >'" + (dir / "out").string() + "' 2>'" +
                              (dir / "err").string() + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << command;
  EXPECT_EQ(WEXITSTATUS(status), 0) << Slurp(dir / "err");
  EXPECT_EQ(Slurp(dir / "out"), "abcQ\n");
  EXPECT_TRUE(std::filesystem::exists(dir / "shot.png"));
  EXPECT_NE(Slurp(dir / "err").find("no font to use instead"), std::string::npos) << Slurp(dir / "err");
}

}  // namespace
}  // namespace LookTest
