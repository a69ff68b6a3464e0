/*
 * Brings image views, headless frames, PNG files and cairo drawings into one form, tightly packed
 * opaque 32-bit pixels, so that they can be compared pixel by pixel. Pixels are copied out of the
 * source, so a picture stays valid after its surface is gone. The reference check compares sizes
 * before pixels and leaves an error picture when it fails; a pass or a rewrite removes an old one.
 * Unreadable files throw, while mismatches are recorded as test failures and control returns to
 * the caller.
 */
#include "Pictures.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace LookTest {

namespace {

// Both limits still pass: a channel of 200 matches 208 but not 209, and 12 differing pixels are
// accepted where 13 fail.
constexpr int kChannelTolerance = 8;
constexpr int kAllowedPixels = 12;

// Channels are not masked, so each must be 0 to 255 or it would spill into its neighbour; RGB(255,
// 128, 0) becomes 0xFFFF8000.
std::uint32_t Pack(const TRgb& c) {
  return 0xFF000000u | static_cast<std::uint32_t>(c.R) << 16 | static_cast<std::uint32_t>(c.G) << 8 |
         static_cast<std::uint32_t>(c.B);
}

std::string ReferencePath(const std::string& name, const std::string& suffix) {
  return std::string(EDITA_SOURCE_DIR) + "/tests/look/reference/" + name + suffix + ".png";
}

}  // namespace

std::string Describe(const TRgb& c) {
  std::ostringstream out;
  out << "RGB(" << c.R << ", " << c.G << ", " << c.B << ")";
  return out.str();
}

bool Near(const TRgb& a, const TRgb& b, int tolerance) { return Distance(a, b) <= tolerance; }

int Distance(const TRgb& a, const TRgb& b) {
  return std::max({std::abs(a.R - b.R), std::abs(a.G - b.G), std::abs(a.B - b.B)});
}

TPicture::TPicture(int width, int height, TRgb fill)
    : FWidth(width), FHeight(height), FPixels(static_cast<std::size_t>(width) * height, Pack(fill)) {}

TPicture TPicture::Of(const Win::TImageView& image) {
  TPicture p(image.Width, image.Height);
  for (int y = 0; y < image.Height; ++y) {
    // Rows are found by Stride, which may include padding, while FPixels has none. The top byte is
    // forced to 0xFF because CAIRO_FORMAT_RGB24 leaves it undefined.
    const auto* row = reinterpret_cast<const std::uint32_t*>(image.Data + static_cast<std::ptrdiff_t>(y) * image.Stride);
    for (int x = 0; x < image.Width; ++x) p.FPixels[static_cast<std::size_t>(y) * image.Width + x] = row[x] | 0xFF000000u;
  }
  return p;
}

TPicture TPicture::Of(const Win::THeadlessBackend::TFrame& frame) {
  return Of(Win::TImageView{frame.Pixels.data(), frame.Width, frame.Height, frame.Width * 4});
}

TPicture TPicture::ReadPng(const std::string& path) {
  // Checked first because cairo reports a missing file as an error surface too, and the caller has
  // to tell it from a damaged one.
  if (!std::filesystem::exists(path)) return {};
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    throw std::runtime_error("cannot read '" + path + "' as a PNG picture");
  }
  const cairo_format_t format = cairo_image_surface_get_format(s);
  // Of reads four bytes a pixel, so a wider or narrower layout would be misread.
  if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32) {
    cairo_surface_destroy(s);
    throw std::runtime_error("'" + path + "' is not an RGB picture");
  }
  TPicture p = Of(Win::TImageView{cairo_image_surface_get_data(s), cairo_image_surface_get_width(s),
                                  cairo_image_surface_get_height(s), cairo_image_surface_get_stride(s)});
  cairo_surface_destroy(s);
  return p;
}

void TPicture::WritePng(const std::string& path) const {
  Win::WritePngFile(path, {reinterpret_cast<const std::uint8_t*>(FPixels.data()), FWidth, FHeight, FWidth * 4});
}

TRgb TPicture::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
    throw std::out_of_range("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is outside the " +
                            std::to_string(FWidth) + " x " + std::to_string(FHeight) + " picture");
  const std::uint32_t p = FPixels[static_cast<std::size_t>(y) * FWidth + x];
  return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
}

// Sizes are rounded up so that a fractional last pixel is kept: a width of 33 at scale 1.5 is
// 49.5, giving 50 device pixels.
TDrawing::TDrawing(int width, int height, double scale)
    : FSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(width * scale)),
                                          static_cast<int>(std::ceil(height * scale)))),
      FCr(cairo_create(FSurface)) {
  // A new ARGB32 surface is transparent black, which Picture would turn into opaque black, so
  // white is painted first.
  cairo_set_source_rgb(FCr, 1, 1, 1);
  cairo_paint(FCr);
  cairo_scale(FCr, scale, scale);
  FCanvas = std::make_unique<Vcl::TCanvas>(FCr);
}

TDrawing::~TDrawing() {
  FCanvas.reset();
  cairo_destroy(FCr);
  cairo_surface_destroy(FSurface);
}

TPicture TDrawing::Picture() const {
  // cairo requires a flush before the surface's memory is read directly.
  cairo_surface_flush(FSurface);
  return TPicture::Of(Win::TImageView{cairo_image_surface_get_data(FSurface), cairo_image_surface_get_width(FSurface),
                                      cairo_image_surface_get_height(FSurface), cairo_image_surface_get_stride(FSurface)});
}

// The area is clipped to the picture, so a caller may pass a larger one to mean all of it.
TInk InkOf(const TPicture& picture, const Win::TRect& area, const std::function<bool(const TRgb&)>& isInk) {
  TInk ink;
  for (int y = std::max(0, area.Top); y < std::min(area.Bottom, picture.Height()); ++y)
    for (int x = std::max(0, area.Left); x < std::min(area.Right, picture.Width()); ++x) {
      if (!isInk(picture.At(x, y))) continue;
      // Boxes are half open: ink at (3, 4) and (7, 5) gives {3, 4, 8, 6}. The first pixel sets the
      // box alone, so the default box never enters the union.
      ink.Box = ink.Count++ == 0 ? Win::TRect{x, y, x + 1, y + 1} : Win::Union(ink.Box, {x, y, x + 1, y + 1});
    }
  return ink;
}

void ExpectMatchesReference(const std::string& name, const TPicture& actual) {
  const std::string path = ReferencePath(name, ""), errorPath = ReferencePath(name, "_err");
  const char* update = std::getenv("EDITA_UPDATE_REFERENCES");
  if (update && std::string(update) == "1") {
    actual.WritePng(path);
    std::filesystem::remove(errorPath);
    std::cout << "rewrote " << path << "; look at it before checking it in\n";
    return;
  }
  const TPicture expected = TPicture::ReadPng(path);
  if (expected.Empty()) {
    actual.WritePng(errorPath);
    ADD_FAILURE() << "no reference picture " << path << "; the frame is in " << errorPath
                  << " (EDITA_UPDATE_REFERENCES=1 writes the reference)";
    return;
  }
  // At throws outside its picture, so the sizes must agree before the loops index both with the
  // same coordinates.
  if (expected.Width() != actual.Width() || expected.Height() != actual.Height()) {
    actual.WritePng(errorPath);
    ADD_FAILURE() << name << ": the frame is " << actual.Width() << " x " << actual.Height() << ", the reference "
                  << expected.Width() << " x " << expected.Height() << "; the frame is in " << errorPath;
    return;
  }
  int differing = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < actual.Height(); ++y)
    for (int x = 0; x < actual.Width(); ++x)
      if (!Near(expected.At(x, y), actual.At(x, y), kChannelTolerance)) {
        if (differing++ == 0) firstX = x, firstY = y;
      }
  if (differing > kAllowedPixels) {
    actual.WritePng(errorPath);
    ADD_FAILURE() << name << ": " << differing << " pixels differ by more than " << kChannelTolerance
                  << " in a channel; the first at (" << firstX << ", " << firstY << "): reference "
                  << Describe(expected.At(firstX, firstY)) << ", frame " << Describe(actual.At(firstX, firstY))
                  << "; the frame is in " << errorPath;
    return;
  }
  std::filesystem::remove(errorPath);
}

}  // namespace LookTest
