// Existing texts and titles from nothing to 16 MiB, of awkward bytes: each dialog opens, puts
// a frame on the screen and gives the bytes back untouched, or with the typed text appended.
#include <string>

#include "support/EditorHarness.h"

namespace EditaTest {
namespace {

using Cli_Lum00731::EditaTexto;
using Cli_Lum00731::frmEdiTexto;

enum class TFill { NoSpaces, OnlySpaces, NulInside, EveryByte };

struct TLargeCase {
  TFill Fill;
  const char* FillName;
  std::size_t Size;
  const char* SizeName;
};

void PrintTo(const TLargeCase& c, std::ostream* os) { *os << c.FillName << " " << c.SizeName; }

String Filled(TFill fill, std::size_t size) {
  String s(size, ' ');
  if (size == 0) return s;
  char* bytes = s.UniqueData();
  for (std::size_t i = 0; i < size; ++i) {
    switch (fill) {
      case TFill::NoSpaces:
        bytes[i] = static_cast<char>('a' + i % 26);
        break;
      case TFill::OnlySpaces:
        break;
      case TFill::NulInside:
        bytes[i] = i % 5 == 4 ? '\0' : "text"[i % 5];
        break;
      case TFill::EveryByte:
        bytes[i] = static_cast<char>(i % 256);
        break;
    }
  }
  return s;
}

// Compares without printing megabytes: lengths and the first byte that differs.
::testing::AssertionResult SameBytes(const String& actual, const String& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  const std::string_view a = actual.View(), e = expected.View();
  std::size_t at = 0;
  while (at < a.size() && at < e.size() && a[at] == e[at]) ++at;
  auto failure = ::testing::AssertionFailure();
  failure << actual.Length() << " bytes where " << expected.Length() << " were expected; first difference at byte "
          << at;
  if (at < a.size() && at < e.size())
    failure << " (" << static_cast<int>(static_cast<unsigned char>(a[at])) << " instead of "
            << static_cast<int>(static_cast<unsigned char>(e[at])) << ")";
  return failure;
}

std::vector<TLargeCase> LargeCases() {
  std::vector<TLargeCase> cases = {{TFill::NoSpaces, "Empty", 0, ""}};
  const struct {
    std::size_t Size;
    const char* Name;
  } sizes[] = {{32 << 10, "32KiB"}, {1 << 20, "1MiB"}, {16 << 20, "16MiB"}};
  const struct {
    TFill Fill;
    const char* Name;
  } fills[] = {{TFill::NoSpaces, "NoSpaces"},
               {TFill::OnlySpaces, "OnlySpaces"},
               {TFill::NulInside, "NulInside"},
               {TFill::EveryByte, "EveryByte"}};
  for (const auto& size : sizes)
    for (const auto& fill : fills) cases.push_back({fill.Fill, fill.Name, size.Size, size.Name});
  return cases;
}

class LargeInputTest : public TEditorTest, public ::testing::WithParamInterface<TLargeCase> {
 protected:
  // Takes the window's handle and checks what it shows, then ends the dialog with these keys.
  void ThenCheckAndEnd(std::function<void(TfrmEdiTexto&)> check, std::string chars, std::uint16_t lastKey) {
    Then([this, check, chars, lastKey](Win::THeadlessBackend& b) {
      ASSERT_NE(frmEdiTexto, nullptr);
      FShown = frmEdiTexto->Handle();
      // The first frame is on the screen before the first input is asked for.
      EXPECT_NE(b.LastFrame(FShown), nullptr) << "no frame is shown";
      check(*frmEdiTexto);
      for (char c : chars) b.PushChar(static_cast<std::uint8_t>(c));
      b.PushKey(lastKey);
    });
  }
  void ExpectDrawn() { EXPECT_GE(Backend().PresentCount(FShown), 1) << "no frame was presented"; }

  Win::HWND FShown = Win::NullWindow;
};

TEST_P(LargeInputTest, ExistingTextComesBackUnchangedOrWithTheTypedTextAppended) {
  const String existing = Filled(GetParam().Fill, GetParam().Size);
  const auto showsIt = [&existing](TfrmEdiTexto& w) { EXPECT_TRUE(SameBytes(w.lblTextoOrig->Caption(), existing)); };

  ThenCheckAndEnd(showsIt, "", Win::VK_ESCAPE);
  EXPECT_TRUE(SameBytes(EditaTexto("", existing, 0, 0, 0), existing)) << "left with Escape";
  ExpectDrawn();

  ThenCheckAndEnd(showsIt, "z", Win::VK_RETURN);
  EXPECT_TRUE(SameBytes(EditaTexto("", existing, 0, 0, 0), existing + "Z")) << "confirmed with Enter";
  ExpectDrawn();
}

TEST_P(LargeInputTest, TitleIsShownAndLeavesTheResultAlone) {
  const String title = Filled(GetParam().Fill, GetParam().Size);
  // A title of nothing but blanks keeps the window's own title line.
  const String shown = Dll::EmptyString(title) ? String("Editor de texto") : title;
  ThenCheckAndEnd([&shown](TfrmEdiTexto& w) { EXPECT_TRUE(SameBytes(w.lblTitulo->Caption(), shown)); }, "z",
                  Win::VK_RETURN);
  EXPECT_EQ(EditaTexto(title, "abc", 0, 0, 0), "abcZ");
  ExpectDrawn();
}

INSTANTIATE_TEST_SUITE_P(Sizes, LargeInputTest, ::testing::ValuesIn(LargeCases()),
                         [](const ::testing::TestParamInfo<TLargeCase>& info) {
                           return std::string(info.param.FillName) + info.param.SizeName;
                         });

}  // namespace
}  // namespace EditaTest
