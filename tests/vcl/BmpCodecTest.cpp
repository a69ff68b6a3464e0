// BMP decoding: the shipped glyphs decode as drawn, and malformed files fail with a clear reason.
#include "vcl/BmpCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives no bytes rather than an error, so the caller checks for
// empty.
TBytes ReadFile(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Low byte first, as BMP stores its fields: 0x1234 becomes 34 12. The two bytes must already
// exist, and higher bits of the value are dropped.
void Put16(TBytes& bytes, std::size_t at, std::uint32_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(TBytes& bytes, std::size_t at, std::uint32_t value) {
  Put16(bytes, at, value & 0xFFFF);
  Put16(bytes, at + 2, value >> 16);
}

// A well-formed file with every pixel byte 0x40, for the malformed cases to break one field of.
TBytes MakeBmp(int width, int height, int bitCount) {
  // Rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, and (72 + 31) / 32 * 4 gives
  // 12 bytes.
  const std::uint32_t rowBytes = (width * bitCount + 31) / 32 * 4;
  // A negative height marks rows stored from the top down; its size still counts the rows.
  const std::uint32_t dataSize = rowBytes * static_cast<std::uint32_t>(height < 0 ? -height : height);
  TBytes bytes(54 + dataSize, 0x40);
  bytes[0] = 'B';
  bytes[1] = 'M';
  Put32(bytes, 2, static_cast<std::uint32_t>(bytes.size()));
  Put32(bytes, 6, 0);
  // Pixels start right after the 14-byte file header and the 40-byte info header.
  Put32(bytes, 10, 54);
  Put32(bytes, 14, 40);
  Put32(bytes, 18, static_cast<std::uint32_t>(width));
  Put32(bytes, 22, static_cast<std::uint32_t>(height));
  Put16(bytes, 26, 1);
  Put16(bytes, 28, static_cast<std::uint32_t>(bitCount));
  // Clears the rest of the header, compression included, which still holds the 0x40 fill.
  for (std::size_t at = 30; at < 54; ++at) bytes[at] = 0;
  return bytes;
}

// Background is the expected top-left pixel as 0xAARRGGBB.
struct TGlyphCase {
  const char* Path;
  std::uint32_t Background;
};

class TGlyphTest : public testing::TestWithParam<TGlyphCase> {};

TEST_P(TGlyphTest, DecodesAsDrawn) {
  const TBytes bytes = ReadFile(GetParam().Path);
  ASSERT_FALSE(bytes.empty()) << GetParam().Path;
  const Vcl::TDecodedBitmap bitmap = Vcl::DecodeBmp(bytes, GetParam().Path);
  ASSERT_EQ(bitmap.Width, 34);
  ASSERT_EQ(bitmap.Height, 34);
  ASSERT_EQ(bitmap.Pixels.size(), 34u * 34u);
  EXPECT_EQ(bitmap.Pixels[0], GetParam().Background);
  // At least one pixel must be near white, with each channel 0xF0 or more, so a glyph decoded as
  // plain background fails.
  bool anyWhite = false;
  for (std::uint32_t pixel : bitmap.Pixels) {
    ASSERT_EQ(pixel >> 24, 0xFFu);
    const bool white = (pixel & 0xFF) >= 0xF0 && (pixel >> 8 & 0xFF) >= 0xF0 && (pixel >> 16 & 0xFF) >= 0xF0;
    anyWhite = anyWhite || white;
  }
  EXPECT_TRUE(anyWhite);
}

constexpr std::uint32_t kNormal = 0xFF808080;
constexpr std::uint32_t kDisabled = 0xFFCCCCCC;

INSTANTIATE_TEST_SUITE_P(Glyphs, TGlyphTest,
                         testing::Values(TGlyphCase{EDITA_SOURCE_DIR "/dialogs/editor/resources/glyphs/backspace.bmp", kNormal},
                                         TGlyphCase{EDITA_SOURCE_DIR "/dialogs/editor/resources/glyphs/backspace_disabled.bmp", kDisabled},
                                         TGlyphCase{EDITA_SOURCE_DIR "/dialogs/editor/resources/glyphs/pencil.bmp", kNormal},
                                         TGlyphCase{EDITA_SOURCE_DIR "/dialogs/editor/resources/glyphs/pencil_disabled.bmp", kDisabled},
                                         TGlyphCase{EDITA_SOURCE_DIR "/dialogs/editor/resources/glyphs/exit.bmp", kNormal},
                                         TGlyphCase{EDITA_SOURCE_DIR "/dialogs/editor/resources/glyphs/exit_disabled.bmp", kDisabled}),
                         [](const testing::TestParamInfo<TGlyphCase>& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so the folders and the extension go: ".../pencil_disabled.bmp"
                           // becomes "pencil_disabled".
                           std::string name = std::string(info.param.Path);
                           name = name.substr(name.rfind('/') + 1);
                           return name.substr(0, name.find('.'));
                         });

TEST(BmpCodecTest, TopDown24BitKeepsRowOrder) {
  TBytes bytes = MakeBmp(1, -2, 24);
  // Each row is one pixel in blue, green, red order and one byte of padding, so 01 02 03 decodes
  // to 0xFF030201. The first stored row must stay first.
  const std::uint8_t rows[] = {0x01, 0x02, 0x03, 0, 0x11, 0x12, 0x13, 0};
  std::copy(std::begin(rows), std::end(rows), bytes.begin() + 54);
  const Vcl::TDecodedBitmap bitmap = Vcl::DecodeBmp(bytes, "t");
  ASSERT_EQ(bitmap.Height, 2);
  EXPECT_EQ(bitmap.Pixels[0], 0xFF030201u);
  EXPECT_EQ(bitmap.Pixels[1], 0xFF131211u);
}

TEST(BmpCodecTest, BottomUpIsFlipped) {
  TBytes bytes = MakeBmp(1, 2, 24);
  // The blue byte of the first stored row, which is the bottom one when the height is positive; it
  // must therefore turn up in Pixels[1], with the untouched row above it.
  bytes[54] = 0x01;
  const Vcl::TDecodedBitmap bitmap = Vcl::DecodeBmp(bytes, "t");
  EXPECT_EQ(bitmap.Pixels[1], 0xFF404001u);
  EXPECT_EQ(bitmap.Pixels[0], 0xFF404040u);
}

TEST(BmpCodecTest, NonZeroAlphaIsPremultiplied) {
  TBytes bytes = MakeBmp(2, 1, 32);
  // White at alpha 0x80 scales each channel to 255 * 128 / 255 = 0x80. At alpha 0 the second
  // pixel's colour vanishes altogether.
  const std::uint8_t pixels[] = {0xFF, 0xFF, 0xFF, 0x80, 0x10, 0x20, 0x30, 0x00};
  std::copy(std::begin(pixels), std::end(pixels), bytes.begin() + 54);
  const Vcl::TDecodedBitmap bitmap = Vcl::DecodeBmp(bytes, "t");
  EXPECT_EQ(bitmap.Pixels[0], 0x80808080u);
  EXPECT_EQ(bitmap.Pixels[1], 0x00000000u);
}

// Name becomes the test's name, and Fragment must occur somewhere in the error message.
struct TMalformedCase {
  const char* Name;
  TBytes Bytes;
  const char* Fragment;
};

// Takes its own copy, as With32 and With16 do, so each case damages a fresh file.
TBytes Truncated(TBytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

TBytes With32(TBytes bytes, std::size_t at, std::uint32_t value) {
  Put32(bytes, at, value);
  return bytes;
}

TBytes With16(TBytes bytes, std::size_t at, std::uint32_t value) {
  Put16(bytes, at, value);
  return bytes;
}

std::vector<TMalformedCase> MalformedCases() {
  // Two rows of 12 bytes after the headers make 78 bytes in all.
  const TBytes good = MakeBmp(3, 2, 24);
  // The offsets name the field each case breaks: 0 signature, 10 pixel data offset, 14 header
  // size, 18 width, 22 height, 28 bit count, 30 compression. Extreme values probe the arithmetic:
  // 0xFFFFFFFF plus 24 bytes of pixels wraps to 23 in 32 bits, which would seem to lie within the
  // file, and 0x80000000 is the one negative height whose sign cannot be flipped in an int.
  return {
      {"Empty", {}, "truncated file"},
      {"HeaderCut", Truncated(good, 30), "truncated file (30 bytes, the headers need 54)"},
      {"BadMagic", With16(good, 0, 'P' | 'K' << 8), "bad signature 'PK'"},
      {"UnprintableMagic", With16(good, 0, 0x0089), "bad signature '\\x89\\x00'"},
      {"CoreHeader", With32(good, 14, 12), "unsupported header size 12"},
      {"HugeHeader", With32(good, 14, 0xFFFFFFF0), "truncated file"},
      {"EightBit", With16(good, 28, 8), "unsupported bit count 8"},
      {"Rle", With32(good, 30, 1), "unsupported compression 1"},
      {"TooWide", With32(good, 18, 5000), "size 5000 x 2 out of range (limit 4096 x 4096)"},
      {"ZeroHeight", With32(good, 22, 0), "size 3 x 0 out of range"},
      {"MinHeight", With32(good, 22, 0x80000000), "size 3 x -2147483648 out of range"},
      {"OffsetPastEnd", With32(good, 10, 0xFFFFFFFF), "pixel data past the end"},
      {"DataCut", Truncated(good, good.size() - 1), "pixel data past the end"},
      {"OffsetInHeaders", With32(good, 10, 20), "pixel data offset 20 lies inside the headers"},
  };
}

class TMalformedTest : public testing::TestWithParam<TMalformedCase> {};

TEST_P(TMalformedTest, ThrowsWithReason) {
  try {
    Vcl::DecodeBmp(GetParam().Bytes, "glyph.bmp");
    FAIL() << "decoded without complaint";
  } catch (const std::runtime_error& error) {
    const std::string message = error.what();
    // Searching backwards from position 0 can match only there, so the message must begin with the
    // name given to DecodeBmp.
    EXPECT_EQ(message.rfind("glyph.bmp: ", 0), 0u) << message;
    EXPECT_NE(message.find(GetParam().Fragment), std::string::npos) << message;
  }
}

INSTANTIATE_TEST_SUITE_P(Malformed, TMalformedTest, testing::ValuesIn(MalformedCases()),
                         [](const testing::TestParamInfo<TMalformedCase>& info) { return info.param.Name; });

}  // namespace
