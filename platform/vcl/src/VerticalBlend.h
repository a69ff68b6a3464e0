// The fast path of a vertical gradient: an opaque top-to-bottom blend is the same colour along
// each device row, so one column of it is rendered and copied across.
#pragma once

typedef struct _cairo cairo_t;
typedef struct _cairo_pattern cairo_pattern_t;

namespace Vcl {

// Fills the whole of the clip [x0, x1) x [y0, y1) (user space) with the blend. When the clip
// falls on whole device pixels of an image surface, one column of the blend is rendered by
// cairo itself (so every colour is the one the full fill would give) and each row of the clip
// is set to its colour. False when the case does not apply; the caller then fills as usual.
bool FillRowsOfVerticalBlend(cairo_t* cr, cairo_pattern_t* blend, double x0, double y0, double x1, double y1);

}  // namespace Vcl
