#include "vcl/BmpCodec.h"

#include <stdexcept>
#include <string>

namespace Vcl {
namespace {

constexpr std::uint64_t kFileHeaderSize = 14;
constexpr std::uint64_t kInfoHeaderSize = 40;
constexpr std::int64_t kMaxDimension = 4096;
constexpr std::uint32_t kBiRgb = 0;

// Callers check the range first; these only assemble little-endian values.
std::uint16_t U16At(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t U32At(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(U16At(bytes, at)) | static_cast<std::uint32_t>(U16At(bytes, at + 2)) << 16;
}

std::int32_t S32At(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::int32_t>(U32At(bytes, at));
}

[[noreturn]] void Fail(std::string_view what, const std::string& problem) {
  std::string message(what);
  message += ": ";
  message += problem;
  throw std::runtime_error(message);
}

// Shows the signature as written when printable, so a PNG or text file is easy to recognise.
std::string Printable(std::uint8_t byte) {
  if (byte >= 0x20 && byte < 0x7F) return std::string(1, static_cast<char>(byte));
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("\\x") + kHex[byte >> 4] + kHex[byte & 0xF];
}

void RequireBytes(std::span<const std::uint8_t> bytes, std::uint64_t needed, std::string_view what) {
  if (bytes.size() < needed)
    Fail(what, "truncated file (" + std::to_string(bytes.size()) + " bytes, the headers need " +
                   std::to_string(needed) + ")");
}

// Exact round(value * alpha / 255), as cairo itself premultiplies.
std::uint32_t Premultiply(std::uint32_t value, std::uint32_t alpha) {
  const std::uint32_t t = value * alpha + 0x80;
  return (t + (t >> 8)) >> 8;
}

// The fields of the file and info headers that the decoder uses.
struct TBmpHeader {
  std::uint32_t DataOffset;
  std::uint64_t HeadersSize;  // file header and info header together
  std::int64_t Width;
  std::int64_t RawHeight;  // negative for rows stored top-down
  std::uint16_t BitCount;
};

// Where the pixel rows lie once the headers are known to describe them within the file.
struct TPixelRows {
  std::span<const std::uint8_t> Data;
  std::int64_t Width;
  std::int64_t Height;
  bool TopDown;
  std::uint64_t PixelBytes;
  std::uint64_t RowBytes;

  // Row y counted from the top of the image.
  std::span<const std::uint8_t> Row(std::int64_t y) const {
    const std::uint64_t stored = TopDown ? y : Height - 1 - y;
    return Data.subspan(stored * RowBytes, RowBytes);
  }
};

TBmpHeader ReadHeader(std::span<const std::uint8_t> bytes, std::string_view what) {
  RequireBytes(bytes, 2, what);
  if (bytes[0] != 'B' || bytes[1] != 'M')
    Fail(what, "bad signature '" + Printable(bytes[0]) + Printable(bytes[1]) + "' (expected 'BM')");

  RequireBytes(bytes, kFileHeaderSize + 4, what);
  const std::uint32_t infoSize = U32At(bytes, 14);
  // Smaller headers are the OS/2 layout with 16-bit dimensions; larger ones (V4, V5) extend the
  // 40-byte header without changing its fields.
  if (infoSize < kInfoHeaderSize) Fail(what, "unsupported header size " + std::to_string(infoSize));
  const std::uint64_t headersSize = kFileHeaderSize + infoSize;
  RequireBytes(bytes, headersSize, what);

  const std::uint16_t planes = U16At(bytes, 26);
  const std::uint16_t bitCount = U16At(bytes, 28);
  const std::uint32_t compression = U32At(bytes, 30);
  if (planes != 1) Fail(what, "unsupported plane count " + std::to_string(planes));
  if (bitCount != 24 && bitCount != 32)
    Fail(what, "unsupported bit count " + std::to_string(bitCount) + " (only 24 and 32 are supported)");
  if (compression != kBiRgb)
    Fail(what, "unsupported compression " + std::to_string(compression) + " (only BI_RGB is supported)");
  return {U32At(bytes, 10), headersSize, S32At(bytes, 18), S32At(bytes, 22), bitCount};
}

TPixelRows LocateRows(const TBmpHeader& header, std::span<const std::uint8_t> bytes, std::string_view what) {
  const bool topDown = header.RawHeight < 0;
  const std::int64_t width = header.Width;
  const std::int64_t height = topDown ? -header.RawHeight : header.RawHeight;
  if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension)
    Fail(what, "size " + std::to_string(width) + " x " + std::to_string(header.RawHeight) +
                   " out of range (limit 4096 x 4096)");

  // Dimensions are at most 4096, so none of this can overflow 64 bits.
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * header.BitCount + 31) / 32 * 4;
  const std::uint64_t dataSize = rowBytes * static_cast<std::uint64_t>(height);
  const std::uint32_t dataOffset = header.DataOffset;
  if (dataOffset < header.HeadersSize)
    Fail(what, "pixel data offset " + std::to_string(dataOffset) + " lies inside the headers (" +
                   std::to_string(header.HeadersSize) + " bytes)");
  if (dataOffset > bytes.size() || bytes.size() - dataOffset < dataSize)
    Fail(what, "pixel data past the end (offset " + std::to_string(dataOffset) + " + " +
                   std::to_string(dataSize) + " bytes, file size " + std::to_string(bytes.size()) + ")");
  return {bytes.subspan(dataOffset, dataSize), width, height, topDown, header.BitCount / 8u, rowBytes};
}

// Writers of 32-bit BI_RGB commonly leave the fourth byte 0; honouring it would make the whole
// image invisible.
bool HasAlpha(const TPixelRows& rows) {
  if (rows.PixelBytes != 4) return false;
  for (std::size_t i = 3; i < rows.Data.size(); i += 4)
    if (rows.Data[i] != 0) return true;
  return false;
}

// Stored blue, green, red (and alpha) to cairo's premultiplied 0xAARRGGBB.
std::uint32_t ToArgb(std::span<const std::uint8_t> pixel, bool hasAlpha) {
  std::uint32_t blue = pixel[0];
  std::uint32_t green = pixel[1];
  std::uint32_t red = pixel[2];
  std::uint32_t alpha = 0xFF;
  if (hasAlpha) {
    alpha = pixel[3];
    blue = Premultiply(blue, alpha);
    green = Premultiply(green, alpha);
    red = Premultiply(red, alpha);
  }
  return alpha << 24 | red << 16 | green << 8 | blue;
}

TDecodedBitmap DecodeRows(const TPixelRows& rows) {
  const bool hasAlpha = HasAlpha(rows);
  TDecodedBitmap bitmap;
  bitmap.Width = static_cast<int>(rows.Width);
  bitmap.Height = static_cast<int>(rows.Height);
  bitmap.Pixels.resize(static_cast<std::size_t>(rows.Width * rows.Height));
  std::uint32_t* out = bitmap.Pixels.data();
  for (std::int64_t y = 0; y < rows.Height; ++y) {
    const std::span<const std::uint8_t> row = rows.Row(y);
    for (std::int64_t x = 0; x < rows.Width; ++x)
      *out++ = ToArgb(row.subspan(x * rows.PixelBytes, rows.PixelBytes), hasAlpha);
  }
  return bitmap;
}

}  // namespace

TDecodedBitmap DecodeBmp(std::span<const std::uint8_t> bytes, std::string_view what) {
  return DecodeRows(LocateRows(ReadHeader(bytes, what), bytes, what));
}

}  // namespace Vcl
