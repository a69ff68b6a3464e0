// Frames as the backends hand them on: the part of a dirty rectangle a frame or surface holds,
// and a rectangle of a frame copied into memory of the same layout.
#pragma once

#include <cstdint>

#include "win/Backend.h"

namespace Win {

// The part of `rect` within a frame of this size; empty when none is.
TRect ClipToFrame(const TRect& rect, int width, int height);

// Copies `rect` (within both) of a frame into memory of the frame's layout, rows `stride`
// bytes apart.
void CopyFrameRect(const TImageView& frame, std::uint8_t* target, int stride, const TRect& rect);

}  // namespace Win
