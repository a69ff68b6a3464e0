// The captions follow the user's language where a catalogue is installed for it.
#include <clocale>
#include <cstdlib>

#include "support/EditorHarness.h"

namespace EditaTest {
namespace {

class TradTest : public TEditorTest {};

TEST_F(TradTest, EnglishCatalogueTranslatesTheTitle) {
  setenv("LANGUAGE", "en", 1);
  if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  TfrmEdiTexto& f = Open();
  EXPECT_EQ(f.lblTitulo->Caption(), "Text editor");
  EXPECT_EQ(f.Caption(), "Text editor");
  // Captions without a translation stay as they are.
  EXPECT_EQ(f.sbtEnter->Caption(), "Enter");
  EXPECT_EQ(f.lblCodTela->Caption(), "Lum00731");
}

TEST_F(TradTest, NoCatalogueLeavesTheCaptions) {
  setenv("LANGUAGE", "xx", 1);
  if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  TfrmEdiTexto& f = Open();
  EXPECT_EQ(f.lblTitulo->Caption(), "Editor de texto");
}

}  // namespace
}  // namespace EditaTest
