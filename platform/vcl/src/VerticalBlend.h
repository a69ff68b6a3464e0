// The fast path of a vertical gradient: an opaque top-to-bottom blend is the same colour along
// each device row, so one column of it is rendered and copied across.
#pragma once

typedef struct _cairo cairo_t;
typedef struct _cairo_pattern cairo_pattern_t;
typedef struct _cairo_surface cairo_surface_t;

namespace Vcl {

// One column of an opaque vertical blend, rendered by cairo itself over the rows of a rectangle
// [x0, x1) x [y0, y1) (user space) of an image, so that every colour is the one a fill of that
// rectangle gives. Cairo places a blend in pixman's fixed point relative to the middle of what it
// composites, so a column rendered over other rows can differ by one level: a column is only
// good for the rectangle it was made for.
//
// Empty when the case does not apply: a target that is not an image cairo writes to directly, a
// canvas that is not only scaled and translated, a rectangle off whole device pixels, or cairo
// unable to make the column. The caller then fills as usual.
class TBlendColumn {
 public:
  TBlendColumn(cairo_t* cr, cairo_pattern_t* blend, double x0, double y0, double x1, double y1);
  ~TBlendColumn();
  TBlendColumn(const TBlendColumn&) = delete;
  TBlendColumn& operator=(const TBlendColumn&) = delete;

  bool Empty() const { return FColumn == nullptr; }
  // Sets each row of [x0, x1) x [y0, y1) (user space, whole device pixels, within the rectangle)
  // to its colour, straight into the image: whatever the clip.
  void FillRows(double x0, double y0, double x1, double y1) const;
  // Makes the column the context's source, each of its colours along its device row.
  void SetAsSource() const;

 private:
  cairo_t* FCr;
  cairo_surface_t* FColumn = nullptr;
  int FLeft = 0, FTop = 0, FRight = 0, FBottom = 0;  // the rectangle's device pixels, in the target
};

}  // namespace Vcl
