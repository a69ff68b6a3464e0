// Keys are drawn again and again at the same few sizes: the coverage of each rounded face is
// rasterised once, at whole device pixels, and filled through from then on. Both cover exactly
// the same pixels, as they are rasterised at the same whole-pixel offsets.
#pragma once

#include <compare>
#include <map>

typedef struct _cairo_surface cairo_surface_t;

namespace Vcl {

struct TShapeKey {
  int Width, Height;  // device pixels
  long Rx, Ry;        // corner radii in 1/64 device pixel
  auto operator<=>(const TShapeKey&) const = default;
};

// The coverage masks (A8 surfaces) of the rounded rectangles drawn so far, by size and radii.
class TShapeMaskCache {
 public:
  // The process's one cache.
  static TShapeMaskCache& Instance();

  TShapeMaskCache() = default;
  ~TShapeMaskCache();
  TShapeMaskCache(const TShapeMaskCache&) = delete;
  TShapeMaskCache& operator=(const TShapeMaskCache&) = delete;

  // Null when the key has no mask yet.
  cairo_surface_t* Find(const TShapeKey& key) const;
  // Takes the surface over.
  void Add(const TShapeKey& key, cairo_surface_t* surface);

 private:
  void Clear();

  std::map<TShapeKey, cairo_surface_t*> FShapes;
};

}  // namespace Vcl
