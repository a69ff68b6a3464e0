// How the wayland backend's frames reach their windows: the first frame waits for the first
// configure, every frame goes into a shared buffer the compositor has let go, laid out for the
// size and scale the window has when it is committed, only its dirty rectangles copied and
// damaged.
#include <wayland-client.h>

#include <stdexcept>
#include <string>

#include "backends/common/FrameCopy.h"
#include "backends/wayland/TShmBuffer.h"
#include "backends/wayland/TWaylandBackend.h"
#include "viewporter-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace Win {
namespace {

// Frames in flight a window may have before one is written while the compositor holds it.
constexpr std::size_t kMostBuffers = 4;
// Round trips the first frame waits for the compositor's first configure.
constexpr int kConfigureRoundtrips = 50;

TRect Offset(const TRect& rect, const TFramePlacement& by) {
  return {rect.Left + by.X, rect.Top + by.Y, rect.Right + by.X, rect.Bottom + by.Y};
}

bool SameBuffers(const TSurfaceLayout& a, const TSurfaceLayout& b) {
  return a.BufferWidth == b.BufferWidth && a.BufferHeight == b.BufferHeight &&
         a.FrameX == b.FrameX && a.FrameY == b.FrameY;
}

}  // namespace

TWaylandBackend::TWindowState::TWindowState() = default;
TWaylandBackend::TWindowState::~TWindowState() = default;
TWaylandBackend::TWindowState::TWindowState(TWindowState&&) noexcept = default;
TWaylandBackend::TWindowState& TWaylandBackend::TWindowState::operator=(TWindowState&&) noexcept =
    default;

void TWaylandBackend::Present(HWND window, const TImageView& image, std::span<const TRect> dirty) {
  ThrowIfLost();
  if (dirty.empty()) return;
  if (FWindows.Find(window) == nullptr || image.Data == nullptr || image.Width <= 0 ||
      image.Height <= 0)
    return;
  if (!AwaitFirstConfigure(window)) return;
  TWindowState& state = *FWindows.Find(window);
  const TRect whole{0, 0, image.Width, image.Height};
  const bool first = !state.Shown;
  Commit(state, image, first ? std::span<const TRect>(&whole, 1) : dirty);
  state.Shown = true;
  if (first) PrepareSpare(state, image);
}

// The first frame waits for the compositor's first configure: only then may a buffer go.
// False when the window was closed meanwhile.
bool TWaylandBackend::AwaitFirstConfigure(HWND window) {
  for (int trip = 0;; ++trip) {
    const TWindowState* state = FWindows.Find(window);
    if (state == nullptr) return false;
    if (state->Configured) return true;
    if (trip == kConfigureRoundtrips)
      throw std::runtime_error("the Wayland display \"" + FDisplayName +
                               "\" never configured the window");
    Roundtrip();
  }
}

TSurfaceLayout TWaylandBackend::LayoutFor(const TWindowState& state, const TImageView& image) {
  return LayoutSurface(image.Width, image.Height, state.ConfiguredWidth, state.ConfiguredHeight,
                       OutputScale(&state), FViewporter != nullptr);
}

// The buffer the frame goes into, and the layout it is written for. Waiting for a buffer reads
// the compositor's events, which may bring a configure: the layout then follows it, so the
// configure is acknowledged with a frame of the size it asks.
TShmBuffer* TWaylandBackend::TargetFor(TWindowState& state, const TImageView& image,
                                       TSurfaceLayout& layout) {
  state.Committing = true;
  struct TDone {
    TWindowState& State;
    ~TDone() { State.Committing = false; }
  } done{state};
  layout = LayoutFor(state, image);
  TShmBuffer* target = FreeBuffer(state, layout);
  for (TSurfaceLayout now = LayoutFor(state, image); now != layout; now = LayoutFor(state, image)) {
    layout = now;
    target = FreeBuffer(state, layout);
  }
  return target;
}

void TWaylandBackend::Commit(TWindowState& state, const TImageView& image,
                             std::span<const TRect> dirty) {
  TSurfaceLayout layout;
  TShmBuffer* target = TargetFor(state, image, layout);
  state.CommittedScale = OutputScale(&state);
  state.FrameWidth = image.Width;
  state.FrameHeight = image.Height;
  const bool relaid = !state.Current || *state.Current != layout;
  for (auto& buffer : state.Buffers)
    if (buffer.get() != target && buffer->Whole) buffer->MarkStale(dirty);
  const TFramePlacement at{layout.FrameX, layout.FrameY};
  const auto copy = [&](const TRect& rect) {
    const TRect clipped = ClipToFrame(rect, image.Width, image.Height);
    if (!clipped.IsEmpty()) target->CopyPlaced(image, clipped, at);
  };
  if (!target->Whole) {
    target->FillWhole(image, at);
  } else {
    for (const TRect& rect : target->Stale) copy(rect);
    for (const TRect& rect : dirty) copy(rect);
  }
  target->Stale.clear();

  if (state.AckSerial != 0) {
    xdg_surface_ack_configure(state.XdgSurface, state.AckSerial);
    state.AckSerial = 0;
  }
  if (relaid) Relay(state, layout);
  wl_surface_attach(state.Surface, target->Buffer, 0, 0);
  Damage(state, image, layout, relaid || !state.Shown, dirty);
  wl_surface_commit(state.Surface);
  target->Busy = true;
  state.Current = layout;
  Flush();
}

// The compositor told how the buffer maps to the surface.
void TWaylandBackend::Relay(TWindowState& state, const TSurfaceLayout& layout) {
  wl_surface_set_buffer_scale(state.Surface, layout.BufferScale);
  if (state.Viewport == nullptr) return;
  if (layout.Viewport)
    wp_viewport_set_destination(state.Viewport, layout.SurfaceWidth, layout.SurfaceHeight);
  else
    wp_viewport_set_destination(state.Viewport, -1, -1);
}

void TWaylandBackend::Damage(TWindowState& state, const TImageView& image,
                             const TSurfaceLayout& layout, bool whole,
                             std::span<const TRect> dirty) {
  if (whole) {
    wl_surface_damage_buffer(state.Surface, 0, 0, layout.BufferWidth, layout.BufferHeight);
    return;
  }
  for (const TRect& rect : dirty) {
    const TRect clipped = ClipToFrame(rect, image.Width, image.Height);
    if (clipped.IsEmpty()) continue;
    const TRect placed = Offset(clipped, {layout.FrameX, layout.FrameY});
    wl_surface_damage_buffer(state.Surface, placed.Left, placed.Top, placed.Width(),
                             placed.Height());
  }
}

TShmBuffer* TWaylandBackend::FreeBuffer(TWindowState& state, const TSurfaceLayout& layout) {
  if (!state.Current || !SameBuffers(*state.Current, layout))
    state.Buffers.clear();  // the compositor keeps showing what it has until the next commit
  for (auto& buffer : state.Buffers)
    if (!buffer->Busy && buffer->Width == layout.BufferWidth &&
        buffer->Height == layout.BufferHeight)
      return buffer.get();
  // Both still read: the compositor lets go of the older as it takes the newer, usually by now.
  if (state.Buffers.size() >= 2) {
    Roundtrip();
    for (auto& buffer : state.Buffers)
      if (!buffer->Busy && buffer->Width == layout.BufferWidth &&
          buffer->Height == layout.BufferHeight)
        return buffer.get();
  }
  // A compositor that holds on to all of them: the oldest is written again rather than the
  // memory growing without end.
  if (state.Buffers.size() >= kMostBuffers) return state.Buffers.front().get();
  state.Buffers.push_back(TShmBuffer::Make(FShm, layout.BufferWidth, layout.BufferHeight));
  return state.Buffers.back().get();
}

void TWaylandBackend::PrepareSpare(TWindowState& state, const TImageView& image) {
  // The first frame is on its way: the buffer the next frame goes into is made, faulted in and
  // filled now, while nobody waits, instead of inside the first key's repaint.
  if (!state.Current) return;
  TShmBuffer* spare = FreeBuffer(state, *state.Current);
  if (spare == nullptr || spare->Busy || spare->Whole) return;
  spare->FillWhole(image, {state.Current->FrameX, state.Current->FrameY});
  spare->Stale.clear();
}

}  // namespace Win
