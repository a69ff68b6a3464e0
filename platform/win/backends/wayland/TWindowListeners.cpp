// The trampolines of the connection's and the windows' listeners: each finds the backend (and
// the window, by its handle) and hands the event to its handler, never letting an exception
// into libwayland's C frames.
#include "backends/wayland/TWindowListeners.h"

#include "backends/wayland/TWaylandBackend.h"

namespace Win {

// Each trampoline turns the untyped data pointer back into what was registered with the listener:
// the backend itself for the registry, a TWindowLink for a window's objects. The link carries a
// window handle rather than a pointer to the window's state, so the handler looks the window up
// again.
struct TWindowListeners::TCalls {
  using TLink = TWaylandBackend::TWindowLink;

  static TWaylandBackend& BackendOf(void* data) { return *static_cast<TWaylandBackend*>(data); }
  // The link must outlive every proxy registered with it, as libwayland hands back the same
  // address with each event.
  static const TLink& LinkOf(void* data) { return *static_cast<const TLink*>(data); }

  static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version) noexcept {
    TWaylandBackend& backend = BackendOf(data);
    // The lambda captures by reference, which holds only if Guarded runs it before returning. The
    // interface string too belongs to libwayland and lasts just for this call.
    backend.Guarded([&] { backend.Global(registry, name, interface, version); });
  }
  static void GlobalRemove(void* data, wl_registry*, std::uint32_t name) noexcept {
    TWaylandBackend& backend = BackendOf(data);
    backend.Guarded([&] { backend.GlobalRemove(name); });
  }
  static void Ping(void*, xdg_wm_base* base, std::uint32_t serial) noexcept {
    // Answered at once with the same serial, needing neither backend nor window. A compositor may
    // treat a client that leaves pings unanswered as hung.
    xdg_wm_base_pong(base, serial);
  }

  static void Enter(void* data, wl_surface*, wl_output* output) noexcept {
    const TLink& link = LinkOf(data);
    link.Backend->Guarded([&] { link.Backend->SurfaceEnter(link.Window, output); });
  }
  static void Leave(void* data, wl_surface*, wl_output* output) noexcept {
    const TLink& link = LinkOf(data);
    link.Backend->Guarded([&] { link.Backend->SurfaceLeave(link.Window, output); });
  }
  // xdg_surface's configure closes a group of changes: the toplevel's size and states come in
  // ToplevelConfigure before it, and this serial acknowledges them together.
  static void Configure(void* data, xdg_surface*, std::uint32_t serial) noexcept {
    const TLink& link = LinkOf(data);
    link.Backend->Guarded([&] { link.Backend->Configure(link.Window, serial); });
  }
  // A width or height of 0 leaves the size to the client. The states array is libwayland's and is
  // valid only during the call, so a handler that needs it later has to copy it.
  static void ToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                                wl_array* states) noexcept {
    const TLink& link = LinkOf(data);
    link.Backend->Guarded(
        [&] { link.Backend->ToplevelConfigure(link.Window, width, height, *states); });
  }
  static void ToplevelClose(void* data, xdg_toplevel*) noexcept {
    const TLink& link = LinkOf(data);
    link.Backend->Guarded([&] { link.Backend->ToplevelClose(link.Window); });
  }
  static void ToplevelBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) noexcept {}
  static void ToplevelCapabilities(void*, xdg_toplevel*, wl_array*) noexcept {}
  // The scale comes in 120ths: 180 means 1.5.
  static void PreferredScale(void* data, wp_fractional_scale_v1*, std::uint32_t scale) noexcept {
    const TLink& link = LinkOf(data);
    link.Backend->Guarded([&] { link.Backend->PreferScale(link.Window, scale); });
  }
};

// libwayland stores the address of a listener, not a copy, so these tables have static storage and
// last as long as any proxy.
const wl_registry_listener TWindowListeners::Registry = {.global = &TCalls::Global,
                                                         .global_remove = &TCalls::GlobalRemove};
const xdg_wm_base_listener TWindowListeners::WmBase = {.ping = &TCalls::Ping};
// Only enter and leave are filled. libwayland aborts on an event whose entry is null, so the
// surfaces must come from a wl_compositor bound at a version that sends no other event.
const wl_surface_listener TWindowListeners::Surface = {.enter = &TCalls::Enter,
                                                       .leave = &TCalls::Leave};
const xdg_surface_listener TWindowListeners::XdgSurface = {.configure = &TCalls::Configure};
// The last two entries do nothing but have to be there, for the same reason as the outputs' unused
// ones: a null entry is fatal when its event arrives.
const xdg_toplevel_listener TWindowListeners::Toplevel = {
    .configure = &TCalls::ToplevelConfigure,
    .close = &TCalls::ToplevelClose,
    .configure_bounds = &TCalls::ToplevelBounds,
    .wm_capabilities = &TCalls::ToplevelCapabilities,
};
const wp_fractional_scale_v1_listener TWindowListeners::Fractional = {.preferred_scale =
                                                                          &TCalls::PreferredScale};

}  // namespace Win
