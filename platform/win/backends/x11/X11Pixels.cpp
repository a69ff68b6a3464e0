/*
 * Turns frame words, with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, into pixels
 * of a visual with other masks, size or byte order. The constructor rejects layouts it cannot
 * serve and fills a table per channel, so the per-pixel loops in Convert check nothing. Rgb goes
 * the other way, working from the masks.
 */
#include "backends/x11/X11Pixels.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>

namespace Win {
namespace {

struct TChannel {
  int Shift = 0;
  int Bits = 0;
};

// Mask 0xF800 gives shift 11 and 5 bits; 0xF0F has 8 bits set but a run of only 4, so it throws.
// The limit of 16 bits keeps the products in FillTable and Widen within 32 bits.
TChannel ChannelOf(unsigned long mask) {
  if (mask == 0) throw std::runtime_error("a true-colour visual with a channel of no bits");
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  if (bits > 16 || std::countr_one(mask >> shift) != bits)
    throw std::runtime_error("a true-colour visual whose channel mask is not one run of bits");
  return {shift, bits};
}

// 8-bit values to the channel's nearest level, in place.
void FillTable(std::array<std::uint32_t, 256>& table, unsigned long mask) {
  const TChannel c = ChannelOf(mask);
  const std::uint32_t top = (1u << c.Bits) - 1;
  // Adding 127 rounds to nearest: for 5 bits, 128 becomes (128 * 31 + 127) / 255 = 16.
  for (std::uint32_t v = 0; v < 256; ++v) table[v] = ((v * top + 127) / 255) << c.Shift;
}

std::uint32_t Widen(std::uint32_t pixel, unsigned long mask) {
  const TChannel c = ChannelOf(mask);
  const std::uint32_t top = (1u << c.Bits) - 1;
  const std::uint32_t level = (pixel >> c.Shift) & top;
  // Rounded likewise, so 0 and the top level give exactly 0 and 255; level 16 of 31 gives 132, not
  // the 128 it may have come from.
  return (level * 255 + top / 2) / top;
}

}  // namespace

TPixelConverter::TPixelConverter(const TPixelLayout& layout) : FLayout(layout) {
  if (layout.BitsPerPixel != 16 && layout.BitsPerPixel != 24 && layout.BitsPerPixel != 32)
    throw std::runtime_error("a true-colour visual of " + std::to_string(layout.BitsPerPixel) +
                             " bits per pixel, which frames are not converted to");
  FillTable(FRed, layout.RedMask);
  FillTable(FGreen, layout.GreenMask);
  FillTable(FBlue, layout.BlueMask);
}

bool TPixelConverter::IsFrameLayout(const TPixelLayout& layout) {
  return layout.BitsPerPixel == 32 &&
         layout.MostSignificantFirst == (std::endian::native == std::endian::big) &&
         layout.RedMask == 0xFF0000 && layout.GreenMask == 0xFF00 && layout.BlueMask == 0xFF;
}

std::uint32_t TPixelConverter::Rgb(std::uint32_t pixel) const {
  return Widen(pixel, FLayout.RedMask) << 16 | Widen(pixel, FLayout.GreenMask) << 8 |
         Widen(pixel, FLayout.BlueMask);
}

// The rectangle must already lie within the frame, as nothing is clipped here. targetX and targetY
// are the frame position held by the target's first byte: Upload passes the rectangle's corner
// when its buffer holds that rectangle alone.
void TPixelConverter::Convert(const TImageView& frame, const TRect& rect, std::uint8_t* target,
                              int stride, int targetX, int targetY) const {
  const int bytes = BytesPerPixel();
  const bool msb = FLayout.MostSignificantFirst;
  const bool nativeOrder = msb == (std::endian::native == std::endian::big);
  for (int y = rect.Top; y < rect.Bottom; ++y) {
    const auto* source = reinterpret_cast<const std::uint32_t*>(
                             frame.Data + static_cast<std::size_t>(y) * frame.Stride) +
                         rect.Left;
    std::uint8_t* out = target + static_cast<std::ptrdiff_t>(y - targetY) * stride +
                        static_cast<std::ptrdiff_t>(rect.Left - targetX) * bytes;
    if (nativeOrder && bytes == 2) {
      // RGB565 and its kin in the machine's own order, the common case: whole words.
      for (int x = rect.Left; x < rect.Right; ++x, ++source, out += 2) {
        const std::uint32_t word = *source;
        const auto pixel = static_cast<std::uint16_t>(Pixel(static_cast<std::uint8_t>(word >> 16),
                                                            static_cast<std::uint8_t>(word >> 8),
                                                            static_cast<std::uint8_t>(word)));
        // Copied as bytes because the target need not be aligned for a 16-bit store.
        std::memcpy(out, &pixel, 2);
      }
      continue;
    }
    for (int x = rect.Left; x < rect.Right; ++x, ++source, out += bytes) {
      const std::uint32_t word = *source;
      const std::uint32_t pixel =
          Pixel(static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 8),
                static_cast<std::uint8_t>(word));
      for (int i = 0; i < bytes; ++i) {
        // For 3 bytes the shifts run 16, 8, 0 with the most significant first, else 0, 8, 16,
        // whatever the machine's own order.
        const int shift = msb ? (bytes - 1 - i) * 8 : i * 8;
        out[i] = static_cast<std::uint8_t>(pixel >> shift);
      }
    }
  }
}

}  // namespace Win
