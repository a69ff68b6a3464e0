#include "TTextPainter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <set>

#include "CairoColor.h"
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

// The first key of a dialog relabels the keyboard in lower case, which draws glyphs never
// drawn before: rasterising them then would delay the repaint the finger waits for. So the
// first time a font is drawn at a scale, its printable ASCII glyphs are rasterised at once
// into the font's glyph cache, while the window is opening.
//
// The glyphs are named by the face's own index of each byte, the one DrawLine draws. Asking
// cairo to convert the text instead would cost its character lookup and, worse, a first load
// of every glyph for its metrics alone, before the load that rasterises it.
void WarmGlyphs(cairo_t* cr, const TSizedFont& font) {
  // Never destroyed, like the fonts it names: text may be drawn while the process ends.
  static auto& warmed = *new std::set<cairo_scaled_font_t*>;
  cairo_scaled_font_t* scaled = cairo_get_scaled_font(cr);
  if (cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS || warmed.size() >= 64) return;
  if (!warmed.insert(scaled).second) return;
  cairo_scaled_font_reference(scaled);  // kept, so a later font never reuses the address
  const double emSize = font.EmSize();
  // Every glyph at one origin, on a surface that holds an em at the font's scale, so none is
  // left out as invisible.
  std::array<cairo_glyph_t, '~' - ' ' + 1> glyphs{};
  for (int b = ' '; b <= '~'; ++b) glyphs[b - ' '] = {font.Face()->Glyph(static_cast<std::uint8_t>(b)), 0, emSize};
  cairo_matrix_t ctm;
  cairo_scaled_font_get_ctm(scaled, &ctm);
  const int side = static_cast<int>(std::ceil(emSize * std::max(ctm.xx, ctm.yy) * 2)) + 4;
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, side, side);
  cairo_t* t = cairo_create(scratch);
  cairo_set_matrix(t, &ctm);
  cairo_set_scaled_font(t, scaled);
  cairo_show_glyphs(t, glyphs.data(), static_cast<int>(glyphs.size()));
  cairo_destroy(t);
  cairo_surface_destroy(scratch);
}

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
  WarmGlyphs(FCr, FFont);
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
