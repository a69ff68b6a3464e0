// Text measurement and drawing on the canvas.
//
// Text is Windows-1252 bytes; each byte is one glyph with a cached advance, so laying out a
// line never converts or measures more than the line. Drawing lays out only the lines that fit
// the rectangle (or, for dtShowEnd, a bounded tail of the text), so its cost does not grow with
// the length of the text.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "vcl/Fonts.h"
#include "vcl/Graphics.h"

namespace Vcl {
namespace {

constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();

// One line: bytes [Begin, End) are drawn; Width is theirs without trailing spaces. A line wider
// than its box (only without word breaks) has Overflows set and Width measured only up to the
// box's edge.
struct TLine {
  std::size_t Begin = 0;
  std::size_t End = 0;
  double Width = 0;
  bool Overflows = false;
};

bool IsBreak(char c) { return c == '\n' || c == '\r'; }

// Widths round up, so a box measured for a text holds all of it; the slack absorbs the
// rounding error of adding up many advances.
int WholePixels(double width) { return static_cast<int>(std::ceil(width - 1e-6)); }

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

class TLayout {
 public:
  // maxWidth: the box's width; with word breaks lines wrap at it, without them it is where
  // measuring a line may stop.
  TLayout(std::string_view text, const TSizedFont& font, double maxWidth, unsigned flags)
      : FText(text), FFont(font), FMaxWidth(maxWidth),
        FMultiLine((flags & dtSingleLine) == 0), FWrap(FMultiLine && (flags & dtWordBreak) != 0) {
    // However narrow its glyphs, a line of the box's width holds at most this many bytes.
    if (std::isfinite(maxWidth))
      FLineBytes = static_cast<std::size_t>(std::max(0.0, maxWidth) / font.MinAdvance()) + 2;
  }

  std::size_t LineBytes() const { return FLineBytes; }
  std::size_t Size() const { return FText.size(); }
  bool MultiLine() const { return FMultiLine; }

  // The line starting at begin; next receives where the one after it starts. Without word
  // breaks the end of an overflowing line is looked for only when wantNext is set.
  TLine LineAt(std::size_t begin, std::size_t& next, bool wantNext = true) const {
    return FWrap ? WrappedLineAt(begin, next) : PlainLineAt(begin, next, wantNext);
  }

  // Where a line that starts a tail should begin: after a hard break or a space within the
  // first line's worth of bytes, so the tail does not open with a broken word.
  std::size_t TailStart(std::size_t from) const {
    if (from == 0) return 0;
    const std::size_t limit = std::min(FText.size(), from + FLineBytes);
    for (std::size_t i = from; i < limit; ++i)
      if (IsBreak(FText[i])) return SkipBreak(i);
    if (FWrap)
      for (std::size_t i = from; i < limit; ++i)
        if (FText[i] == ' ') return i + 1;
    return from;
  }

 private:
  double Advance(std::size_t i) const { return FFont.Advance(static_cast<std::uint8_t>(FText[i])); }

  std::size_t SkipBreak(std::size_t i) const {
    if (FText[i] == '\r' && i + 1 < FText.size() && FText[i + 1] == '\n') return i + 2;
    return i + 1;
  }

  // Breaks after the last space that fits; a word longer than the line is broken where it
  // overflows. A space that overflows ends the line and is dropped.
  TLine WrappedLineAt(std::size_t begin, std::size_t& next) const {
    const std::size_t n = FText.size();
    TLine line{begin, begin, 0, false};
    double x = 0, inkWidth = 0;
    std::size_t inkEnd = begin;
    std::size_t breakEnd = kUnbounded, breakNext = 0;
    double breakWidth = 0;
    std::size_t i = begin;
    for (; i < n && i - begin < FLineBytes; ++i) {
      const char c = FText[i];
      if (FMultiLine && IsBreak(c)) {
        next = SkipBreak(i);
        return {begin, inkEnd, inkWidth, false};
      }
      const double a = Advance(i);
      if (c == ' ') {
        if (x + a > FMaxWidth && i > begin) {
          next = i + 1;
          return {begin, inkEnd, inkWidth, false};
        }
        if (breakEnd != inkEnd || breakNext != i) {
          breakEnd = inkEnd;
          breakWidth = inkWidth;
        }
        breakNext = i + 1;
        x += a;
        continue;
      }
      if (x + a > FMaxWidth && i > begin) {
        if (breakEnd != kUnbounded && breakEnd > begin) {
          next = breakNext;
          return {begin, breakEnd, breakWidth, false};
        }
        next = i;
        return {begin, inkEnd, inkWidth, false};
      }
      x += a;
      inkEnd = i + 1;
      inkWidth = x;
    }
    next = i;
    line.End = inkEnd;
    line.Width = inkWidth;
    return line;
  }

  TLine PlainLineAt(std::size_t begin, std::size_t& next, bool wantNext) const {
    const std::size_t n = FText.size();
    TLine line{begin, begin, 0, false};
    double x = 0;
    std::size_t i = begin;
    for (; i < n; ++i) {
      if (FMultiLine && IsBreak(FText[i])) {
        line.End = i;
        line.Width = x;
        next = SkipBreak(i);
        return line;
      }
      // Measured only as far as the box reaches.
      if (i - begin >= FLineBytes) {
        line.Overflows = true;
        break;
      }
      x += Advance(i);
      if (x > FMaxWidth) {
        line.Overflows = true;
        break;
      }
    }
    line.Width = std::min(x, FMaxWidth);
    if (!line.Overflows) {
      line.End = next = n;
      return line;
    }
    // Where an overflowing line ends is found without measuring the rest of it.
    std::size_t end = n;
    if (FMultiLine && wantNext) {
      const char* base = FText.data();
      const void* lf = std::memchr(base + i, '\n', n - i);
      const void* cr = std::memchr(base + i, '\r', n - i);
      if (lf) end = static_cast<const char*>(lf) - base;
      if (cr) end = std::min(end, static_cast<std::size_t>(static_cast<const char*>(cr) - base));
    }
    line.End = end;
    next = end < n ? SkipBreak(end) : n;
    return line;
  }

  std::string_view FText;
  const TSizedFont& FFont;
  double FMaxWidth;
  bool FMultiLine;
  bool FWrap;
  std::size_t FLineBytes = kUnbounded;
};

// Draws lines one below the other in the canvas font.
class TLinePainter {
 public:
  TLinePainter(cairo_t* cr, std::string_view text, const TSizedFont& font, const TFont& style,
               const TRect& r, unsigned flags)
      : FCr(cr), FText(text), FFont(font), FStyle(style), FBox(r), FFlags(flags) {}

  void Draw(const TLine& line, int row) {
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

 private:
  double Advance(std::size_t i) const { return FFont.Advance(static_cast<std::uint8_t>(FText[i])); }

  void Decorate(double x0, double x1, double baseline) {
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

  cairo_t* FCr;
  std::string_view FText;
  const TSizedFont& FFont;
  const TFont& FStyle;
  TRect FBox;
  unsigned FFlags;
  std::vector<cairo_glyph_t> FGlyphs;
};

}  // namespace

int TCanvas::TextWidth(const String& text) {
  const TSizedFont& font = TSizedFont::Of(FFont);
  double width = 0;
  for (char c : text.View()) width += font.Advance(static_cast<std::uint8_t>(c));
  return WholePixels(width);
}

int TCanvas::TextHeight() { return TSizedFont::Of(FFont).Height(); }

TRect TCanvas::TextRect(const String& text, const TRect& r, unsigned flags) {
  const TSizedFont& font = TSizedFont::Of(FFont);
  const bool wrap = (flags & dtWordBreak) && !(flags & dtSingleLine);
  const TLayout layout(text.View(), font, wrap ? r.Width() : std::numeric_limits<double>::infinity(), flags);
  double widest = 0;
  int lines = 0;
  std::size_t p = 0;
  do {
    std::size_t next = 0;
    const TLine line = layout.LineAt(p, next);
    widest = std::max(widest, line.Width);
    ++lines;
    p = next;
  } while (p < layout.Size());
  return {r.Left, r.Top, r.Left + WholePixels(widest), r.Top + lines * font.Height()};
}

namespace {

// The first key of a dialog relabels the keyboard in lower case, which draws glyphs never
// drawn before: rasterising them then would delay the repaint the finger waits for. So the
// first time a font is drawn at a scale, its printable ASCII glyphs are rasterised at once
// into the font's glyph cache, while the window is opening.
void WarmGlyphs(cairo_t* cr, double emSize) {
  static std::set<cairo_scaled_font_t*> warmed;
  cairo_scaled_font_t* scaled = cairo_get_scaled_font(cr);
  if (cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS || warmed.size() >= 64) return;
  if (!warmed.insert(scaled).second) return;
  cairo_scaled_font_reference(scaled);  // kept, so a later font never reuses the address
  std::string ascii;
  for (char c = ' '; c <= '~'; ++c) ascii += c;
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  if (cairo_scaled_font_text_to_glyphs(scaled, 0, 0, ascii.c_str(), static_cast<int>(ascii.size()), &glyphs, &count,
                                       nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
    return;
  cairo_matrix_t ctm;
  cairo_scaled_font_get_ctm(scaled, &ctm);
  // Every glyph at one origin, on a surface that holds an em at the font's scale, so none is
  // left out as invisible.
  const int side = static_cast<int>(std::ceil(emSize * std::max(ctm.xx, ctm.yy) * 2)) + 4;
  for (int i = 0; i < count; ++i) glyphs[i].x = 0, glyphs[i].y = emSize;
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, side, side);
  cairo_t* t = cairo_create(scratch);
  cairo_set_matrix(t, &ctm);
  cairo_set_scaled_font(t, scaled);
  cairo_show_glyphs(t, glyphs, count);
  cairo_destroy(t);
  cairo_surface_destroy(scratch);
  cairo_glyph_free(glyphs);
}

}  // namespace

void TCanvas::DrawText(const String& text, const TRect& r, unsigned flags) {
  if (text.IsEmpty() || r.IsEmpty()) return;
  const TSizedFont& font = TSizedFont::Of(FFont);
  if (font.Face() == nullptr || font.Height() <= 0) return;

  cairo_save(FCr);
  if (!(flags & dtNoClip)) {
    cairo_rectangle(FCr, r.Left, r.Top, r.Width(), r.Height());
    cairo_clip(FCr);
  }
  SetSourceColor(FCr, FFont.Color());
  cairo_set_font_face(FCr, font.Face()->Handle());
  cairo_set_font_size(FCr, font.EmSize());
  cairo_set_font_options(FCr, FontOptions());
  WarmGlyphs(FCr, font.EmSize());

  const std::string_view bytes = text.View();
  const TLayout layout(bytes, font, r.Width(), flags);
  TLinePainter painter(FCr, bytes, font, FFont, r, flags);
  const int lineHeight = font.Height();
  // Rows that show at least in part, and rows that show whole.
  const int rows = layout.MultiLine() ? std::max(1, (r.Height() + lineHeight - 1) / lineHeight) : 1;
  const int wholeRows = layout.MultiLine() ? std::max(1, r.Height() / lineHeight) : 1;

  if (!(flags & dtShowEnd) || !layout.MultiLine()) {
    std::size_t p = 0;
    for (int row = 0; row < rows; ++row) {
      std::size_t next = 0;
      const TLine line = layout.LineAt(p, next, row + 1 < rows);
      painter.Draw(line, row);
      p = next;
      if (p >= bytes.size()) break;
    }
  } else {
    // Only a tail long enough for the whole rows even if every glyph were the narrowest is laid
    // out; its last lines are shown, whole, from the top. A text that fits shows as usual.
    const std::size_t tail = (static_cast<std::size_t>(wholeRows) + 2) * (layout.LineBytes() + 2);
    const std::size_t from = bytes.size() > tail ? layout.TailStart(bytes.size() - tail) : 0;
    std::deque<TLine> last;
    std::size_t count = 0;
    for (std::size_t p = from; p < bytes.size() || count == 0;) {
      std::size_t next = 0;
      last.push_back(layout.LineAt(p, next));
      ++count;
      if (last.size() > static_cast<std::size_t>(rows)) last.pop_front();
      p = next;
    }
    if (from > 0 || count > static_cast<std::size_t>(wholeRows))
      while (last.size() > static_cast<std::size_t>(wholeRows)) last.pop_front();
    int row = 0;
    for (const TLine& line : last) painter.Draw(line, row++);
  }
  cairo_restore(FCr);
}

}  // namespace Vcl
