// The high-contrast look: every caption and text at least 7:1 against what is behind it,
// measured from the pixels at scale 1 and 2, the controls where the usual look has them; and
// the usual look's own figures, which it keeps.
#include <cmath>
#include <iostream>
#include <map>

#include "support/EditorHarness.h"
#include "support/Keys.h"
#include "vcl/Accessibility.h"

namespace EditaTest {
namespace {

using Cli_Lum00731::EditaTexto;
using Cli_Lum00731::frmEdiTexto;

double Luminance(std::uint32_t rgb) {
  const auto channel = [](std::uint32_t c) {
    const double v = c / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(rgb >> 16 & 255) + 0.7152 * channel(rgb >> 8 & 255) + 0.0722 * channel(rgb & 255);
}

constexpr int kInkPixels = 2;

double Contrast(std::uint32_t a, std::uint32_t b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of a text drawn in a rectangle of the frame (logical pixels, at scale): the
// background is the rectangle's most common colour, the text the colour of at least
// kInkPixels pixels that stands out most from it (an antialiased edge's shades are each rarer,
// a gradient's shades stand out less). 0 where nothing but the background is drawn.
double TextContrast(const Win::THeadlessBackend::TFrame& frame, double scale, int left, int top, int width,
                    int height) {
  std::map<std::uint32_t, int> counts;
  for (int y = static_cast<int>(top * scale); y < static_cast<int>((top + height) * scale); ++y)
    for (int x = static_cast<int>(left * scale); x < static_cast<int>((left + width) * scale); ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * frame.Width + x) * 4;
      ++counts[frame.Pixels[at] | frame.Pixels[at + 1] << 8 | frame.Pixels[at + 2] << 16];
    }
  std::uint32_t bg = 0;
  int bgCount = 0, fgCount = 0;
  for (const auto& [c, n] : counts)
    if (n > bgCount) bg = c, bgCount = n;
  double best = 0;
  for (const auto& [c, n] : counts)
    if (c != bg && n >= kInkPixels * scale * scale && Contrast(c, bg) > best) fgCount = n, best = Contrast(c, bg);
  return fgCount == 0 ? 0.0 : best;
}

struct TMeasured {
  double LowestKey = 1e9;
  std::string LowestKeyName;
  double Title = 0, Existing = 0, Typed = 0, Code = 0;
};

class HighContrastTest : public TEditorTest {
 protected:
  void TearDown() override {
    Vcl::Accessibility().SetHighContrastOption(0);
    TEditorTest::TearDown();
  }

  TMeasured Measure(double scale) {
    UseScreen({1600, 1200, scale});
    Win::THeadlessBackend::TFrame frame;
    ThenChars("Ab");
    ThenWait(200);  // the last character's key shown pressed goes back
    ThenCapture(frame);
    ThenClose();
    EditaTexto("Pedido", "Obs: 4711", 0, 0, 0);
    TMeasured m;
    if (frame.Width == 0) return m;
    for (const TestKeys::TKey& k : TestKeys::kKeys) {
      if (k.Name == "sbtEspaco") continue;  // no caption, no glyph
      // Inside the outline; the glyph keys' glyphs as well as the captions.
      const double c = TextContrast(frame, scale, k.Left + 4, k.Top + 4, k.Width - 8, k.Height - 8);
      if (c < m.LowestKey) m.LowestKey = c, m.LowestKeyName = std::string(k.Name);
    }
    // The title line, the existing text, the edit line and the screen's code, as the window
    // resource places them (the edit line's first line, where "Ab" is).
    m.Title = TextContrast(frame, scale, 300, 6, 150, 22);
    m.Existing = TextContrast(frame, scale, 20, 45, 200, 22);
    m.Typed = TextContrast(frame, scale, 28, 95, 200, 22);
    m.Code = TextContrast(frame, scale, 678, 434, 49, 13);
    return m;
  }
};

TEST_F(HighContrastTest, EveryTextIsAtLeastSevenToOneAtEachScale) {
  for (const double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    Vcl::Accessibility().SetHighContrastOption(1);
    const TMeasured m = Measure(scale);
    std::cout << "[ measured ] high contrast at scale " << scale << ": lowest key " << m.LowestKeyName << " "
              << m.LowestKey << ":1, title " << m.Title << ":1, existing text " << m.Existing << ":1, typed text "
              << m.Typed << ":1, code " << m.Code << ":1\n";
    EXPECT_GE(m.LowestKey, 7.0) << m.LowestKeyName;
    EXPECT_GE(m.Title, 7.0);
    EXPECT_GE(m.Existing, 7.0);
    EXPECT_GE(m.Typed, 7.0);
    EXPECT_GE(m.Code, 7.0);
  }
}

// Off, the look is the usual one, with its own figures (below 4.5:1 for the keys' captions).
TEST_F(HighContrastTest, OffTheUsualLookIsDrawn) {
  Vcl::Accessibility().SetHighContrastOption(-1);
  const TMeasured m = Measure(1.0);
  std::cout << "[ measured ] usual look: lowest key " << m.LowestKeyName << " " << m.LowestKey << ":1, title "
            << m.Title << ":1, existing text " << m.Existing << ":1, typed text " << m.Typed << ":1\n";
  EXPECT_LT(m.LowestKey, 4.5);
  EXPECT_LT(m.Existing, 4.5);
}

TEST_F(HighContrastTest, TheControlsStayWhereTheyAre) {
  std::vector<std::string> usual, contrast;
  for (const int option : {-1, 1}) {
    Vcl::Accessibility().SetHighContrastOption(option);
    std::vector<std::string>& bounds = option < 0 ? usual : contrast;
    Then([&](Win::THeadlessBackend&) {
      for (int i = 0; i < frmEdiTexto->ComponentCount(); ++i)
        if (auto* c = dynamic_cast<TControl*>(frmEdiTexto->Components(i)))
          bounds.push_back(c->Name().ToStdString() + " " + std::to_string(c->Left()) + "," + std::to_string(c->Top()) +
                           " " + std::to_string(c->Width()) + "x" + std::to_string(c->Height()));
    });
    ThenClose();
    EditaTexto("", "", 0, 0, 0);
  }
  EXPECT_FALSE(usual.empty());
  EXPECT_EQ(contrast, usual);
}

}  // namespace
}  // namespace EditaTest
