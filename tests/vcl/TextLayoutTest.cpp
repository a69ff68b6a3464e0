// Line breaking alone: a text, the advance of each byte's glyph and a box's width in, the spans
// of bytes that make its lines out. Word wrapping breaks after the last space that fits and
// inside a word longer than the line; hard breaks end lines unless the text is a single line.
#include "TextLayout.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "vcl/TCanvas.h"

namespace Vcl {

void PrintTo(const TLine& line, std::ostream* os) {
  *os << "[" << line.Begin << ", " << line.End << ") width " << line.Width << (line.Overflows ? " overflows" : "");
}

namespace {

constexpr double kNoLimit = std::numeric_limits<double>::infinity();

// Every glyph 10 pixels wide, a space 5, an 'i' 3 and an 'm' 15: widths that tell the bytes of
// a line apart.
std::array<double, 256> Advances() {
  std::array<double, 256> advances;
  advances.fill(10);
  advances[' '] = 5;
  advances['i'] = 3;
  advances['m'] = 15;
  return advances;
}
constexpr double kNarrowest = 3;

// The lines a box shows from the top, as the canvas measures and draws them: there is always
// a first line, and each line starts where the one before it said the next begins.
std::vector<TLine> Lines(std::string_view text, double width, unsigned flags) {
  static const std::array<double, 256> advances = Advances();
  const TLayout layout(text, advances, kNarrowest, width, flags);
  std::vector<TLine> lines;
  std::size_t p = 0;
  do {
    std::size_t next = 0;
    lines.push_back(layout.LineAt(p, next));
    p = next;
  } while (p < layout.Size());
  return lines;
}

struct TCase {
  const char* Name;
  std::string Text;
  double Width;
  unsigned Flags;
  std::vector<TLine> Expected;
};

const TCase kCases[] = {
    {"EmptyTextIsOneEmptyLine", "", 50, dtWordBreak, {{0, 0, 0, false}}},
    {"EmptyTextWithoutWordBreak", "", 50, dtLeft, {{0, 0, 0, false}}},
    // 10 + 10 + 10 fit in 35; the fourth glyph does not.
    {"AWordWiderThanTheLineBreaksWhereItOverflows", "abcdef", 35, dtWordBreak, {{0, 3, 30}, {3, 6, 30}}},
    {"AWordWiderThanTheLineBreaksAfterEachGlyphOfAnyWidth", "mmm", 20, dtWordBreak,
     {{0, 1, 15}, {1, 2, 15}, {2, 3, 15}}},
    {"ALineHoldsAtLeastOneGlyphHoweverNarrowTheBox", "ab", 4, dtWordBreak, {{0, 1, 10}, {1, 2, 10}}},
    {"BreaksAfterTheLastSpaceThatFits", "ab cd ef", 55, dtWordBreak, {{0, 5, 45}, {6, 8, 20}}},
    {"AWordThatDoesNotFitMovesWholeToTheNextLine", "ab cdef", 45, dtWordBreak, {{0, 2, 20}, {3, 7, 40}}},
    // The spaces that fit stay on the line, left out of its span and width.
    {"SpacesThatFitAreDroppedAtTheBreak", "ab   cd", 35, dtWordBreak, {{0, 2, 20}, {5, 7, 20}}},
    // The first space that overflows ends the line and is dropped; the spaces after it open
    // the next line, which then breaks inside its word.
    {"SpacesPastTheEdgeOpenTheNextLine", "ab     cd", 25, dtWordBreak, {{0, 2, 20}, {4, 8, 25}, {8, 9, 10}}},
    {"ALineThatExactlyFitsIsOneLine", "abc", 30, dtWordBreak, {{0, 3, 30}}},
    {"AWordThatExactlyFitsEndsTheLineAtTheSpaceAfterIt", "abc def", 30, dtWordBreak, {{0, 3, 30}, {4, 7, 30}}},
    {"TrailingSpacesAreLeftOutOfAWrappedLine", "ab  ", 100, dtWordBreak, {{0, 2, 20}}},
    {"ALineFeedEndsALine", "ab\ncd", 100, dtWordBreak, {{0, 2, 20}, {3, 5, 20}}},
    {"ACarriageReturnEndsALine", "ab\rcd", 100, dtWordBreak, {{0, 2, 20}, {3, 5, 20}}},
    {"CrLfIsOneBreak", "ab\r\ncd", 100, dtWordBreak, {{0, 2, 20}, {4, 6, 20}}},
    {"LfCrIsTwoBreaks", "ab\n\rcd", 100, dtWordBreak, {{0, 2, 20}, {3, 3, 0}, {4, 6, 20}}},
    {"TwoLineFeedsMakeAnEmptyLine", "ab\n\ncd", 100, dtWordBreak, {{0, 2, 20}, {3, 3, 0}, {4, 6, 20}}},
    {"ATrailingLineFeedStartsNoLine", "ab\n", 100, dtWordBreak, {{0, 2, 20}}},
    {"SpacesBeforeALineFeedAreLeftOut", "ab \ncd", 100, dtWordBreak, {{0, 2, 20}, {4, 6, 20}}},
    {"HardBreaksWithoutWordBreak", "ab\r\ncd", kNoLimit, dtLeft, {{0, 2, 20}, {4, 6, 20}}},
    // Without word breaks a line keeps its spaces.
    {"AnUnwrappedLineKeepsItsTrailingSpaces", "ab  ", kNoLimit, dtLeft, {{0, 4, 30}}},
    {"ASingleLineDrawsItsLineFeedsAsGlyphs", "ab\ncd", kNoLimit, dtSingleLine | dtWordBreak, {{0, 5, 50}}},
    // An unwrapped line wider than the box is measured to the box's edge and runs on to the
    // next hard break.
    {"AnUnwrappedLineWiderThanTheBoxOverflows", "abcdef", 35, dtLeft, {{0, 6, 35, true}}},
    {"AnOverflowingLineRunsToTheNextBreak", "abcdef\r\ngh", 35, dtLeft, {{0, 6, 35, true}, {8, 10, 20}}},
    {"AnOverflowingSingleLineRunsToTheTextsEnd", "abcdef\ngh", 35, dtSingleLine, {{0, 9, 35, true}}},
};

class TextLayoutTest : public ::testing::TestWithParam<TCase> {};

TEST_P(TextLayoutTest, LinesAreTheExpectedSpans) {
  const TCase& c = GetParam();
  EXPECT_EQ(Lines(c.Text, c.Width, c.Flags), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextLayoutTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TCase>& info) { return std::string(info.param.Name); });

// Without wanting the next line, an overflowing line's end is not looked for: it runs to the
// text's end.
TEST(TextLayoutTest, AnOverflowingLineNotFollowedRunsToTheTextsEnd) {
  const std::array<double, 256> advances = Advances();
  const std::string text = "abcdef\ngh";
  const TLayout layout(text, advances, kNarrowest, 35, dtLeft);
  std::size_t next = 0;
  EXPECT_EQ(layout.LineAt(0, next, false), (TLine{0, 9, 35, true}));
  EXPECT_EQ(next, text.size());
  EXPECT_EQ(layout.LineAt(0, next, true), (TLine{0, 6, 35, true}));
  EXPECT_EQ(next, 7u);
}

// A tail opens after the first hard break within a line's worth of bytes, else (with word
// breaks) after the first space, else where it was asked to.
TEST(TextLayoutTest, ATailStartsAfterABreakOrASpace) {
  const std::array<double, 256> advances = Advances();
  const std::string text = "abcd ef\ngh ij";
  const TLayout wrapped(text, advances, kNarrowest, 30, dtWordBreak);
  EXPECT_EQ(wrapped.TailStart(0), 0u);
  EXPECT_EQ(wrapped.TailStart(1), 8u);
  EXPECT_EQ(wrapped.TailStart(9), 11u);
  EXPECT_EQ(wrapped.TailStart(12), 12u);
  const TLayout plain(text, advances, kNarrowest, 30, dtLeft);
  EXPECT_EQ(plain.TailStart(9), 9u);
}

}  // namespace
}  // namespace Vcl
