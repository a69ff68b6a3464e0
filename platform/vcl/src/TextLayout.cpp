/*
 * Splits a text into lines by walking its bytes and adding up their advances. The layout keeps no
 * position: each line reports where the next begins, and that offset is passed back in to go on.
 * One walk wraps at the box's width; the other runs to a hard break and stops measuring once the
 * width is passed.
 */
#include "TextLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "vcl/TCanvas.h"

namespace Vcl {

namespace {

bool IsBreak(char c) { return c == '\n' || c == '\r'; }

}  // namespace

// minAdvance must be above zero, as it divides. A width of 100 with a narrowest advance of 4 gives
// 27 bytes; an infinite width leaves FLineBytes unbounded.
TLayout::TLayout(std::string_view text, const std::array<double, 256>& advances, double minAdvance, double maxWidth,
                 unsigned flags)
    : FText(text), FAdvances(advances), FMaxWidth(maxWidth), FMultiLine((flags & dtSingleLine) == 0),
      FWrap(FMultiLine && (flags & dtWordBreak) != 0) {
  // However narrow its glyphs, a line of the box's width holds at most this many bytes.
  if (std::isfinite(maxWidth)) FLineBytes = static_cast<std::size_t>(std::max(0.0, maxWidth) / minAdvance) + 2;
}

std::size_t TLayout::TailStart(std::size_t from) const {
  if (from == 0) return 0;
  const std::size_t limit = std::min(FText.size(), from + FLineBytes);
  for (std::size_t i = from; i < limit; ++i)
    if (IsBreak(FText[i])) return SkipBreak(i);
  // A hard break anywhere in the window wins over an earlier space.
  if (FWrap)
    for (std::size_t i = from; i < limit; ++i)
      if (FText[i] == ' ') return i + 1;
  return from;
}

std::size_t TLayout::NextBreak(std::size_t from) const {
  const std::size_t n = FText.size();
  const char* base = FText.data();
  const void* lf = std::memchr(base + from, '\n', n - from);
  const void* cr = std::memchr(base + from, '\r', n - from);
  std::size_t end = n;
  if (lf) end = static_cast<const char*>(lf) - base;
  // In a CR LF pair the CR comes first and wins, so SkipBreak sees the whole pair.
  if (cr) end = std::min(end, static_cast<std::size_t>(static_cast<const char*>(cr) - base));
  return end;
}

std::size_t TLayout::SkipBreak(std::size_t i) const {
  if (FText[i] == '\r' && i + 1 < FText.size() && FText[i + 1] == '\n') return i + 2;
  return i + 1;
}

// Breaks after the last space that fits; a word longer than the line is broken where it
// overflows. A space that overflows ends the line and is dropped.
TLine TLayout::WrappedLineAt(std::size_t begin, std::size_t& next) const {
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
      // Only this one space is dropped; a further one opens the next line.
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
    // The first byte is taken however wide it is, so next moves on. With advances of 10 and a
    // width of 45, "ab cde" overflows at d: the line is [0, 2), 20 wide, and next is 3. Leading
    // spaces alone leave breakEnd at begin, which is no place to break.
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

TLine TLayout::PlainLineAt(std::size_t begin, std::size_t& next, bool wantNext) const {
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
  const std::size_t end = FMultiLine && wantNext ? NextBreak(i) : n;
  line.End = end;
  // Without wantNext, End and next are both the text's end even if a break lies ahead.
  next = end < n ? SkipBreak(end) : n;
  return line;
}

}  // namespace Vcl
