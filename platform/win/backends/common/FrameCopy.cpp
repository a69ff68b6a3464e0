/*
 * Clips rectangles to a frame and copies them row by row, at 4 bytes a pixel. CopyFrameRect does
 * no clipping itself, so its caller clips first.
 */
#include "backends/common/FrameCopy.h"

#include <cstddef>
#include <cstring>

namespace Win {

TRect ClipToFrame(const TRect& rect, int width, int height) { return Intersect(rect, {0, 0, width, height}); }

void CopyFrameRect(const TImageView& frame, std::uint8_t* target, int stride, const TRect& rect) {
  const std::size_t rowBytes = static_cast<std::size_t>(rect.Width()) * 4;
  // Both buffers are addressed from the frame's origin, so `target` is the surface's first pixel,
  // not the rectangle's corner.
  for (int y = rect.Top; y < rect.Bottom; ++y)
    std::memcpy(target + static_cast<std::size_t>(y) * stride + rect.Left * 4,
                frame.Data + static_cast<std::size_t>(y) * frame.Stride + rect.Left * 4, rowBytes);
}

}  // namespace Win
