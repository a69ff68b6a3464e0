// What libwayland calls for the wayland backend's connection and windows: the registry's
// globals, xdg_wm_base's ping, each window's surface, xdg_surface, xdg_toplevel and fractional
// scale. Each listener is a named noexcept trampoline into TWaylandBackend; what fails there is
// kept by the backend and thrown after the dispatch (TWaylandBackend::Guarded).
#pragma once

#include <wayland-client.h>

#include "fractional-scale-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace Win {

struct TWindowListeners {
  static const wl_registry_listener Registry;  // data: the backend
  static const xdg_wm_base_listener WmBase;
  // data: the window's TWaylandBackend::TWindowLink
  static const wl_surface_listener Surface;
  static const xdg_surface_listener XdgSurface;
  static const xdg_toplevel_listener Toplevel;
  static const wp_fractional_scale_v1_listener Fractional;

 private:
  struct TCalls;  // the trampolines (TWindowListeners.cpp)
};

}  // namespace Win
