// Decodes the uncompressed 24- and 32-bit BMP files the dialogs use for glyphs into pixels cairo
// can paint directly.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace Vcl {

struct TDecodedBitmap {
  int Width = 0;
  int Height = 0;
  // Top-down rows of 0xAARRGGBB with colour premultiplied by alpha (cairo's ARGB32).
  std::vector<std::uint32_t> Pixels;
};

// Accepts 32-bit and 24-bit BI_RGB, bottom-up or top-down (negative height). A 32-bit image whose
// alpha byte is 0 in every pixel is taken as opaque, since most writers leave that byte unused.
// Throws std::runtime_error whose message starts with `what` (the resource's name) and says
// what is wrong with the data. Never reads outside `bytes`, whatever they hold.
TDecodedBitmap DecodeBmp(std::span<const std::uint8_t> bytes, std::string_view what);

}  // namespace Vcl
