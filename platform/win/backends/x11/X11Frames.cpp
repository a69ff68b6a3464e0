// The x11 backend's frames: a shared-memory segment per window that the server reads straight
// from and the window may paint into, or, where the server cannot share memory with us, the
// frame sent over the connection.
#include "backends/x11/TX11Backend.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <vector>
#include <stdexcept>

#include "backends/common/FrameCopy.h"
#include "backends/common/TNoSigpipe.h"
#include "backends/common/XErrors.h"

namespace Win {

// The window's frame in a segment the X server reads directly. It may outlive its window (a
// form still holding it), so letting go of it touches nothing of the connection: the server's
// side is detached when the window closes.
struct TX11Backend::TFrameStore {
  XImage* Image = nullptr;
  XShmSegmentInfo Segment{};
  bool Mapped = false;

  TFrameStore() = default;
  TFrameStore(const TFrameStore&) = delete;
  TFrameStore& operator=(const TFrameStore&) = delete;
  ~TFrameStore() {
    if (Image != nullptr) {
      Image->data = nullptr;
      XDestroyImage(Image);
    }
    if (Mapped) shmdt(Segment.shmaddr);
  }
};

namespace {

constexpr int kNativeByteOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;

bool IsNativeArgbLayout(const XImage* image) {
  return image->bits_per_pixel == 32 && image->byte_order == kNativeByteOrder && image->red_mask == 0xFF0000 &&
         image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
}

}  // namespace

void TX11Backend::ReleaseStore(TWindowState& state) {
  if (!state.Store) return;
  if (!ConnectionLost()) XShmDetach(FDisplay, &state.Store->Segment);
  state.Store.reset();
}

bool TX11Backend::EnsureStore(TWindowState& state, int width, int height) {
  if (state.Store && state.Store->Image->width == width && state.Store->Image->height == height) return true;
  ReleaseStore(state);
  if (!FShmAvailable || width <= 0 || height <= 0) return false;
  auto store = std::make_shared<TFrameStore>();
  store->Image = XShmCreateImage(FDisplay, static_cast<Visual*>(FVisual), static_cast<unsigned>(FDepth), ZPixmap,
                                 nullptr, &store->Segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
  // A visual of the frames' own layout, or one whose pixels the frames are converted to.
  if (store->Image == nullptr || (FConverter == nullptr && !IsNativeArgbLayout(store->Image)))
    return false;
  const std::size_t bytes = static_cast<std::size_t>(store->Image->bytes_per_line) * height;
  store->Segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (store->Segment.shmid < 0) return false;
  void* address = shmat(store->Segment.shmid, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    shmctl(store->Segment.shmid, IPC_RMID, nullptr);
    return false;
  }
  store->Mapped = true;
  // The window paints all of it before it is shown: one call makes its pages instead of a fault
  // for each of them (a few hundred, each dearer than the whole call on a virtual machine). Where
  // the kernel does not know the request, the pages come with the first paint as before.
#ifdef MADV_POPULATE_WRITE
  madvise(address, bytes, MADV_POPULATE_WRITE);
#endif
  store->Segment.shmaddr = store->Image->data = static_cast<char*>(address);
  store->Segment.readOnly = False;
  const int error = CheckedXRequests(FDisplay, [&] { XShmAttach(FDisplay, &store->Segment); });
  // Marked for removal now: it goes when both sides let go, also if we end abruptly.
  shmctl(store->Segment.shmid, IPC_RMID, nullptr);
  if (error != 0) {
    FShmAvailable = false;  // a server on another machine: frames go over the wire
    return false;
  }
  state.Store = std::move(store);
  return true;
}

std::shared_ptr<std::uint8_t> TX11Backend::FrameBuffer(HWND window, int width, int height, int& stride) {
  // Converted frames are painted in the window's own memory and converted as presented.
  if (FConverter != nullptr || ConnectionLost()) return nullptr;
  const TNoSigpipe noSigpipe;
  TWindowState* state = FWindows.Find(window);
  if (state == nullptr || !EnsureStore(*state, width, height)) return nullptr;
  stride = state->Store->Image->bytes_per_line;
  return {state->Store, reinterpret_cast<std::uint8_t*>(state->Store->Image->data)};
}

void TX11Backend::Upload(TWindowState& state, const TImageView& image, const TRect& rect) {
  if (state.Store) {
    XImage* target = state.Store->Image;
    if (FConverter != nullptr)
      FConverter->Convert(image, rect, reinterpret_cast<std::uint8_t*>(target->data),
                          target->bytes_per_line);
    // A window that paints into the store itself needs nothing copied.
    else if (image.Data != reinterpret_cast<const std::uint8_t*>(target->data))
      CopyFrameRect(image, reinterpret_cast<std::uint8_t*>(target->data), target->bytes_per_line, rect);
    UploadStored(state, rect);
    return;
  }
  const auto width = static_cast<unsigned>(rect.Width());
  const auto height = static_cast<unsigned>(rect.Height());
  if (FConverter != nullptr) {
    // Over the wire in the visual's pixels: the rectangle converted into memory of its own.
    const int stride = (rect.Width() * FConverter->BytesPerPixel() + 3) & ~3;
    std::vector<char> pixels(static_cast<std::size_t>(stride) * rect.Height());
    FConverter->Convert(image, rect, reinterpret_cast<std::uint8_t*>(pixels.data()), stride,
                        rect.Left, rect.Top);
    XImage* wrap =
        XCreateImage(FDisplay, static_cast<Visual*>(FVisual), static_cast<unsigned>(FDepth),
                     ZPixmap, 0, pixels.data(), width, height, 32, stride);
    if (wrap == nullptr) throw std::runtime_error("cannot describe the frame to the X server");
    XPutImage(FDisplay, state.Native, static_cast<GC>(FGc), wrap, 0, 0, rect.Left + state.OffsetX,
              rect.Top + state.OffsetY, width, height);
    wrap->data = nullptr;
    XDestroyImage(wrap);
    return;
  }
  // Over the wire, straight from the frame; Xlib converts where the server's order differs.
  XImage* wrap = XCreateImage(FDisplay, static_cast<Visual*>(FVisual), static_cast<unsigned>(FDepth), ZPixmap, 0,
                              const_cast<char*>(reinterpret_cast<const char*>(image.Data)),
                              static_cast<unsigned>(image.Width), static_cast<unsigned>(image.Height), 32,
                              image.Stride);
  if (wrap == nullptr) throw std::runtime_error("cannot describe the frame to the X server");
  wrap->byte_order = kNativeByteOrder;
  XPutImage(FDisplay, state.Native, static_cast<GC>(FGc), wrap, rect.Left, rect.Top,
            rect.Left + state.OffsetX, rect.Top + state.OffsetY, width, height);
  wrap->data = nullptr;
  XDestroyImage(wrap);
}

void TX11Backend::UploadStored(TWindowState& state, const TRect& rect) {
  XShmPutImage(FDisplay, state.Native, static_cast<GC>(FGc), state.Store->Image, rect.Left,
               rect.Top, rect.Left + state.OffsetX, rect.Top + state.OffsetY,
               static_cast<unsigned>(rect.Width()), static_cast<unsigned>(rect.Height()), False);
}

bool TX11Backend::Resized(TWindowState& state, int width, int height) {
  const TFramePlacement placement = CentreFrame(width, height, state.FrameWidth, state.FrameHeight);
  const bool moved = placement.X != state.OffsetX || placement.Y != state.OffsetY ||
                     width > state.Width || height > state.Height;
  state.Width = width;
  state.Height = height;
  state.OffsetX = placement.X;
  state.OffsetY = placement.Y;
  if (moved) state.Placed = false;
  return moved;
}

void TX11Backend::FillSurround(TWindowState& state, const TRect& area) {
  const TRect frame{state.OffsetX, state.OffsetY, state.OffsetX + state.FrameWidth,
                    state.OffsetY + state.FrameHeight};
  const int middleTop = std::max(area.Top, frame.Top);
  const int middleBottom = std::min(area.Bottom, frame.Bottom);
  const TRect parts[] = {
      {area.Left, area.Top, area.Right, std::min(area.Bottom, frame.Top)},      // above
      {area.Left, std::max(area.Top, frame.Bottom), area.Right, area.Bottom},   // below
      {area.Left, middleTop, std::min(area.Right, frame.Left), middleBottom},   // left
      {std::max(area.Left, frame.Right), middleTop, area.Right, middleBottom},  // right
  };
  for (const TRect& part : parts)
    if (!part.IsEmpty())
      XFillRectangle(FDisplay, state.Native, static_cast<GC>(FGc), part.Left, part.Top,
                     static_cast<unsigned>(part.Width()), static_cast<unsigned>(part.Height()));
}

}  // namespace Win
