// The rectangle operations of win/WinTypes.h.
#include "win/WinTypes.h"

#include <algorithm>

namespace Win {

TRect Intersect(const TRect& a, const TRect& b) {
  TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom)};
  // Rectangles that lie apart or merely touch give the all-zero rectangle, so empty results
  // compare equal.
  if (r.IsEmpty()) return {};
  return r;
}

TRect Union(const TRect& a, const TRect& b) {
  // An empty operand must not stretch the result towards its coordinates.
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
          std::max(a.Bottom, b.Bottom)};
}

}  // namespace Win
