// One frame's memory shared with a Wayland compositor (wl_shm): an anonymous file mapped here
// and handed over as a wl_buffer, busy from the commit that attached it until the compositor
// releases it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "win/Backend.h"

struct wl_buffer;
struct wl_shm;

namespace Win {

struct TShmBuffer {
  wl_buffer* Buffer = nullptr;
  std::uint8_t* Data = nullptr;
  std::size_t Size = 0;
  int Width = 0;
  int Height = 0;
  int Stride = 0;
  bool Busy = false;
  bool Whole = false;        // holds a whole frame and its surround
  std::vector<TRect> Stale;  // of the frame, changed since this buffer last had it

  // A buffer of XRGB8888 pixels; throws std::runtime_error naming the cause when the memory
  // cannot be made or mapped.
  static std::unique_ptr<TShmBuffer> Make(wl_shm* shm, int width, int height);

  TShmBuffer() = default;
  TShmBuffer(const TShmBuffer&) = delete;
  TShmBuffer& operator=(const TShmBuffer&) = delete;
  ~TShmBuffer();

  void Fill(const TRect& rect, std::uint32_t pixel);
  // A rectangle of the frame (within it) into the buffer, where the frame sits in it.
  void CopyPlaced(const TImageView& frame, const TRect& rect, const TFramePlacement& at);
  // The surround and the whole frame, as a buffer never written before needs.
  void FillWhole(const TImageView& frame, const TFramePlacement& at);
  // Notes rectangles of the frame this buffer has not had; many become their union.
  void MarkStale(std::span<const TRect> dirty);
};

}  // namespace Win
