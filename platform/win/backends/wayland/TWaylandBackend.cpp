// The wayland backend's connection, the compositor's globals and outputs, its windows and how
// frames reach them; input is in WaylandInput.cpp.
#include "backends/wayland/TWaylandBackend.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-cursor.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"
#include "win/Application.h"
#include "backends/common/FrameCopy.h"
#include "backends/common/Scale.h"

namespace Win {

// -- Outputs and shared memory --------------------------------------------------------------

TWaylandBackend::TOutput::~TOutput() {
  if (Xdg != nullptr) zxdg_output_v1_destroy(Xdg);
  if (Proxy == nullptr) return;
  if (wl_output_get_version(Proxy) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
    wl_output_release(Proxy);
  else
    wl_output_destroy(Proxy);
}

std::pair<int, int> TWaylandBackend::TOutput::Logical() const {
  if (LogicalWidth > 0 && LogicalHeight > 0) return {LogicalWidth, LogicalHeight};
  const bool turned = (Transform & 1) != 0;  // 90 and 270 degrees, flipped or not
  const int w = turned ? ModeHeight : ModeWidth;
  const int h = turned ? ModeWidth : ModeHeight;
  return {w / std::max(1, Scale), h / std::max(1, Scale)};
}

double TWaylandBackend::TOutput::DeviceScale() const {
  const bool turned = (Transform & 1) != 0;
  const int w = turned ? ModeHeight : ModeWidth;
  if (LogicalWidth > 0 && w > 0) return std::round(120.0 * w / LogicalWidth) / 120.0;
  return std::max(1, Scale);
}

// One frame's memory, shared with the compositor through an anonymous file. Busy while the
// compositor may still read it (from the commit that attached it to its release).
struct TWaylandBackend::TShmBuffer {
  wl_buffer* Buffer = nullptr;
  std::uint8_t* Data = nullptr;
  std::size_t Size = 0;
  int Width = 0;
  int Height = 0;
  int Stride = 0;
  bool Busy = false;
  bool Whole = false;        // holds a whole frame and its surround
  std::vector<TRect> Stale;  // of the frame, changed since this buffer last had it

  TShmBuffer() = default;
  TShmBuffer(const TShmBuffer&) = delete;
  TShmBuffer& operator=(const TShmBuffer&) = delete;
  ~TShmBuffer() {
    if (Buffer != nullptr) wl_buffer_destroy(Buffer);
    if (Data != nullptr) munmap(Data, Size);
  }
};

TWaylandBackend::TWindowState::TWindowState() = default;
TWaylandBackend::TWindowState::~TWindowState() = default;
TWaylandBackend::TWindowState::TWindowState(TWindowState&&) noexcept = default;
TWaylandBackend::TWindowState& TWaylandBackend::TWindowState::operator=(TWindowState&&) noexcept = default;

namespace {

// An anonymous file of `size` bytes, or -1.
int AnonymousFile(std::size_t size) {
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

void FillPixels(std::uint8_t* data, int stride, const TRect& rect, std::uint32_t pixel) {
  for (int y = rect.Top; y < rect.Bottom; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    std::fill(row + rect.Left, row + rect.Right, pixel);
  }
}

// Frames in flight a window may have before one is written while the compositor holds it.
constexpr std::size_t kMostBuffers = 4;
// Round trips the first frame waits for the compositor's first configure.
constexpr int kConfigureRoundtrips = 50;

TRect Offset(const TRect& rect, const TFramePlacement& by) {
  return {rect.Left + by.X, rect.Top + by.Y, rect.Right + by.X, rect.Bottom + by.Y};
}

}  // namespace

// A rectangle of the frame (within it) into the buffer, where the frame sits in it.
void TWaylandBackend::CopyPlaced(const TImageView& frame, const TRect& rect, TShmBuffer& buffer,
                                 const TFramePlacement& at) {
  const std::size_t bytes = static_cast<std::size_t>(rect.Width()) * 4;
  for (int y = rect.Top; y < rect.Bottom; ++y) {
    const std::uint8_t* from = frame.Data + static_cast<std::size_t>(y) * frame.Stride + rect.Left * 4;
    std::uint8_t* to = buffer.Data + static_cast<std::size_t>(y + at.Y) * buffer.Stride + (rect.Left + at.X) * 4;
    std::memcpy(to, from, bytes);
  }
}

// -- Connection -----------------------------------------------------------------------------

TWaylandBackend::TWaylandBackend() {
  const char* named = std::getenv("WAYLAND_DISPLAY");
  FDisplayName = named != nullptr && *named != '\0' ? named : "wayland-0";
  // libwayland would say so on stderr itself.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (FDisplayName[0] != '/' && (runtime == nullptr || *runtime != '/'))
    throw std::runtime_error("cannot connect to the Wayland display \"" + FDisplayName +
                             "\": XDG_RUNTIME_DIR names no folder");
  errno = 0;
  FDisplay = wl_display_connect(nullptr);
  if (FDisplay == nullptr)
    throw std::runtime_error("cannot connect to the Wayland display \"" + FDisplayName + "\": " +
                             std::strerror(errno != 0 ? errno : ENOENT));
  static const wl_registry_listener kRegistry = {
      [](void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
        static_cast<TWaylandBackend*>(data)->Global(registry, name, interface, version);
      },
      [](void* data, wl_registry*, std::uint32_t name) { static_cast<TWaylandBackend*>(data)->GlobalRemove(name); },
  };
  FRegistry = wl_display_get_registry(FDisplay);
  wl_registry_add_listener(FRegistry, &kRegistry, this);
  try {
    // The globals, then what binding them tells (outputs' modes, seats' capabilities).
    Roundtrip();
    Roundtrip();
  } catch (...) {
    Release();
    throw;
  }
  const char* missing = FCompositor == nullptr || FCompositorVersion < 4 ? "wl_compositor (version 4)"
                        : FShm == nullptr                              ? "wl_shm"
                        : FWmBase == nullptr                           ? "xdg_wm_base (xdg-shell)"
                                                                       : nullptr;
  if (missing != nullptr) {
    Release();
    throw std::runtime_error("the Wayland display \"" + FDisplayName + "\" offers no " + missing);
  }
}

TWaylandBackend::~TWaylandBackend() { Release(); }

void TWaylandBackend::Release() {
  if (FDisplay == nullptr) return;
  // Once the compositor has gone every request below is only forgotten: libwayland sends
  // nothing on a connection in error, and nothing here flushes.
  for (auto& [window, state] : FWindows) DestroyWindow(state);
  if (FCursorSurface != nullptr) wl_surface_destroy(FCursorSurface);
  if (FCursorTheme != nullptr) wl_cursor_theme_destroy(FCursorTheme);
  FCursorSurface = nullptr;
  FCursorTheme = nullptr;
  for (auto& seat : FSeats) ReleaseSeat(*seat);
  FSeats.clear();
  FOutputs.clear();
  if (FFractional != nullptr) wp_fractional_scale_manager_v1_destroy(FFractional);
  if (FViewporter != nullptr) wp_viewporter_destroy(FViewporter);
  if (FDecorations != nullptr) zxdg_decoration_manager_v1_destroy(FDecorations);
  if (FOutputManager != nullptr) zxdg_output_manager_v1_destroy(FOutputManager);
  if (FWmBase != nullptr) xdg_wm_base_destroy(FWmBase);
  if (FShm != nullptr) wl_shm_destroy(FShm);
  if (FCompositor != nullptr) wl_compositor_destroy(FCompositor);
  if (FRegistry != nullptr) wl_registry_destroy(FRegistry);
  if (FLostMessage.empty()) wl_display_flush(FDisplay);
  wl_display_disconnect(FDisplay);
  FDisplay = nullptr;
}

void TWaylandBackend::Global(wl_registry* registry, std::uint32_t name, const char* interface,
                             std::uint32_t version) {
  const auto bind = [&](const wl_interface* kind, std::uint32_t highest) {
    return wl_registry_bind(registry, name, kind, std::min(version, highest));
  };
  const std::string_view id(interface);
  if (id == wl_compositor_interface.name && FCompositor == nullptr) {
    FCompositorVersion = std::min(version, 4u);
    FCompositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
  } else if (id == wl_shm_interface.name && FShm == nullptr) {
    FShm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
  } else if (id == xdg_wm_base_interface.name && FWmBase == nullptr) {
    FWmBase = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 2));
    static const xdg_wm_base_listener kPing = {
        [](void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); },
    };
    xdg_wm_base_add_listener(FWmBase, &kPing, this);
  } else if (id == zxdg_output_manager_v1_interface.name && FOutputManager == nullptr) {
    FOutputManager = static_cast<zxdg_output_manager_v1*>(bind(&zxdg_output_manager_v1_interface, 3));
  } else if (id == zxdg_decoration_manager_v1_interface.name && FDecorations == nullptr) {
    FDecorations = static_cast<zxdg_decoration_manager_v1*>(bind(&zxdg_decoration_manager_v1_interface, 1));
  } else if (id == wp_viewporter_interface.name && FViewporter == nullptr) {
    FViewporter = static_cast<wp_viewporter*>(bind(&wp_viewporter_interface, 1));
  } else if (id == wp_fractional_scale_manager_v1_interface.name && FFractional == nullptr) {
    FFractional = static_cast<wp_fractional_scale_manager_v1*>(bind(&wp_fractional_scale_manager_v1_interface, 1));
  } else if (id == wl_seat_interface.name) {
    AddSeat(name, version);
  } else if (id == wl_output_interface.name) {
    auto output = std::make_unique<TOutput>();
    output->Name = name;
    output->Proxy = static_cast<wl_output*>(bind(&wl_output_interface, 3));
    static const wl_output_listener kOutput = {
        [](void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
           const char*, const char*, std::int32_t transform) { static_cast<TOutput*>(data)->Transform = transform; },
        [](void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t) {
          if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
          static_cast<TOutput*>(data)->ModeWidth = width;
          static_cast<TOutput*>(data)->ModeHeight = height;
        },
        [](void*, wl_output*) {},
        [](void* data, wl_output*, std::int32_t factor) { static_cast<TOutput*>(data)->Scale = std::max(1, factor); },
        [](void*, wl_output*, const char*) {},
        [](void*, wl_output*, const char*) {},
    };
    wl_output_add_listener(output->Proxy, &kOutput, output.get());
    if (FOutputManager != nullptr) {
      output->Xdg = zxdg_output_manager_v1_get_xdg_output(FOutputManager, output->Proxy);
      static const zxdg_output_v1_listener kXdgOutput = {
          [](void*, zxdg_output_v1*, std::int32_t, std::int32_t) {},
          [](void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
            static_cast<TOutput*>(data)->LogicalWidth = width;
            static_cast<TOutput*>(data)->LogicalHeight = height;
          },
          [](void*, zxdg_output_v1*) {},
          [](void*, zxdg_output_v1*, const char*) {},
          [](void*, zxdg_output_v1*, const char*) {},
      };
      zxdg_output_v1_add_listener(output->Xdg, &kXdgOutput, output.get());
    }
    FOutputs.push_back(std::move(output));
  }
}

void TWaylandBackend::GlobalRemove(std::uint32_t name) {
  for (auto it = FSeats.begin(); it != FSeats.end(); ++it) {
    if ((*it)->Name != name) continue;
    ReleaseSeat(**it);
    if (FRepeatSeat == it->get()) {
      FRepeat.Stop();
      FRepeatSeat = nullptr;
    }
    FSeats.erase(it);
    return;
  }
  for (auto it = FOutputs.begin(); it != FOutputs.end(); ++it) {
    if ((*it)->Name != name) continue;
    for (auto& [window, state] : FWindows) std::erase(state.Outputs, (*it)->Proxy);
    FOutputs.erase(it);
    return;
  }
}

void TWaylandBackend::Roundtrip() {
  ThrowIfLost();
  if (wl_display_roundtrip(FDisplay) < 0) Lost();
}

void TWaylandBackend::Flush() {
  ThrowIfLost();
  // A full socket drains as the compositor reads; a gone one is found by the next read.
  while (wl_display_flush(FDisplay) < 0) {
    if (errno == EPIPE) return;
    if (errno != EAGAIN) Lost();
    pollfd writable{wl_display_get_fd(FDisplay), POLLOUT, 0};
    if (poll(&writable, 1, 1000) < 0 && errno != EINTR) Lost();
  }
}

void TWaylandBackend::Lost() {
  if (FLostMessage.empty()) {
    const int code = wl_display_get_error(FDisplay);
    std::string cause = std::strerror(code != 0 ? code : EPIPE);
    if (code == EPROTO) {
      const wl_interface* interface = nullptr;
      std::uint32_t id = 0;
      const std::uint32_t error = wl_display_get_protocol_error(FDisplay, &interface, &id);
      cause = "protocol error " + std::to_string(error) + " on " + (interface != nullptr ? interface->name : "an object");
    }
    FLostMessage = "the connection to the Wayland display \"" + FDisplayName + "\" was lost (" + cause + ")";
    FRepeat.Stop();
    FTouch.Forget();
  }
  throw EDisplayLost(FLostMessage);
}

void TWaylandBackend::ThrowIfLost() const {
  if (!FLostMessage.empty()) throw EDisplayLost(FLostMessage);
}

TWaylandBackend::TOutput* TWaylandBackend::ScreenOutput() {
  // The output a window is on, else the first the compositor announced.
  for (auto& [window, state] : FWindows)
    for (wl_output* on : state.Outputs)
      for (auto& output : FOutputs)
        if (output->Proxy == on) return output.get();
  return FOutputs.empty() ? nullptr : FOutputs.front().get();
}

// Device pixels per compositor unit for a window's buffers: the fractional scale where the
// compositor offers it and can show it (a viewport), else the output's integer scale.
double TWaylandBackend::OutputScale(const TWindowState* state) {
  const bool fractional = OffersFractionalScale();
  if (fractional && state != nullptr && state->PreferredScale > 0) return state->PreferredScale;
  const TOutput* output = nullptr;
  if (state != nullptr && !state->Outputs.empty())
    for (auto& candidate : FOutputs)
      if (candidate->Proxy == state->Outputs.back()) output = candidate.get();
  if (output == nullptr) output = ScreenOutput();
  if (output == nullptr) return 1.0;
  return fractional ? output->DeviceScale() : std::max(1, output->Scale);
}

TDisplayFacts TWaylandBackend::Screen() {
  ThrowIfLost();
  const TOutput* output = ScreenOutput();
  const double device = OutputScale(nullptr);
  if (output == nullptr) return {1280, 800, device};
  const auto [width, height] = output->Logical();
  return {static_cast<int>(std::lround(width * device)), static_cast<int>(std::lround(height * device)), device};
}

// -- Windows --------------------------------------------------------------------------------

void TWaylandBackend::OpenWindow(HWND window, const TWindowRequest& request) {
  ThrowIfLost();
  FWindows.RequireClosed(window);
  wl_surface* surface = wl_compositor_create_surface(FCompositor);
  TWindowState& state = FWindows.Add(window, surface);
  state.Link = std::make_unique<TWindowLink>(TWindowLink{this, window});
  state.Surface = surface;
  state.Scale = request.Scale > 0 ? request.Scale : Screen().Scale;
  static const wl_surface_listener kSurface = {
      [](void* data, wl_surface*, wl_output* output) {
        const auto* link = static_cast<TWindowLink*>(data);
        TWindowState* state = link->Backend->FWindows.Find(link->Window);
        if (state == nullptr || std::find(state->Outputs.begin(), state->Outputs.end(), output) != state->Outputs.end())
          return;
        state->Outputs.push_back(output);
        link->Backend->RescaleIfMoved(link->Window);
      },
      [](void* data, wl_surface*, wl_output* output) {
        const auto* link = static_cast<TWindowLink*>(data);
        if (TWindowState* state = link->Backend->FWindows.Find(link->Window)) std::erase(state->Outputs, output);
        link->Backend->RescaleIfMoved(link->Window);
      },
  };
  wl_surface_add_listener(surface, &kSurface, state.Link.get());
  if (FFractional != nullptr && FViewporter != nullptr) {
    state.Fractional = wp_fractional_scale_manager_v1_get_fractional_scale(FFractional, surface);
    static const wp_fractional_scale_v1_listener kFractional = {
        [](void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
          const auto* link = static_cast<TWindowLink*>(data);
          TWindowState* state = link->Backend->FWindows.Find(link->Window);
          if (state == nullptr || scale == 0) return;
          state->PreferredScale = scale / 120.0;
          link->Backend->RescaleIfMoved(link->Window);
        },
    };
    wp_fractional_scale_v1_add_listener(state.Fractional, &kFractional, state.Link.get());
  }
  if (FViewporter != nullptr) state.Viewport = wp_viewporter_get_viewport(FViewporter, surface);

  state.XdgSurface = xdg_wm_base_get_xdg_surface(FWmBase, surface);
  static const xdg_surface_listener kXdgSurface = {
      [](void* data, xdg_surface*, std::uint32_t serial) {
        const auto* link = static_cast<TWindowLink*>(data);
        link->Backend->Configure(link->Window, serial);
      },
  };
  xdg_surface_add_listener(state.XdgSurface, &kXdgSurface, state.Link.get());
  state.Toplevel = xdg_surface_get_toplevel(state.XdgSurface);
  static const xdg_toplevel_listener kToplevel = {
      [](void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array* states) {
        const auto* link = static_cast<TWindowLink*>(data);
        TWindowState* state = link->Backend->FWindows.Find(link->Window);
        if (state == nullptr) return;
        state->PendingWidth = std::max(0, width);
        state->PendingHeight = std::max(0, height);
        state->PendingActivated = false;
        const auto* first = static_cast<const std::uint32_t*>(states->data);
        for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i)
          if (first[i] == XDG_TOPLEVEL_STATE_ACTIVATED) state->PendingActivated = true;
      },
      [](void* data, xdg_toplevel*) {
        const auto* link = static_cast<TWindowLink*>(data);
        if (link->Backend->FWindows.Find(link->Window) != nullptr)
          link->Backend->FPending.Push(TInputEvent::TKind::Close, link->Window);
      },
      [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
      [](void*, xdg_toplevel*, wl_array*) {},
  };
  xdg_toplevel_add_listener(state.Toplevel, &kToplevel, state.Link.get());
  const std::string appId = request.ClassName.empty() ? std::string(ApplicationName()) : request.ClassName;
  xdg_toplevel_set_app_id(state.Toplevel, appId.c_str());
  xdg_toplevel_set_title(state.Toplevel, request.TitleUtf8.c_str());
  // Exactly its size, so a tiling compositor floats it rather than stretching it.
  const TSurfaceLayout expected =
      LayoutSurface(std::max(1, DevicePixels(request.Width, state.Scale)),
                    std::max(1, DevicePixels(request.Height, state.Scale)), 0, 0, OutputScale(&state), FViewporter);
  xdg_toplevel_set_min_size(state.Toplevel, expected.SurfaceWidth, expected.SurfaceHeight);
  xdg_toplevel_set_max_size(state.Toplevel, expected.SurfaceWidth, expected.SurfaceHeight);
  if (FDecorations != nullptr) {
    state.Decoration = zxdg_decoration_manager_v1_get_toplevel_decoration(FDecorations, state.Toplevel);
    zxdg_toplevel_decoration_v1_set_mode(state.Decoration, request.Borderless
                                                               ? ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE
                                                               : ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
  }
  // No buffer: the compositor answers with the first configure, and the window appears with
  // the first frame.
  wl_surface_commit(surface);
  Flush();
}

void TWaylandBackend::Configure(HWND window, std::uint32_t serial) {
  TWindowState* state = FWindows.Find(window);
  if (state == nullptr) return;
  // Only a size that changes the layout needs a new frame (sway confirms the size asked for).
  bool resized = state->PendingWidth != state->ConfiguredWidth || state->PendingHeight != state->ConfiguredHeight;
  if (resized && state->Current)
    resized = LayoutSurface(state->FrameWidth, state->FrameHeight, state->PendingWidth, state->PendingHeight,
                            state->CommittedScale, FViewporter != nullptr) != *state->Current;
  state->ConfiguredWidth = state->PendingWidth;
  state->ConfiguredHeight = state->PendingHeight;
  state->AckSerial = serial;
  state->Configured = true;
  if (state->Activated && !state->PendingActivated) FocusLost(window);
  state->Activated = state->PendingActivated;
  if (!state->Shown) return;  // acknowledged with the first frame
  if (resized) {
    // The next frame, at the new size, acknowledges it.
    FPending.Push(TInputEvent::TKind::Expose, window);
    return;
  }
  xdg_surface_ack_configure(state->XdgSurface, serial);
  state->AckSerial = 0;
  wl_surface_commit(state->Surface);
}

// A window on an output of another scale (moved, or the output's scale changed) shows its
// next frame laid out for it: the window layer is asked for a whole one.
void TWaylandBackend::RescaleIfMoved(HWND window) {
  TWindowState* state = FWindows.Find(window);
  if (state != nullptr && state->Shown && OutputScale(state) != state->CommittedScale)
    FPending.Push(TInputEvent::TKind::Expose, window);
}

void TWaylandBackend::DestroyWindow(TWindowState& state) {
  state.Buffers.clear();
  if (state.Decoration != nullptr) zxdg_toplevel_decoration_v1_destroy(state.Decoration);
  if (state.Toplevel != nullptr) xdg_toplevel_destroy(state.Toplevel);
  if (state.XdgSurface != nullptr) xdg_surface_destroy(state.XdgSurface);
  if (state.Fractional != nullptr) wp_fractional_scale_v1_destroy(state.Fractional);
  if (state.Viewport != nullptr) wp_viewport_destroy(state.Viewport);
  if (state.Surface != nullptr) wl_surface_destroy(state.Surface);
  state = TWindowState{};
}

void TWaylandBackend::CloseWindow(HWND window) {
  std::optional<TWindowState> state = FWindows.Take(window);
  if (!state) return;
  for (auto& seat : FSeats) ForgetWindow(*seat, window);
  if (FRepeat.Window() == window) FRepeat.Stop();
  DestroyWindow(*state);
  FPending.Forget(window);
  FTouch.ForgetWindow(window);
  // Off the screen now, while whatever follows is being prepared, not at the next wait.
  if (FLostMessage.empty()) wl_display_flush(FDisplay);
}

void TWaylandBackend::SetTitle(HWND window, std::string_view titleUtf8) {
  TWindowState* state = FWindows.Find(window);
  if (state == nullptr || !FLostMessage.empty()) return;
  xdg_toplevel_set_title(state->Toplevel, std::string(titleUtf8).c_str());
  wl_display_flush(FDisplay);
}

std::optional<TSurfaceLayout> TWaylandBackend::Layout(HWND window) const {
  const TWindowState* state = FWindows.Find(window);
  return state == nullptr ? std::nullopt : state->Current;
}

// -- Presenting -----------------------------------------------------------------------------

TWaylandBackend::TShmBuffer* TWaylandBackend::FreeBuffer(TWindowState& state, const TSurfaceLayout& layout) {
  if (!state.Current || state.Current->BufferWidth != layout.BufferWidth ||
      state.Current->BufferHeight != layout.BufferHeight || state.Current->FrameX != layout.FrameX ||
      state.Current->FrameY != layout.FrameY)
    state.Buffers.clear();  // the compositor keeps showing what it has until the next commit
  for (auto& buffer : state.Buffers)
    if (!buffer->Busy) return buffer.get();
  // Both still read: the compositor lets go of the older as it takes the newer, usually by now.
  if (state.Buffers.size() >= 2) {
    Roundtrip();
    for (auto& buffer : state.Buffers)
      if (!buffer->Busy) return buffer.get();
  }
  // A compositor that holds on to all of them: the oldest is written again rather than the
  // memory growing without end.
  if (state.Buffers.size() >= kMostBuffers) return state.Buffers.front().get();
  auto buffer = std::make_unique<TShmBuffer>();
  buffer->Width = layout.BufferWidth;
  buffer->Height = layout.BufferHeight;
  buffer->Stride = layout.BufferWidth * 4;
  buffer->Size = static_cast<std::size_t>(buffer->Stride) * buffer->Height;
  const int fd = AnonymousFile(buffer->Size);
  if (fd < 0) throw std::runtime_error(std::string("cannot make shared memory for a frame: ") + std::strerror(errno));
  void* data = mmap(nullptr, buffer->Size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) {
    const int error = errno;
    close(fd);
    throw std::runtime_error(std::string("cannot map shared memory for a frame: ") + std::strerror(error));
  }
  buffer->Data = static_cast<std::uint8_t*>(data);
  wl_shm_pool* pool = wl_shm_create_pool(FShm, fd, static_cast<std::int32_t>(buffer->Size));
  buffer->Buffer =
      wl_shm_pool_create_buffer(pool, 0, buffer->Width, buffer->Height, buffer->Stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  static const wl_buffer_listener kRelease = {
      [](void* data, wl_buffer*) { static_cast<TShmBuffer*>(data)->Busy = false; },
  };
  wl_buffer_add_listener(buffer->Buffer, &kRelease, buffer.get());
  state.Buffers.push_back(std::move(buffer));
  return state.Buffers.back().get();
}

void TWaylandBackend::Commit(TWindowState& state, const TImageView& image, std::span<const TRect> dirty) {
  const double scale = OutputScale(&state);
  const TSurfaceLayout layout =
      LayoutSurface(image.Width, image.Height, state.ConfiguredWidth, state.ConfiguredHeight, scale, FViewporter != nullptr);
  state.CommittedScale = scale;
  state.FrameWidth = image.Width;
  state.FrameHeight = image.Height;
  const bool relaid = !state.Current || *state.Current != layout;
  TShmBuffer* target = FreeBuffer(state, layout);
  for (auto& buffer : state.Buffers) {
    if (buffer.get() == target || !buffer->Whole) continue;
    for (const TRect& rect : dirty) buffer->Stale.push_back(rect);
    if (buffer->Stale.size() > 32) {
      TRect all = buffer->Stale.front();
      for (const TRect& rect : buffer->Stale) all = Union(all, rect);
      buffer->Stale.assign(1, all);
    }
  }
  const auto copy = [&](const TRect& rect) {
    const TRect clipped = ClipToFrame(rect, image.Width, image.Height);
    if (!clipped.IsEmpty()) CopyPlaced(image, clipped, *target, {layout.FrameX, layout.FrameY});
  };
  if (!target->Whole) {
    FillWhole(*target, image, layout);
  } else {
    for (const TRect& rect : target->Stale) copy(rect);
    for (const TRect& rect : dirty) copy(rect);
  }
  target->Stale.clear();

  if (state.AckSerial != 0) {
    xdg_surface_ack_configure(state.XdgSurface, state.AckSerial);
    state.AckSerial = 0;
  }
  if (relaid) {
    wl_surface_set_buffer_scale(state.Surface, layout.BufferScale);
    if (state.Viewport != nullptr) {
      if (layout.Viewport)
        wp_viewport_set_destination(state.Viewport, layout.SurfaceWidth, layout.SurfaceHeight);
      else
        wp_viewport_set_destination(state.Viewport, -1, -1);
    }
  }
  wl_surface_attach(state.Surface, target->Buffer, 0, 0);
  if (relaid || !state.Shown) {
    wl_surface_damage_buffer(state.Surface, 0, 0, target->Width, target->Height);
  } else {
    for (const TRect& rect : dirty) {
      const TRect clipped = ClipToFrame(rect, image.Width, image.Height);
      if (clipped.IsEmpty()) continue;
      const TRect placed = Offset(clipped, {layout.FrameX, layout.FrameY});
      wl_surface_damage_buffer(state.Surface, placed.Left, placed.Top, placed.Width(), placed.Height());
    }
  }
  wl_surface_commit(state.Surface);
  target->Busy = true;
  state.Current = layout;
  Flush();
}

void TWaylandBackend::Present(HWND window, const TImageView& image, std::span<const TRect> dirty) {
  ThrowIfLost();
  if (dirty.empty()) return;
  TWindowState* state = FWindows.Find(window);
  if (state == nullptr || image.Data == nullptr || image.Width <= 0 || image.Height <= 0) return;
  // The first frame waits for the compositor's first configure: only then may a buffer go.
  for (int trip = 0; !state->Configured; ++trip) {
    if (trip == kConfigureRoundtrips)
      throw std::runtime_error("the Wayland display \"" + FDisplayName + "\" never configured the window");
    Roundtrip();
    state = FWindows.Find(window);
    if (state == nullptr) return;
  }
  const TRect whole{0, 0, image.Width, image.Height};
  const bool first = !state->Shown;
  Commit(*state, image, first ? std::span<const TRect>(&whole, 1) : dirty);
  state->Shown = true;
  if (first) PrepareSpare(*state, image);
}

void TWaylandBackend::PrepareSpare(TWindowState& state, const TImageView& image) {
  // The first frame is on its way: the buffer the next frame goes into is made, faulted in and
  // filled now, while nobody waits, instead of inside the first key's repaint.
  if (!state.Current) return;
  TShmBuffer* spare = FreeBuffer(state, *state.Current);
  if (spare == nullptr || spare->Busy || spare->Whole) return;
  FillWhole(*spare, image, *state.Current);
  spare->Stale.clear();
}

void TWaylandBackend::FillWhole(TShmBuffer& buffer, const TImageView& image, const TSurfaceLayout& layout) {
  FillPixels(buffer.Data, buffer.Stride, {0, 0, buffer.Width, buffer.Height}, kSurroundPixel);
  CopyPlaced(image, {0, 0, image.Width, image.Height}, buffer, {layout.FrameX, layout.FrameY});
  buffer.Whole = true;
}

// -- Cursor ---------------------------------------------------------------------------------

void TWaylandBackend::SetCursor(TCursorShape shape) {
  FCursorShape = shape;
  if (!FLostMessage.empty()) return;
  for (auto& seat : FSeats) ApplyCursor(*seat);
  wl_display_flush(FDisplay);
}

}  // namespace Win

// The module's entry, found by name when the wayland backend is asked for; the module's one
// exported symbol.
extern "C" __attribute__((visibility("default"))) Win::TBackend* EditaCreateWaylandBackend() {
  return new Win::TWaylandBackend();
}
