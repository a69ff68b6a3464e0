// Frames converted to the pixels of true-colour visuals other than their own layout, as a
// table of layouts: every colour comes back within one step of the visual's levels, each
// pixel lands where the rectangle says in the image's byte order, and nothing else is written.
#include "backends/x11/X11Pixels.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace {

using Win::TPixelConverter;
using Win::TPixelLayout;

struct TLayoutCase {
  const char* Name;
  TPixelLayout Layout;
  int RedBits, GreenBits, BlueBits;
};

const TLayoutCase kLayouts[] = {
    {"rgb565", {0xF800, 0x07E0, 0x001F, 16, false}, 5, 6, 5},
    {"rgb565_msb_first", {0xF800, 0x07E0, 0x001F, 16, true}, 5, 6, 5},
    {"rgb555", {0x7C00, 0x03E0, 0x001F, 16, false}, 5, 5, 5},
    {"bgr565", {0x001F, 0x07E0, 0xF800, 16, false}, 5, 6, 5},
    {"rgb888_packed", {0xFF0000, 0x00FF00, 0x0000FF, 24, false}, 8, 8, 8},
    {"bgr888_in_32", {0x0000FF, 0x00FF00, 0xFF0000, 32, false}, 8, 8, 8},
    {"rgb101010", {0x3FF00000, 0x000FFC00, 0x000003FF, 32, false}, 10, 10, 10},
};

std::uint32_t ReadPixel(const std::uint8_t* at, int bytes, bool msb) {
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint32_t>(at[i]) << (msb ? (bytes - 1 - i) * 8 : i * 8);
  return value;
}

class X11PixelsTest : public ::testing::TestWithParam<TLayoutCase> {};

TEST_P(X11PixelsTest, ColoursComeBackWithinOneStepWhereTheRectangleSays) {
  const TLayoutCase& c = GetParam();
  const TPixelConverter converter(c.Layout);
  EXPECT_FALSE(TPixelConverter::IsFrameLayout(c.Layout));
  // A frame of 4 x 3 pixels of varied colours; a rectangle of 2 x 2 of it converted into an
  // image of the rectangle's own size.
  std::vector<std::uint32_t> frame(12);
  for (std::size_t i = 0; i < frame.size(); ++i)
    frame[i] = 0xFF000000u | static_cast<std::uint32_t>((i * 37) & 0xFF) << 16 |
               static_cast<std::uint32_t>((i * 91 + 13) & 0xFF) << 8 |
               static_cast<std::uint32_t>((255 - i * 19) & 0xFF);
  const Win::TImageView view{reinterpret_cast<const std::uint8_t*>(frame.data()), 4, 3, 16};
  const int bytes = converter.BytesPerPixel();
  const int stride = 2 * bytes + 3;  // rows further apart than the pixels need
  std::vector<std::uint8_t> image(static_cast<std::size_t>(stride) * 2 + 1, 0xAB);
  const Win::TRect rect{1, 1, 3, 3};
  converter.Convert(view, rect, image.data(), stride, rect.Left, rect.Top);
  const auto step = [](int bits) { return 255 / ((1 << bits) - 1) / 2 + 1; };
  for (int y = rect.Top; y < rect.Bottom; ++y) {
    for (int x = rect.Left; x < rect.Right; ++x) {
      const std::uint32_t source = frame[static_cast<std::size_t>(y) * 4 + x];
      const std::uint8_t* at = image.data() + (y - rect.Top) * stride + (x - rect.Left) * bytes;
      const std::uint32_t shown = converter.Rgb(ReadPixel(at, bytes, c.Layout.MostSignificantFirst));
      SCOPED_TRACE(testing::Message() << c.Name << " at " << x << "," << y << std::hex << " " << source << " shown as "
                                      << shown);
      EXPECT_LE(std::abs(static_cast<int>((shown >> 16) & 0xFF) - static_cast<int>((source >> 16) & 0xFF)),
                step(c.RedBits));
      EXPECT_LE(std::abs(static_cast<int>((shown >> 8) & 0xFF) - static_cast<int>((source >> 8) & 0xFF)),
                step(c.GreenBits));
      EXPECT_LE(std::abs(static_cast<int>(shown & 0xFF) - static_cast<int>(source & 0xFF)), step(c.BlueBits));
    }
    // Nothing past the rectangle's pixels in the row.
    for (int i = 2 * bytes; i < stride; ++i) EXPECT_EQ(image[(y - rect.Top) * stride + i], 0xAB);
  }
  // The extremes are the visual's own: black, white and the pure channels.
  EXPECT_EQ(converter.Pixel(0, 0, 0), 0u);
  EXPECT_EQ(converter.Pixel(255, 255, 255), c.Layout.RedMask | c.Layout.GreenMask | c.Layout.BlueMask);
  EXPECT_EQ(converter.Pixel(255, 0, 0), c.Layout.RedMask);
  EXPECT_EQ(converter.Pixel(0, 0, 255), c.Layout.BlueMask);
}

INSTANTIATE_TEST_SUITE_P(Layouts, X11PixelsTest, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<TLayoutCase>& info) { return info.param.Name; });

TEST(X11PixelsLayoutTest, TheFramesOwnLayoutIsKnownAndImpossibleOnesAreRefused) {
  EXPECT_TRUE(TPixelConverter::IsFrameLayout({0xFF0000, 0xFF00, 0xFF, 32, std::endian::native == std::endian::big}));
  const TPixelLayout refused[] = {
      {0, 0x07E0, 0x001F, 16, false},       // a channel of no bits
      {0xF0F0, 0x0F00, 0x000F, 16, false},  // a mask in two runs
      {0xF800, 0x07E0, 0x001F, 8, false},   // pixels of 8 bits
  };
  for (const TPixelLayout& layout : refused) EXPECT_THROW(TPixelConverter{layout}, std::runtime_error);
}

}  // namespace
