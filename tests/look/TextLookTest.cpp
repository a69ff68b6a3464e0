// Text on the canvas: Windows-1252 bytes drawn as their characters, line breaking, alignment,
// showing the end, and drawing whose cost is bounded by the box, not by the text.
#include <cairo.h>
#include <gtest/gtest.h>

#include <string>

#include "look/Pictures.h"
#include "vcl/Fonts.h"
#include "vcl/TCanvas.h"

namespace LookTest {
namespace {

using Vcl::String;
using Win::TRect;

// Counts a pixel once some channel is more than 60 below white, which leaves out the faintest
// antialiased edges: grey 195 is not ink, grey 194 is.
bool IsInk(const TRgb& c) { return Distance(c, {255, 255, 255}) > 60; }

// A negative height sets the size of the characters, a positive one the height of the whole line.
// Black text on the white drawing is what IsInk relies on.
void UseFont(Vcl::TCanvas& canvas, const char* name, int height, Vcl::TFontStyles style = 0) {
  canvas.Font().SetName(name);
  canvas.Font().SetHeight(height);
  canvas.Font().SetStyle(style);
  canvas.Font().SetColor(Vcl::clBlack);
}

// The picture of text drawn in Tahoma -16 bold in a box at (10, 10).
TPicture Drawn(const String& text, int boxWidth, int boxHeight, unsigned flags, double scale = 1.0) {
  // The extra 20 leaves a margin of 10 on each side of the box, so text that strays outside it is
  // still seen. A 60 x 20 box makes an 80 x 40 picture at scale 1.
  TDrawing d(boxWidth + 20, boxHeight + 20, scale);
  UseFont(d.Canvas(), "Tahoma", -16, Vcl::fsBold);
  d.Canvas().DrawText(text, {10, 10, 10 + boxWidth, 10 + boxHeight}, flags);
  return d.Picture();
}

// Exact equality, with no tolerance: both pictures come from the same renderer in the same run.
// Sizes are compared first because At throws outside a picture.
bool SamePicture(const TPicture& a, const TPicture& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (!(a.At(x, y) == b.At(x, y))) return false;
  return true;
}

// The length is in bytes and may cut the last unit short: "palavra " to 600 is 75 whole units,
// while a 15-byte unit to 200 ends after 5 bytes of the fourteenth. The unit must not be empty, as
// its size is the divisor.
String Repeated(std::string_view unit, std::size_t length) {
  String s(length, ' ');
  char* bytes = s.UniqueData();
  for (std::size_t i = 0; i < length; ++i) bytes[i] = unit[i % unit.size()];
  return s;
}

TEST(TextLookTest, EachByteDrawsAsItsWindows1252Character) {
  struct TCase {
    std::uint8_t Byte;
    const char* Utf8;
  };
  // Most cases lie in 0x80 to 0x9F, where Windows-1252 has printable characters and Latin-1 has
  // control codes; a plain byte-to-code-point cast would fail on them.
  const TCase cases[] = {{0x80, "€"}, {0x82, "‚"}, {0x85, "…"}, {0x93, "“"}, {0x94, "”"},
                         {0x9C, "œ"}, {0xE7, "ç"}, {0xC7, "Ç"}, {0xE3, "ã"}, {'A', "A"}};
  for (const char* family : {"Tahoma", "Arial"}) {
    const Vcl::TFontFace* face = Vcl::TFontFace::Find(family, false, false);
    ASSERT_NE(face, nullptr);
    cairo_matrix_t size, identity;
    // Only glyph indices are compared, and these do not depend on the size, but cairo needs an
    // invertible matrix to make a scaled font.
    cairo_matrix_init_scale(&size, 16, 16);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_scaled_font_t* font = cairo_scaled_font_create(face->Handle(), &size, &identity, options);
    for (const TCase& c : cases) {
      // A null array makes cairo allocate the glyphs, which are then released with
      // cairo_glyph_free.
      cairo_glyph_t* glyphs = nullptr;
      int count = 0;
      ASSERT_EQ(cairo_scaled_font_text_to_glyphs(font, 0, 0, c.Utf8, -1, &glyphs, &count, nullptr, nullptr, nullptr),
                CAIRO_STATUS_SUCCESS);
      ASSERT_EQ(count, 1);
      EXPECT_EQ(face->Glyph(c.Byte), glyphs[0].index) << family << ": byte " << int(c.Byte) << " is not " << c.Utf8;
      // Index 0 is the font's missing glyph. Without this check a character absent from the face
      // could pass, both sides being 0.
      EXPECT_NE(glyphs[0].index, 0u) << family << " has no " << c.Utf8;
      cairo_glyph_free(glyphs);
    }
    cairo_scaled_font_destroy(font);
    cairo_font_options_destroy(options);
  }
}

TEST(TextLookTest, UndefinedBytesAndControlBytesShowOneVisibleReplacementGlyph) {
  // 0x81 has no character in Windows-1252, so its picture serves as the model for the other bytes.
  // The ink check below keeps blank pictures from passing as equal ones.
  const TPicture reference = Drawn(String("\x81", 1), 60, 20, Vcl::dtSingleLine);
  EXPECT_GT(InkOf(reference, {0, 0, 80, 40}, IsInk).Count, 10) << "the replacement glyph shows no ink";
  for (std::uint8_t b : {0x8D, 0x8F, 0x90, 0x9D, 0x00, 0x01, 0x1F, 0x7F}) {
    const char c = static_cast<char>(b);
    // The length is given explicitly because the byte 0x00 would otherwise end the string at once.
    EXPECT_TRUE(SamePicture(Drawn(String(&c, 1), 60, 20, Vcl::dtSingleLine), reference)) << "byte " << int(b);
  }
  // A space must stay blank, not be taken for a byte that needs the replacement glyph.
  EXPECT_EQ(InkOf(Drawn(" ", 60, 20, Vcl::dtSingleLine), {0, 0, 80, 40}, IsInk).Count, 0);
}

TEST(TextLookTest, NulBytesNeitherEndTheTextNorDisappear) {
  TDrawing d(10, 10);
  UseFont(d.Canvas(), "Tahoma", -16);
  const String withNul("ab\0cd", 5);
  // The NUL has to add its own glyph's width; the tolerance of 2 covers rounding in the three
  // separate measurements.
  EXPECT_NEAR(d.Canvas().TextWidth(withNul),
              d.Canvas().TextWidth("ab") + d.Canvas().TextWidth(String("\0", 1)) + d.Canvas().TextWidth("cd"), 2);
  const TInk whole = InkOf(Drawn(withNul, 200, 20, Vcl::dtSingleLine), {0, 0, 220, 40}, IsInk);
  const TInk head = InkOf(Drawn("ab", 200, 20, Vcl::dtSingleLine), {0, 0, 220, 40}, IsInk);
  // Measuring could be right while drawing stops early, so the ink must also reach well past "ab",
  // over the NUL's glyph and "cd".
  EXPECT_GT(whole.Box.Right, head.Box.Right + 15);
}

TEST(TextLookTest, WordBreakBreaksAtSpacesAndInsideWordsLongerThanALine) {
  TDrawing measure(10, 10);
  UseFont(measure.Canvas(), "Tahoma", -16, Vcl::fsBold);
  const int lineHeight = measure.Canvas().TextHeight();
  const int first = measure.Canvas().TextWidth("Observa");
  const int both = measure.Canvas().TextWidth("Observa mais");
  // "mais" no longer fits after "Observa ": it starts the second line.
  const TPicture p = Drawn("Observa mais", both - 2, 3 * lineHeight, Vcl::dtWordBreak);
  // The box starts at y = 10, so line n, counted from 0, lies between 10 + n * lineHeight and the
  // same plus one lineHeight.
  const TInk row1 = InkOf(p, {0, 10, 200, 10 + lineHeight}, IsInk);
  const TInk row2 = InkOf(p, {0, 10 + lineHeight, 200, 10 + 2 * lineHeight}, IsInk);
  EXPECT_LE(row1.Box.Right, 10 + first + 1);
  EXPECT_GT(row2.Count, 20);
  // The second line is no wider than "mais" alone, so it starts at the left edge and carries
  // nothing over from the first.
  EXPECT_LT(row2.Box.Right, 10 + measure.Canvas().TextWidth("mais") + 2);

  // A word wider than the box is broken where it overflows: every line full, none too wide.
  const int box = 100;
  const TPicture q = Drawn(String(30, 'W'), box, 6 * lineHeight, Vcl::dtWordBreak);
  int rows = 0;
  for (int row = 0; row < 6; ++row) {
    const TInk ink = InkOf(q, {0, 10 + row * lineHeight, 200, 10 + (row + 1) * lineHeight}, IsInk);
    // Rows below the last line are blank and are not counted, so the final check is on lines that
    // hold text.
    if (ink.Count == 0) continue;
    ++rows;
    EXPECT_LE(ink.Box.Right, 10 + box) << "row " << row;
  }
  EXPECT_GE(rows, 3);
}

TEST(TextLookTest, HardLineBreaksStartNewLines) {
  TDrawing measure(10, 10);
  UseFont(measure.Canvas(), "Tahoma", -16, Vcl::fsBold);
  const int lineHeight = measure.Canvas().TextHeight();
  for (const char* text : {"um\ndois", "um\r\ndois", "um\rdois"}) {
    // The flags are 0: line breaks in the text count even without dtWordBreak.
    const TPicture p = Drawn(text, 300, 3 * lineHeight, 0);
    EXPECT_GT(InkOf(p, {0, 10 + lineHeight, 320, 10 + 2 * lineHeight}, IsInk).Count, 20) << ::testing::PrintToString(text);
    // A "\r\n" pair must count as one break; taken as two, it would push "dois" down to this third
    // row.
    EXPECT_EQ(InkOf(p, {0, 10 + 2 * lineHeight, 320, 10 + 3 * lineHeight}, IsInk).Count, 0);
  }
}

TEST(TextLookTest, AlignmentPlacesTheLineInTheBox) {
  const int box = 300;
  TDrawing measure(10, 10);
  UseFont(measure.Canvas(), "Tahoma", -16, Vcl::fsBold);
  const int width = measure.Canvas().TextWidth("Editor de texto");
  for (unsigned flags : {unsigned(Vcl::dtLeft), unsigned(Vcl::dtCenter), unsigned(Vcl::dtRight)}) {
    const TInk ink = InkOf(Drawn("Editor de texto", box, 20, flags), {0, 0, box + 20, 40}, IsInk);
    // Margins are measured from the box, not the picture: with the box from 10 to 310, ink from
    // 100 to 220 leaves 90 on both sides.
    const int left = ink.Box.Left - 10, right = 10 + box - ink.Box.Right;
    SCOPED_TRACE(flags);
    // Flush left, flush right, or even margins.
    EXPECT_LE(flags == Vcl::dtLeft ? left : flags == Vcl::dtRight ? right : std::abs(left - right), 2);
    EXPECT_NEAR(ink.Box.Width(), width, 3);
  }
}

TEST(TextLookTest, ShowEndShowsTheLastLinesOfATextThatOverflows) {
  const int box = 200, height = 3 * 19;
  String text = Repeated("palavra ", 600);
  String lastChanged = text, firstChanged = text;
  // The text ends in a space, so the second byte from the end is the last letter that shows.
  // Changing either end reveals which one is drawn: with dtShowEnd only the change at the end may
  // be seen, without it only the one at the start.
  lastChanged.UniqueData()[text.Length() - 2] = 'Z';
  firstChanged.UniqueData()[0] = 'Z';
  const unsigned wrap = Vcl::dtWordBreak;
  const unsigned end = Vcl::dtWordBreak | Vcl::dtShowEnd;
  EXPECT_FALSE(SamePicture(Drawn(text, box, height, end), Drawn(lastChanged, box, height, end)));
  EXPECT_TRUE(SamePicture(Drawn(text, box, height, end), Drawn(firstChanged, box, height, end)));
  EXPECT_TRUE(SamePicture(Drawn(text, box, height, wrap), Drawn(lastChanged, box, height, wrap)));
  EXPECT_FALSE(SamePicture(Drawn(text, box, height, wrap), Drawn(firstChanged, box, height, wrap)));
  // A text that fits shows as it would without the flag.
  EXPECT_TRUE(SamePicture(Drawn("palavra palavra", box, height, end), Drawn("palavra palavra", box, height, wrap)));
  // On one line, the end of the line, flush right, its start cut off at the left edge.
  const String word = Repeated("palavras", 600);
  // The word has no space to break at and is far wider than the box, so ink close to both edges
  // shows that the line fills it and ends flush right.
  const TInk tail = InkOf(Drawn(word, box, 20, Vcl::dtSingleLine | Vcl::dtShowEnd), {0, 0, box + 20, 40}, IsInk);
  EXPECT_GE(tail.Box.Right, 10 + box - 3);
  EXPECT_LE(tail.Box.Left, 12);
}

// Drawing lays out only what fits: a huge text draws exactly like the part of it in sight.
TEST(TextLookTest, AHugeTextDrawsLikeThePartOfItInSight) {
  // That is 16 MiB against 64 KiB, far more than the box can show, so the cut-off point itself is
  // out of sight.
  const std::size_t huge = std::size_t{16} << 20, part = std::size_t{64} << 10;
  const int box = 300, height = 3 * 19;
  const String words = Repeated("Observa\xE7\xE3o \x80 5 ", huge);
  EXPECT_TRUE(SamePicture(Drawn(words, box, height, Vcl::dtWordBreak), Drawn(words.Left(part), box, height, Vcl::dtWordBreak)));
  EXPECT_TRUE(SamePicture(Drawn(words, box, 20, Vcl::dtSingleLine), Drawn(words.Left(part), box, 20, Vcl::dtSingleLine)));
  // Its end, laid out from a line break as near as the tail allows.
  const String lines = Repeated("linha de texto\n", huge);
  const String lastLines = lines.SubString(lines.Length() - part, part);
  EXPECT_TRUE(SamePicture(Drawn(lines, box, height, Vcl::dtWordBreak | Vcl::dtShowEnd),
                          Drawn(lastLines, box, height, Vcl::dtWordBreak | Vcl::dtShowEnd)));
  // Two blank pictures would also be equal, so the end is checked for ink as well.
  EXPECT_GT(InkOf(Drawn(lines, box, height, Vcl::dtWordBreak | Vcl::dtShowEnd), {0, 0, box + 20, height + 20}, IsInk).Count, 100);
}

TEST(TextLookTest, APositiveHeightIsTheWholeLineCell) {
  TDrawing d(10, 10);
  for (int cell : {13, 19, 27, 40}) {
    // A positive height goes in here and must come back from TextHeight, give or take a pixel.
    UseFont(d.Canvas(), "Tahoma", cell);
    EXPECT_NEAR(d.Canvas().TextHeight(), cell, 1) << cell;
  }
  // The cell holds the em and the room above and below it: a positive height gives smaller
  // characters than the same negative one.
  UseFont(d.Canvas(), "Tahoma", -19);
  const int em = d.Canvas().TextWidth("Observa\xE7\xE3o");
  UseFont(d.Canvas(), "Tahoma", 19);
  EXPECT_LT(d.Canvas().TextWidth("Observa\xE7\xE3o"), em);
}

TEST(TextLookTest, BoldIsHeavierThanRegular) {
  const auto ink = [](Vcl::TFontStyles style) {
    TDrawing d(300, 40);
    UseFont(d.Canvas(), "Tahoma", -16, style);
    d.Canvas().DrawText("Editor de texto", {0, 0, 300, 40}, 0);
    int sum = 0;
    const TPicture p = d.Picture();
    for (int y = 0; y < p.Height(); ++y)
      for (int x = 0; x < p.Width(); ++x) sum += 255 - p.At(x, y).G;
    return sum;
  };
  // Bold must be more than a quarter darker. The product is taken before the division; 5 / 4 on
  // its own would be 1 in integers.
  EXPECT_GT(ink(Vcl::fsBold), ink(0) * 5 / 4);
}

TEST(TextLookTest, LinesBreakTheSameAtEveryScale) {
  const String text = Repeated("Observa\xE7\xE3o \x80 5 ", 200);
  const int box = 250, height = 4 * 19;
  // The area is larger than the picture at each scale used here, so InkOf clips it and takes in
  // everything.
  const TInk one = InkOf(Drawn(text, box, height, Vcl::dtWordBreak), {0, 0, 1000, 1000}, IsInk);
  for (double scale : {1.5, 2.0}) {
    const TInk scaled = InkOf(Drawn(text, box, height, Vcl::dtWordBreak, scale), {0, 0, 1000, 1000}, IsInk);
    SCOPED_TRACE(scale);
    // Edges in device pixels must be the unscaled ones times the scale, within two logical pixels:
    // a left edge at 10 may lie between 12 and 18 at scale 1.5. A different line break would shift
    // the right or bottom edge if it changed the longest line or the number of lines.
    EXPECT_NEAR(scaled.Box.Left, one.Box.Left * scale, 2 * scale);
    EXPECT_NEAR(scaled.Box.Right, one.Box.Right * scale, 2 * scale);
    EXPECT_NEAR(scaled.Box.Bottom, one.Box.Bottom * scale, 2 * scale);
  }
}

TEST(TextLookTest, TextRectMeasuresTheLinesDrawn) {
  TDrawing d(10, 10);
  UseFont(d.Canvas(), "Tahoma", -11);
  // The rectangle passed in has no size, so only its top left corner carries over and the extent
  // comes from the text.
  const TRect one = d.Canvas().TextRect("Lum00731", {5, 7, 5, 7}, 0);
  EXPECT_EQ(one, (TRect{5, 7, 5 + d.Canvas().TextWidth("Lum00731"), 7 + d.Canvas().TextHeight()}));
  const TRect two = d.Canvas().TextRect("Lum\n00731", {0, 0, 0, 0}, 0);
  EXPECT_EQ(two.Height(), 2 * d.Canvas().TextHeight());
  // The width is that of the widest line, here the second, while the height adds up both.
  EXPECT_EQ(two.Width(), d.Canvas().TextWidth("00731"));
}

}  // namespace
}  // namespace LookTest
