#include "TTextPainter.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "CairoColor.h"
#include "IdleWork.h"
#include "vcl/Fonts.h"

namespace Vcl {

namespace {

// Gray antialiasing (the image goes to unknown displays), slight hinting for crisp stems, and
// unhinted metrics so a line breaks at the same place at every scale.
const cairo_font_options_t* FontOptions() {
  static cairo_font_options_t* options = [] {
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    return o;
  }();
  return options;
}

// A keyboard relabelled in the other case (the first key spends the armed shift; Caps Lock)
// draws glyphs never drawn before, and rasterising them then would delay the repaint the finger
// waits for. So for every letter a text draws, the same letter in the other case is rasterised
// into the font's glyph cache once the window is on the screen and idle, a few glyphs at a time;
// the first frame itself rasterises only the glyphs it shows.

// The letter in the other case, in Windows-1252; any other byte is its own.
std::uint8_t OtherCase(std::uint8_t b) {
  if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7)) return static_cast<std::uint8_t>(b + 0x20);
  if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7)) return static_cast<std::uint8_t>(b - 0x20);
  return b;
}

class TGlyphWarmer {
 public:
  // Never destroyed, like the fonts it names: text may be drawn while the process ends.
  static TGlyphWarmer& Instance() {
    static auto& warmer = *new TGlyphWarmer;
    return warmer;
  }

  void OtherCaseOf(cairo_t* cr, const TSizedFont& font, std::string_view drawn) {
    TFontState* state = nullptr;
    for (char c : drawn) {
      const std::uint8_t other = OtherCase(static_cast<std::uint8_t>(c));
      if (other == static_cast<std::uint8_t>(c)) continue;
      if (state == nullptr && (state = StateOf(cr, font)) == nullptr) return;
      if (state->Asked.test(other)) continue;
      state->Asked.set(other);
      FPending.push_back({state, font.Face()->Glyph(other)});
    }
    if (!FPending.empty() && !FScheduled) {
      FScheduled = true;
      DeferUntilIdle([this] { return RasteriseSome(); });
    }
  }

 private:
  static constexpr std::size_t kGlyphsPerPiece = 16;
  static constexpr std::size_t kMostFonts = 64;

  struct TFontState {
    cairo_scaled_font_t* Font = nullptr;
    double EmSize = 0;
    std::bitset<256> Asked;
  };
  struct TPending {
    const TFontState* State;
    unsigned long Glyph;
  };

  TFontState* StateOf(cairo_t* cr, const TSizedFont& font) {
    cairo_scaled_font_t* scaled = cairo_get_scaled_font(cr);
    if (cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS || font.Face() == nullptr) return nullptr;
    for (auto& state : FFonts)
      if (state->Font == scaled) return state.get();
    if (FFonts.size() >= kMostFonts) return nullptr;
    cairo_scaled_font_reference(scaled);  // kept, so a later font never reuses the address
    FFonts.push_back(std::make_unique<TFontState>(TFontState{scaled, font.EmSize(), {}}));
    return FFonts.back().get();
  }

  // Rasterises the next few glyphs waiting, all of one font; true while more wait.
  bool RasteriseSome() {
    if (FPending.empty()) return FScheduled = false;
    const TFontState& state = *FPending.front().State;
    FGlyphs.clear();
    while (!FPending.empty() && FPending.front().State == &state && FGlyphs.size() < kGlyphsPerPiece) {
      // Every glyph at one origin, on a surface that holds an em at the font's scale, so none is
      // left out as invisible.
      FGlyphs.push_back({FPending.front().Glyph, 0, state.EmSize});
      FPending.pop_front();
    }
    cairo_matrix_t ctm;
    cairo_scaled_font_get_ctm(state.Font, &ctm);
    const int side = static_cast<int>(std::ceil(state.EmSize * std::max(ctm.xx, ctm.yy) * 2)) + 4;
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, side, side);
    cairo_t* t = cairo_create(scratch);
    cairo_set_matrix(t, &ctm);
    cairo_set_scaled_font(t, state.Font);
    cairo_show_glyphs(t, FGlyphs.data(), static_cast<int>(FGlyphs.size()));
    cairo_destroy(t);
    cairo_surface_destroy(scratch);
    return FScheduled = !FPending.empty();
  }

  std::vector<std::unique_ptr<TFontState>> FFonts;
  std::deque<TPending> FPending;
  std::vector<cairo_glyph_t> FGlyphs;
  bool FScheduled = false;
};

}  // namespace

TTextPainter::TTextPainter(cairo_t* cr, std::string_view text, const TSizedFont& font, const TFont& style,
                           const TRect& box, unsigned flags)
    : FCr(cr), FText(text), FFont(font), FStyle(style), FBox(box), FFlags(flags),
      FLayout(text, font.Advances(), font.MinAdvance(), box.Width(), flags) {}

void TTextPainter::Paint() {
  SelectFont();
  const int lineHeight = FFont.Height();
  // Rows that show at least in part, and rows that show whole.
  const int rows = FLayout.MultiLine() ? std::max(1, (FBox.Height() + lineHeight - 1) / lineHeight) : 1;
  const int wholeRows = FLayout.MultiLine() ? std::max(1, FBox.Height() / lineHeight) : 1;
  if (!(FFlags & dtShowEnd) || !FLayout.MultiLine())
    PaintFromTop(rows);
  else
    PaintTail(rows, wholeRows);
}

void TTextPainter::SelectFont() {
  SetSourceColor(FCr, FStyle.Color());
  cairo_set_font_face(FCr, FFont.Face()->Handle());
  cairo_set_font_size(FCr, FFont.EmSize());
  cairo_set_font_options(FCr, FontOptions());
}

void TTextPainter::PaintFromTop(int rows) {
  std::size_t p = 0;
  for (int row = 0; row < rows; ++row) {
    std::size_t next = 0;
    const TLine line = FLayout.LineAt(p, next, row + 1 < rows);
    DrawLine(line, row);
    p = next;
    if (p >= FText.size()) break;
  }
}

void TTextPainter::PaintTail(int rows, int wholeRows) {
  // Only a tail long enough for the whole rows even if every glyph were the narrowest is laid
  // out; its last lines are shown, whole, from the top.
  const std::size_t tail = (static_cast<std::size_t>(wholeRows) + 2) * (FLayout.LineBytes() + 2);
  const std::size_t from = FText.size() > tail ? FLayout.TailStart(FText.size() - tail) : 0;
  std::deque<TLine> last;
  std::size_t count = 0;
  for (std::size_t p = from; p < FText.size() || count == 0;) {
    std::size_t next = 0;
    last.push_back(FLayout.LineAt(p, next));
    ++count;
    if (last.size() > static_cast<std::size_t>(rows)) last.pop_front();
    p = next;
  }
  if (from > 0 || count > static_cast<std::size_t>(wholeRows))
    while (last.size() > static_cast<std::size_t>(wholeRows)) last.pop_front();
  int row = 0;
  for (const TLine& line : last) DrawLine(line, row++);
}

void TTextPainter::DrawLine(const TLine& line, int row) {
  const double width = FBox.Width();
  std::size_t begin = line.Begin, end = line.End;
  double x = FBox.Left;
  if (line.Overflows) {
    if (FFlags & dtShowEnd) {
      // The line's end, right-aligned; its start is cut off at the left.
      std::size_t start = end;
      double tail = 0;
      while (start > begin && tail < width) tail += Advance(--start);
      begin = start;
      x = FBox.Right - tail;
    } else {
      // Left-aligned whatever the alignment, so the line's start stays readable.
      double ink = 0;
      std::size_t last = begin;
      while (last < end && ink < width) ink += Advance(last++);
      end = last;
    }
  } else if (FFlags & dtCenter) {
    x += (width - line.Width) / 2;
  } else if (FFlags & dtRight) {
    x += width - line.Width;
  }
  const double baseline = FBox.Top + row * FFont.Height() + FFont.Ascent();
  FGlyphs.clear();
  double pen = x;
  for (std::size_t i = begin; i < end; ++i) {
    const auto byte = static_cast<std::uint8_t>(FText[i]);
    if (byte != ' ') FGlyphs.push_back({FFont.Face()->Glyph(byte), pen, baseline});
    pen += FFont.Advance(byte);
  }
  if (!FGlyphs.empty()) cairo_show_glyphs(FCr, FGlyphs.data(), static_cast<int>(FGlyphs.size()));
  TGlyphWarmer::Instance().OtherCaseOf(FCr, FFont, FText.substr(begin, end - begin));
  if (FStyle.Style() & (fsUnderline | fsStrikeOut)) Decorate(x, pen, baseline);
}

double TTextPainter::Advance(std::size_t i) const { return FFont.Advance(static_cast<std::uint8_t>(FText[i])); }

void TTextPainter::Decorate(double x0, double x1, double baseline) {
  const TFontFace& face = *FFont.Face();
  const double em = FFont.EmSize();
  const double thickness = std::max(1.0, std::round(face.LineThickness() * em));
  const auto bar = [&](double offset) {
    const double top = std::round(baseline + offset * em - thickness / 2);
    cairo_rectangle(FCr, x0, top, x1 - x0, thickness);
    cairo_fill(FCr);
  };
  if (FStyle.Style() & fsUnderline) bar(face.UnderlinePosition());
  if (FStyle.Style() & fsStrikeOut) bar(face.StrikeoutPosition());
}

}  // namespace Vcl
