// The captions follow the user's language where a catalogue is installed for it.
#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#include "support/EditorHarness.h"

// GNU gettext keeps the translations it has looked up until it is told that the catalogues may
// have changed; its manual's way to say so after changing LANGUAGE is to step this counter.
extern "C" int _nl_msg_cat_cntr;

namespace EditaTest {
namespace {

// Each case picks its language under a UTF-8 locale and leaves the process's language and
// locale as it found them, so the cases hold in any order and in one process.
class TradTest : public TEditorTest {
 protected:
  void SetUp() override {
    TEditorTest::SetUp();
    if (const char* language = std::getenv("LANGUAGE")) FLanguage = language;
    FLocale = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  }

  void TearDown() override {
    if (FLanguage)
      setenv("LANGUAGE", FLanguage->c_str(), 1);
    else
      unsetenv("LANGUAGE");
    std::setlocale(LC_ALL, FLocale.c_str());
    ++_nl_msg_cat_cntr;
    TEditorTest::TearDown();
  }

  void UseLanguage(const char* language) {
    setenv("LANGUAGE", language, 1);
    ++_nl_msg_cat_cntr;
  }

 private:
  std::optional<std::string> FLanguage;
  std::string FLocale;
};

TEST_F(TradTest, EnglishCatalogueTranslatesTheTitle) {
  UseLanguage("en");
  TfrmEdiTexto& f = Open();
  EXPECT_EQ(f.lblTitulo->Caption(), "Text editor");
  EXPECT_EQ(f.Caption(), "Text editor");
  // Captions without a translation stay as they are.
  EXPECT_EQ(f.sbtEnter->Caption(), "Enter");
  EXPECT_EQ(f.lblCodTela->Caption(), "Lum00731");
}

TEST_F(TradTest, NoCatalogueLeavesTheCaptions) {
  UseLanguage("xx");
  TfrmEdiTexto& f = Open();
  EXPECT_EQ(f.lblTitulo->Caption(), "Editor de texto");
}

}  // namespace
}  // namespace EditaTest
