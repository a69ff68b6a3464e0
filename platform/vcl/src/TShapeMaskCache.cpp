#include "TShapeMaskCache.h"

#include <cairo.h>

namespace Vcl {

// Never destroyed: a key may be painted by whatever runs while the process ends.
TShapeMaskCache& TShapeMaskCache::Instance() {
  static TShapeMaskCache& cache = *new TShapeMaskCache;
  return cache;
}

TShapeMaskCache::~TShapeMaskCache() { Clear(); }

cairo_surface_t* TShapeMaskCache::Find(const TShapeKey& key) const {
  const auto it = FShapes.find(key);
  return it == FShapes.end() ? nullptr : it->second;
}

void TShapeMaskCache::Add(const TShapeKey& key, cairo_surface_t* surface) {
  // A bound, not an eviction policy: the window uses a handful of key sizes.
  if (FShapes.size() >= 64) Clear();
  FShapes.emplace(key, surface);
}

void TShapeMaskCache::Clear() {
  for (auto& [key, surface] : FShapes) cairo_surface_destroy(surface);
  FShapes.clear();
}

}  // namespace Vcl
