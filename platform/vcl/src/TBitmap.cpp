#include "vcl/TBitmap.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "vcl/BmpCodec.h"
#include "vcl/Resources.h"

namespace Vcl {

namespace {

// How far off the straight blend from background to ink a pixel may lie and still count as an
// antialiased edge of line art (per channel, out of 255).
constexpr double kLineArtTolerance = 24;

struct TRgb {
  double R, G, B;
};

TRgb Channels(std::uint32_t argb) {
  return {static_cast<double>((argb >> 16) & 0xFF), static_cast<double>((argb >> 8) & 0xFF),
          static_cast<double>(argb & 0xFF)};
}

// A picture with transparency of its own needs no background taken out.
bool HasTransparency(const TBitmap& bitmap) {
  for (int j = 0; j < bitmap.Height(); ++j)
    for (int i = 0; i < bitmap.Width(); ++i)
      if ((bitmap.Pixel(i, j) >> 24) != 0xFF) return true;
  return false;
}

// What an opaque picture is made of: its background (the bottom-left pixel's colour), its ink
// (the colour farthest from the background) and whether every pixel lies on the blend between
// the two, as the antialiased strokes of line art do.
class TGlyphColours {
 public:
  explicit TGlyphColours(const TBitmap& bitmap)
      : FBackground(bitmap.Pixel(0, bitmap.Height() - 1) & 0xFFFFFF), FBg(Channels(FBackground)), FInk(FBg) {
    for (int j = 0; j < bitmap.Height(); ++j)
      for (int i = 0; i < bitmap.Width(); ++i) {
        const TRgb p = Channels(bitmap.Pixel(i, j));
        const double d = (p.R - FBg.R) * (p.R - FBg.R) + (p.G - FBg.G) * (p.G - FBg.G) + (p.B - FBg.B) * (p.B - FBg.B);
        if (d > FReach) FReach = d, FInk = p;
      }
    FLineArt = FReach > 0;
    for (int j = 0; j < bitmap.Height() && FLineArt; ++j)
      for (int i = 0; i < bitmap.Width() && FLineArt; ++i) FLineArt = OnTheBlend(Channels(bitmap.Pixel(i, j)));
  }

  bool LineArt() const { return FLineArt; }

  // The pixel as drawn: line art becomes the ink at the pixel's coverage, premultiplied;
  // anything else keeps its colour with the background keyed out.
  std::uint32_t Drawn(std::uint32_t p) const {
    if (!FLineArt) return (p & 0xFFFFFF) == FBackground ? 0 : p;
    const double a = std::clamp(Coverage(Channels(p)), 0.0, 1.0);
    const auto premultiplied = [a](double channel) { return static_cast<std::uint32_t>(std::lround(channel * a)); };
    return static_cast<std::uint32_t>(std::lround(a * 255)) << 24 | premultiplied(FInk.R) << 16 |
           premultiplied(FInk.G) << 8 | premultiplied(FInk.B);
  }

 private:
  // How far along the way from background to ink the pixel lies.
  double Coverage(const TRgb& p) const {
    return ((p.R - FBg.R) * (FInk.R - FBg.R) + (p.G - FBg.G) * (FInk.G - FBg.G) + (p.B - FBg.B) * (FInk.B - FBg.B)) /
           FReach;
  }

  bool OnTheBlend(const TRgb& p) const {
    const double t = Coverage(p);
    return std::abs(FBg.R + t * (FInk.R - FBg.R) - p.R) <= kLineArtTolerance &&
           std::abs(FBg.G + t * (FInk.G - FBg.G) - p.G) <= kLineArtTolerance &&
           std::abs(FBg.B + t * (FInk.B - FBg.B) - p.B) <= kLineArtTolerance;
  }

  std::uint32_t FBackground;
  TRgb FBg;
  TRgb FInk;
  double FReach = 0;
  bool FLineArt = false;
};

// An opaque picture as a glyph: line art with soft edges over transparency, or the picture
// with its background keyed out.
cairo_surface_t* MakeGlyphSurface(const TBitmap& bitmap) {
  const int w = bitmap.Width(), h = bitmap.Height();
  const TGlyphColours colours(bitmap);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    throw EOutOfResources("cannot make a " + std::to_string(w) + " x " + std::to_string(h) + " glyph image");
  }
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  // A glyph is mostly runs of one colour (its background above all): each run's pixel is worked
  // out once.
  std::uint32_t in = bitmap.Pixel(0, 0);
  std::uint32_t out = colours.Drawn(in);
  for (int j = 0; j < h; ++j) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(j) * stride);
    for (int i = 0; i < w; ++i) {
      const std::uint32_t p = bitmap.Pixel(i, j);
      if (p != in) in = p, out = colours.Drawn(p);
      row[i] = out;
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

}  // namespace

const TClassInfo& TBitmap::StaticClass() {
  static const TClassInfo info{"TBitmap", &TGraphicsObject::StaticClass(), nullptr, {}};
  return info;
}

TBitmap::~TBitmap() {
  if (FSurface) cairo_surface_destroy(FSurface);
  if (FGlyphSurface) cairo_surface_destroy(FGlyphSurface);
}

void TBitmap::SetPixels(int width, int height, std::vector<std::uint32_t> pixels) {
  if (FSurface) {
    cairo_surface_destroy(FSurface);
    FSurface = nullptr;
  }
  if (FGlyphSurface) {
    cairo_surface_destroy(FGlyphSurface);
    FGlyphSurface = nullptr;
  }
  FWidth = width;
  FHeight = height;
  FPixels = std::move(pixels);
  Changed();
}

void TBitmap::LoadFromBmp(std::span<const std::uint8_t> bytes, std::string_view what) {
  TDecodedBitmap decoded = DecodeBmp(bytes, what);
  SetPixels(decoded.Width, decoded.Height, std::move(decoded.Pixels));
}

void TBitmap::LoadFromResourceName(std::string_view name) {
  const auto found = FindResource(name, "BITMAP");
  if (!found) throw EResNotFound("bitmap resource '" + std::string(name) + "' not found");
  LoadFromBmp(found->Bytes, name);
}

cairo_surface_t* TBitmap::Surface() const {
  if (FSurface == nullptr && !Empty())
    FSurface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(FPixels.data())),
        CAIRO_FORMAT_ARGB32, FWidth, FHeight, FWidth * 4);
  return FSurface;
}

cairo_surface_t* TBitmap::GlyphSurface() const {
  if (FGlyphSurface == nullptr && !Empty())
    FGlyphSurface = HasTransparency(*this) ? cairo_surface_reference(Surface()) : MakeGlyphSurface(*this);
  return FGlyphSurface;
}

}  // namespace Vcl
