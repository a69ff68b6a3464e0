// A frame's shared memory: the anonymous file, its mapping, the wl_buffer made from a pool of
// it, and the compositor's release.
#include "backends/wayland/TShmBuffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace Win {
namespace {

// Stale rectangles a buffer keeps apart before they become one.
constexpr std::size_t kMostStale = 32;

// An anonymous file of `size` bytes, or -1.
int AnonymousFile(std::size_t size) {
  // Without MFD_ALLOW_SEALING the file would start out sealed against further seals, and the
  // F_ADD_SEALS below would fail.
  const int fd = memfd_create("edita-frame", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  int result;
  do result = ftruncate(fd, static_cast<off_t>(size));
  while (result < 0 && errno == EINTR);
  if (result < 0) {
    close(fd);
    return -1;
  }
  // The compositor may rely on the size staying.
  fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
  return fd;
}

// The compositor has done with the buffer.
void Released(void* data, wl_buffer*) noexcept { static_cast<TShmBuffer*>(data)->Busy = false; }

// One table serves all buffers; the data pointer tells Released which one is meant.
constexpr wl_buffer_listener kBufferListener = {.release = &Released};

}  // namespace

std::unique_ptr<TShmBuffer> TShmBuffer::Make(wl_shm* shm, int width, int height) {
  auto buffer = std::make_unique<TShmBuffer>();
  buffer->Width = width;
  buffer->Height = height;
  // Four bytes a pixel with no padding: 800 by 600 gives a stride of 3200 and a size of 1920000
  // bytes.
  buffer->Stride = width * 4;
  buffer->Size = static_cast<std::size_t>(buffer->Stride) * height;
  const int fd = AnonymousFile(buffer->Size);
  if (fd < 0)
    throw std::runtime_error(std::string("cannot make shared memory for a frame: ") +
                             std::strerror(errno));
  void* data = mmap(nullptr, buffer->Size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) {
    // close may overwrite errno, so the reason is saved first.
    const int error = errno;
    close(fd);
    throw std::runtime_error(std::string("cannot map shared memory for a frame: ") +
                             std::strerror(error));
  }
  buffer->Data = static_cast<std::uint8_t*>(data);
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(buffer->Size));
  buffer->Buffer =
      wl_shm_pool_create_buffer(pool, 0, width, height, buffer->Stride, WL_SHM_FORMAT_XRGB8888);
  // The wl_buffer keeps the pool's memory alive on the compositor's side, and the mapping outlasts
  // the descriptor, so both can go now.
  wl_shm_pool_destroy(pool);
  close(fd);
  // The listener holds the object's raw address: the unique_ptr may move, the TShmBuffer may not.
  wl_buffer_add_listener(buffer->Buffer, &kBufferListener, buffer.get());
  return buffer;
}

TShmBuffer::~TShmBuffer() {
  // The wl_buffer goes first, so that no release event can reach a freed object.
  if (Buffer != nullptr) wl_buffer_destroy(Buffer);
  if (Data != nullptr) munmap(Data, Size);
}

void TShmBuffer::Fill(const TRect& rect, std::uint32_t pixel) {
  // Right and Bottom are exclusive, and nothing is clipped: the rectangle must lie within the
  // buffer.
  for (int y = rect.Top; y < rect.Bottom; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(Data + static_cast<std::size_t>(y) * Stride);
    std::fill(row + rect.Left, row + rect.Right, pixel);
  }
}

void TShmBuffer::CopyPlaced(const TImageView& frame, const TRect& rect, const TFramePlacement& at) {
  const std::size_t bytes = static_cast<std::size_t>(rect.Width()) * 4;
  for (int y = rect.Top; y < rect.Bottom; ++y) {
    const std::uint8_t* from =
        frame.Data + static_cast<std::size_t>(y) * frame.Stride + rect.Left * 4;
    // The rectangle is in frame coordinates and only the target is shifted: Left 10 with at.X 5
    // writes from column 15, byte 60 of the row.
    std::uint8_t* to = Data + static_cast<std::size_t>(y + at.Y) * Stride + (rect.Left + at.X) * 4;
    std::memcpy(to, from, bytes);
  }
}

void TShmBuffer::FillWhole(const TImageView& frame, const TFramePlacement& at) {
  // The surround is painted first, over everything, and the frame then covers its own part.
  Fill({0, 0, Width, Height}, kSurroundPixel);
  CopyPlaced(frame, {0, 0, frame.Width, frame.Height}, at);
  Whole = true;
}

void TShmBuffer::MarkStale(std::span<const TRect> dirty) {
  Stale.insert(Stale.end(), dirty.begin(), dirty.end());
  if (Stale.size() <= kMostStale) return;
  // Past the limit the list shrinks to one bounding box: 30 kept and 3 new make 33, which become
  // 1. It may cover pixels that were not stale, but misses none that were.
  TRect all = Stale.front();
  for (const TRect& rect : Stale) all = Union(all, rect);
  Stale.assign(1, all);
}

}  // namespace Win
