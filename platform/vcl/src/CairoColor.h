// Colours as cairo takes them: the one conversion from the runtime's 0x00BBGGRR colours to
// cairo's red, green and blue between 0 and 1.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "vcl/GraphicsObjects.h"

namespace Vcl {

struct TCairoRgb {
  double R, G, B;
};

inline TCairoRgb CairoRgb(TColor color) {
  const std::uint32_t rgb = ColorToRGB(color);
  return {(rgb & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, ((rgb >> 16) & 0xFF) / 255.0};
}

inline void SetSourceColor(cairo_t* cr, TColor color) {
  const TCairoRgb c = CairoRgb(color);
  cairo_set_source_rgb(cr, c.R, c.G, c.B);
}

}  // namespace Vcl
