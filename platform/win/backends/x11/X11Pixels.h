// Frames in the pixels of a true-colour visual other than the frames' own 32-bit 0x00RRGGBB
// words (RGB565 and other 15- to 32-bit layouts): each channel rounded to the nearest of the
// visual's levels, pixels written in the image's byte order. Pure: no X connection, so the
// rules are tested as tables.
#pragma once

#include <array>
#include <cstdint>

#include "win/Backend.h"

namespace Win {

// A true-colour pixel layout as an XImage describes it.
struct TPixelLayout {
  unsigned long RedMask = 0;
  unsigned long GreenMask = 0;
  unsigned long BlueMask = 0;
  int BitsPerPixel = 32;              // 16, 24 or 32
  bool MostSignificantFirst = false;  // the image's byte order (MSBFirst)
};

class TPixelConverter {
 public:
  // Throws std::runtime_error for a layout it cannot write (a mask of no bits, a pixel size
  // other than 16, 24 or 32 bits).
  explicit TPixelConverter(const TPixelLayout& layout);

  // The frames' own layout, which needs no conversion.
  static bool IsFrameLayout(const TPixelLayout& layout);

  // The pixel value of an 8-bit-per-channel colour.
  std::uint32_t Pixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const {
    return FRed[red] | FGreen[green] | FBlue[blue];
  }
  // The colour a pixel value shows, each channel widened back to 8 bits (for tests).
  std::uint32_t Rgb(std::uint32_t pixel) const;

  // Converts `rect` of the frame (within it) into the image memory at `target`, rows `stride`
  // bytes apart, whose origin is the frame's (targetX, targetY): the rectangle lands at
  // (rect.Left - targetX, rect.Top - targetY).
  void Convert(const TImageView& frame, const TRect& rect, std::uint8_t* target, int stride,
               int targetX = 0, int targetY = 0) const;
  int BytesPerPixel() const { return FLayout.BitsPerPixel / 8; }

 private:
  TPixelLayout FLayout;
  std::array<std::uint32_t, 256> FRed{}, FGreen{}, FBlue{};
};

}  // namespace Win
