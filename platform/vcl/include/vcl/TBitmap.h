// A picture: pixels loaded from a BMP resource, and the cairo surfaces it is drawn through.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "vcl/GraphicsObjects.h"

typedef struct _cairo_surface cairo_surface_t;

namespace Vcl {

// A picture held as opaque-or-premultiplied ARGB32 pixels, loaded from a BMP resource.
class TBitmap : public TGraphicsObject {
  VCL_CLASS(TBitmap)

 public:
  ~TBitmap() override;
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Empty() const { return FWidth == 0 || FHeight == 0; }
  std::uint32_t Pixel(int x, int y) const { return FPixels[static_cast<std::size_t>(y) * FWidth + x]; }

  // Reads a bitmap resource of any loaded module; EResNotFound when there is none.
  void LoadFromResourceName(std::string_view name);
  void LoadFromBmp(std::span<const std::uint8_t> bytes, std::string_view what);
  void SetPixels(int width, int height, std::vector<std::uint32_t> pixels);

  // A cairo surface over the pixels, made on first use.
  cairo_surface_t* Surface() const;
  // The picture as TCanvas::DrawGlyph shows it (see there), made on first use and kept until
  // the pixels change: a glyph is drawn at every repaint of its key.
  cairo_surface_t* GlyphSurface() const;

 private:
  int FWidth = 0;
  int FHeight = 0;
  std::vector<std::uint32_t> FPixels;
  mutable cairo_surface_t* FSurface = nullptr;
  mutable cairo_surface_t* FGlyphSurface = nullptr;
};

}  // namespace Vcl
