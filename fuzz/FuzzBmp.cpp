// The glyph decoder on any bytes: it returns a bitmap whose pixels match its size, or raises
// std::runtime_error; it never reads outside the input, whatever the headers claim.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "vcl/BmpCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const Vcl::TDecodedBitmap b = Vcl::DecodeBmp({data, size}, "fuzz");
    if (b.Width <= 0 || b.Height <= 0 || b.Width > 4096 || b.Height > 4096) __builtin_trap();
    if (b.Pixels.size() != static_cast<std::size_t>(b.Width) * static_cast<std::size_t>(b.Height)) __builtin_trap();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
