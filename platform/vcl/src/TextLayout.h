// Line breaking: where each line of a text begins and ends and how wide it is, from the advance
// of each byte's glyph and the width of the box. No fonts and no drawing: bytes, advances and a
// width in, spans of bytes out.
//
// Text is Windows-1252 bytes, each byte one glyph, so laying out a line never converts or
// measures more than the line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

namespace Vcl {

// One line: bytes [Begin, End) are drawn and Width is theirs; with word breaks a line leaves
// out the spaces it ends with. A line wider than its box (only without word breaks) has
// Overflows set and Width measured only up to the box's edge.
struct TLine {
  std::size_t Begin = 0;
  std::size_t End = 0;
  double Width = 0;
  bool Overflows = false;
  friend bool operator==(const TLine&, const TLine&) = default;
};

// The lines of a text laid out by the text drawing flags (dtWordBreak, dtSingleLine): without
// dtSingleLine a line feed, a carriage return or a CR LF pair ends a line; with dtWordBreak as
// well lines wrap at the box's width.
class TLayout {
 public:
  // advances: each byte's advance; minAdvance: the narrowest advance a line may hold, which
  // bounds how many bytes a line of the box's width can take. maxWidth: the box's width; with
  // word breaks lines wrap at it, without them it is where measuring a line may stop.
  TLayout(std::string_view text, const std::array<double, 256>& advances, double minAdvance, double maxWidth,
          unsigned flags);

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
  std::size_t TailStart(std::size_t from) const;

 private:
  static constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();

  double Advance(std::size_t i) const { return FAdvances[static_cast<std::uint8_t>(FText[i])]; }
  // The first line feed or carriage return at or after from, or the text's end.
  std::size_t NextBreak(std::size_t from) const;
  // Where the line after the hard break at i starts.
  std::size_t SkipBreak(std::size_t i) const;
  TLine WrappedLineAt(std::size_t begin, std::size_t& next) const;
  TLine PlainLineAt(std::size_t begin, std::size_t& next, bool wantNext) const;

  std::string_view FText;
  const std::array<double, 256>& FAdvances;
  double FMaxWidth;
  bool FMultiLine;
  bool FWrap;
  std::size_t FLineBytes = kUnbounded;
};

}  // namespace Vcl
