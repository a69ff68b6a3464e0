// The wayland backend's connection, the compositor's globals, the screen and the windows; the
// frames are in WaylandFrames.cpp, input in WaylandInput.cpp, the listeners libwayland calls
// in TWindowListeners.cpp and TSeatListeners.cpp.
#include "backends/wayland/TWaylandBackend.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-cursor.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "backends/common/Scale.h"
#include "backends/wayland/TShmBuffer.h"
#include "backends/wayland/TWindowListeners.h"
#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "win/Application.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-foreign-unstable-v2-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace Win {

using TOutput = TWaylandOutputs::TOutput;

// -- Connection -----------------------------------------------------------------------------

TWaylandBackend::TWaylandBackend() {
  Connect();
  FRegistry = wl_display_get_registry(FDisplay);
  wl_registry_add_listener(FRegistry, &TWindowListeners::Registry, this);
  // Whatever stops the backend here (the compositor, what it lacks, the environment) leaves
  // nothing of the connection behind: no destructor runs for an object never made.
  try {
    // The globals, then what binding them tells (outputs' modes, seats' capabilities).
    Roundtrip();
    Roundtrip();
    const char* missing = FCompositor == nullptr || FCompositorVersion < 4 ? "wl_compositor (version 4)"
                          : FShm == nullptr                              ? "wl_shm"
                          : FWmBase == nullptr                           ? "xdg_wm_base (xdg-shell)"
                                                                         : nullptr;
    if (missing != nullptr)
      throw std::runtime_error("the Wayland display \"" + FDisplayName + "\" offers no " + missing);
  } catch (...) {
    Release();
    throw;
  }
}

void TWaylandBackend::Connect() {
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
}

TWaylandBackend::~TWaylandBackend() {
  Release();
  while (FClaimingWindows > 0) ReleaseDisplay();
}

namespace {

// The process's claims, by the compositor's socket: windows of every backend of the process
// count (a test's second connection is the same program). Never destroyed: a backend may close
// while the process ends.
struct TDisplayClaim {
  int Fd = -1;
  int Windows = 0;
};
std::map<std::string, TDisplayClaim>& DisplayClaims() {
  static auto& claims = *new std::map<std::string, TDisplayClaim>;
  return claims;
}

}  // namespace

std::string TWaylandBackend::ClaimKey() const {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return FDisplayName[0] == '/'
             ? FDisplayName
             : std::string(runtime != nullptr ? runtime : "") + "/" + FDisplayName;
}

void TWaylandBackend::ClaimDisplay() {
  TDisplayClaim& claim = DisplayClaims()[ClaimKey()];
  if (claim.Windows > 0) {
    ++claim.Windows;
    ++FClaimingWindows;
    return;
  }
  const std::string socket = ClaimKey();
  std::string name = "edita-dialog:" + socket;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (name.size() >= sizeof address.sun_path - 1)
    name = "edita-dialog:#" + std::to_string(std::hash<std::string>{}(socket));
  std::memcpy(address.sun_path + 1, name.data(), name.size());  // sun_path[0] = 0: abstract
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
    claim = TDisplayClaim{fd, 1};
    ++FClaimingWindows;
    return;
  }
  const int cause = errno;
  if (fd >= 0) close(fd);
  if (cause == EADDRINUSE)
    throw EDisplayBusy("a dialog is already open on the Wayland display \"" + FDisplayName +
                       "\" (of another program)");
  // Nothing to hold the claim with: the dialog shows unguarded rather than not at all.
  Diagnostic("cannot keep a second dialog off the Wayland display \"" + FDisplayName +
             "\": " + std::strerror(cause));
  claim = TDisplayClaim{-1, 1};
  ++FClaimingWindows;
}

void TWaylandBackend::ReleaseDisplay() {
  if (FClaimingWindows == 0) return;
  --FClaimingWindows;
  auto& claims = DisplayClaims();
  const auto it = claims.find(ClaimKey());
  if (it == claims.end() || --it->second.Windows > 0) return;
  if (it->second.Fd >= 0) close(it->second.Fd);
  claims.erase(it);
}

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
  ReleaseGlobals();
  if (FLostMessage.empty()) wl_display_flush(FDisplay);
  wl_display_disconnect(FDisplay);
  FDisplay = nullptr;
}

void TWaylandBackend::ReleaseGlobals() {
  FOutputs.Clear();
  if (FFractional != nullptr) wp_fractional_scale_manager_v1_destroy(FFractional);
  if (FViewporter != nullptr) wp_viewporter_destroy(FViewporter);
  if (FDecorations != nullptr) zxdg_decoration_manager_v1_destroy(FDecorations);
  if (FWmBase != nullptr) xdg_wm_base_destroy(FWmBase);
  if (FImporter != nullptr) zxdg_importer_v2_destroy(FImporter);
  FImporter = nullptr;
  if (FShm != nullptr) wl_shm_destroy(FShm);
  if (FCompositor != nullptr) wl_compositor_destroy(FCompositor);
  if (FRegistry != nullptr) wl_registry_destroy(FRegistry);
  FFractional = nullptr;
  FViewporter = nullptr;
  FDecorations = nullptr;
  FWmBase = nullptr;
  FShm = nullptr;
  FCompositor = nullptr;
  FRegistry = nullptr;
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
    xdg_wm_base_add_listener(FWmBase, &TWindowListeners::WmBase, this);
  } else if (id == zxdg_output_manager_v1_interface.name) {
    FOutputs.BindManager(registry, name, version);
  } else if (id == zxdg_decoration_manager_v1_interface.name && FDecorations == nullptr) {
    FDecorations = static_cast<zxdg_decoration_manager_v1*>(bind(&zxdg_decoration_manager_v1_interface, 1));
  } else if (id == wp_viewporter_interface.name && FViewporter == nullptr) {
    FViewporter = static_cast<wp_viewporter*>(bind(&wp_viewporter_interface, 1));
  } else if (id == wp_fractional_scale_manager_v1_interface.name && FFractional == nullptr) {
    FFractional = static_cast<wp_fractional_scale_manager_v1*>(bind(&wp_fractional_scale_manager_v1_interface, 1));
  } else if (id == zxdg_importer_v2_interface.name && FImporter == nullptr) {
    FImporter = static_cast<zxdg_importer_v2*>(bind(&zxdg_importer_v2_interface, 1));
  } else if (id == wl_seat_interface.name) {
    AddSeat(name, version);
  } else if (id == wl_output_interface.name) {
    FOutputs.AddOutput(registry, name, version);
  }
}

void TWaylandBackend::GlobalRemove(std::uint32_t name) {
  RemoveSeat(name);
  if (wl_output* gone = FOutputs.Remove(name))
    for (auto& [window, state] : FWindows) std::erase(state.Outputs, gone);
}

void TWaylandBackend::RethrowFailure() {
  if (!FFailure) return;
  std::exception_ptr failure = std::exchange(FFailure, nullptr);
  std::rethrow_exception(failure);
}

void TWaylandBackend::Roundtrip() {
  ThrowIfLost();
  const int result = wl_display_roundtrip(FDisplay);
  RethrowFailure();
  if (result < 0) Lost();
}

// The events already read, handled.
void TWaylandBackend::Dispatch() {
  const int result = wl_display_dispatch_pending(FDisplay);
  RethrowFailure();
  if (result < 0) Lost();
}

void TWaylandBackend::Flush() {
  ThrowIfLost();
  // A full socket drains as the compositor reads; a gone one is found by the next read.
  while (wl_display_flush(FDisplay) < 0) {
    // Not reported as a loss here: the compositor may have sent a protocol error before closing,
    // and reading is what brings that reason to light.
    if (errno == EPIPE) return;
    if (errno != EAGAIN) Lost();
    // EAGAIN means the socket's buffer is full. Wait up to a second for room, then flush again; a
    // timeout or an interrupting signal just goes round the loop once more.
    pollfd writable{wl_display_get_fd(FDisplay), POLLOUT, 0};
    if (poll(&writable, 1, 1000) < 0 && errno != EINTR) Lost();
  }
}

void TWaylandBackend::Lost() {
  // The first loss fixes the message, and the later calls repeat it. A message that is not empty
  // is also the mark of a lost connection that the rest of the class tests.
  if (FLostMessage.empty()) {
    const int code = wl_display_get_error(FDisplay);
    std::string cause = std::strerror(code != 0 ? code : EPIPE);
    // For EPROTO the errno text says little, so the message names the interface and the error
    // number the compositor gave. The interface may be null when the object is no longer known.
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
  // This method never returns; callers such as Roundtrip rely on that and have no code for going
  // on after a loss.
  throw EDisplayLost(FLostMessage);
}

void TWaylandBackend::ThrowIfLost() const {
  if (!FLostMessage.empty()) throw EDisplayLost(FLostMessage);
}

const TOutput* TWaylandBackend::ScreenOutput() {
  // The output a window is on, else the first the compositor announced.
  for (auto& [window, state] : FWindows)
    for (wl_output* on : state.Outputs)
      if (const TOutput* output = FOutputs.Find(on)) return output;
  return FOutputs.First();
}

// Device pixels per compositor unit for a window's buffers: the fractional scale where the
// compositor offers it and can show it (a viewport), else the output's integer scale.
double TWaylandBackend::OutputScale(const TWindowState* state) {
  const bool fractional = OffersFractionalScale();
  if (fractional && state != nullptr && state->PreferredScale > 0) return state->PreferredScale;
  const TOutput* output = nullptr;
  if (state != nullptr && !state->Outputs.empty()) output = FOutputs.Find(state->Outputs.back());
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
  ClaimDisplay();
  wl_surface* surface = wl_compositor_create_surface(FCompositor);
  TWindowState& state = FWindows.Add(window, surface);
  state.Link = std::make_unique<TWindowLink>(TWindowLink{this, window});
  state.Surface = surface;
  state.Scale = request.Scale > 0 ? request.Scale : Screen().Scale;
  MakeSurface(state);
  MakeToplevel(state, request);
  // No buffer: the compositor answers with the first configure, and the window appears with
  // the first frame.
  wl_surface_commit(surface);
  Flush();
}

void TWaylandBackend::MakeSurface(TWindowState& state) {
  wl_surface_add_listener(state.Surface, &TWindowListeners::Surface, state.Link.get());
  if (FFractional != nullptr && FViewporter != nullptr) {
    state.Fractional = wp_fractional_scale_manager_v1_get_fractional_scale(FFractional, state.Surface);
    wp_fractional_scale_v1_add_listener(state.Fractional, &TWindowListeners::Fractional, state.Link.get());
  }
  if (FViewporter != nullptr) state.Viewport = wp_viewporter_get_viewport(FViewporter, state.Surface);
  state.XdgSurface = xdg_wm_base_get_xdg_surface(FWmBase, state.Surface);
  xdg_surface_add_listener(state.XdgSurface, &TWindowListeners::XdgSurface, state.Link.get());
}

void TWaylandBackend::MakeToplevel(TWindowState& state, const TWindowRequest& request) {
  state.Toplevel = xdg_surface_get_toplevel(state.XdgSurface);
  xdg_toplevel_add_listener(state.Toplevel, &TWindowListeners::Toplevel, state.Link.get());
  const std::string appId =
      request.ClassName.empty() ? std::string(WindowClass()) : request.ClassName;
  xdg_toplevel_set_app_id(state.Toplevel, appId.c_str());
  xdg_toplevel_set_title(state.Toplevel, request.TitleUtf8.c_str());
  // Modal to the host's window, named by the handle the host exported; a compositor without
  // xdg-foreign gets the dialog without a parent, and says so once.
  if (!request.Parent.empty()) {
    if (FImporter != nullptr) {
      state.Parent = zxdg_importer_v2_import_toplevel(FImporter, request.Parent.c_str());
      zxdg_imported_v2_set_parent_of(state.Parent, state.Surface);
    } else if (!FParentNoted) {
      FParentNoted = true;
      Diagnostic("the Wayland display \"" + FDisplayName +
                 "\" offers no xdg-foreign: the dialog is not modal to the window given");
    }
  }
  // Exactly its size at the window's own scale, so a tiling compositor floats it rather than
  // stretching it.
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
}

void TWaylandBackend::SurfaceEnter(HWND window, wl_output* output) {
  TWindowState* state = FWindows.Find(window);
  if (state == nullptr || std::find(state->Outputs.begin(), state->Outputs.end(), output) != state->Outputs.end())
    return;
  state->Outputs.push_back(output);
  RescaleIfMoved(window);
}

void TWaylandBackend::SurfaceLeave(HWND window, wl_output* output) {
  if (TWindowState* state = FWindows.Find(window)) std::erase(state->Outputs, output);
  RescaleIfMoved(window);
}

void TWaylandBackend::PreferScale(HWND window, std::uint32_t scale120) {
  TWindowState* state = FWindows.Find(window);
  if (state == nullptr || scale120 == 0) return;
  state->PreferredScale = scale120 / 120.0;
  RescaleIfMoved(window);
}

void TWaylandBackend::ToplevelConfigure(HWND window, int width, int height, const wl_array& states) {
  TWindowState* state = FWindows.Find(window);
  if (state == nullptr) return;
  state->PendingWidth = std::max(0, width);
  state->PendingHeight = std::max(0, height);
  state->PendingActivated = false;
  const auto* first = static_cast<const std::uint32_t*>(states.data);
  for (std::size_t i = 0; i < states.size / sizeof(std::uint32_t); ++i)
    if (first[i] == XDG_TOPLEVEL_STATE_ACTIVATED) state->PendingActivated = true;
}

void TWaylandBackend::ToplevelClose(HWND window) {
  if (FWindows.Find(window) != nullptr) FPending.Push(TInputEvent::TKind::Close, window);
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
  // Not shown yet, or a frame on its way: that frame acknowledges it, laid out for it.
  if (!state->Shown || state->Committing) return;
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
  // Before the first frame there is nothing to lay out again, as Commit asks for the scale itself.
  // The comparison with the scale of the last commit keeps events that change nothing from causing
  // repaints.
  if (state != nullptr && state->Shown && OutputScale(state) != state->CommittedScale)
    FPending.Push(TInputEvent::TKind::Expose, window);
}

void TWaylandBackend::DestroyWindow(TWindowState& state) {
  state.Buffers.clear();
  if (state.Decoration != nullptr) zxdg_toplevel_decoration_v1_destroy(state.Decoration);
  if (state.Parent != nullptr) zxdg_imported_v2_destroy(state.Parent);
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
  ReleaseDisplay();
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
  // After a loss the title is dropped silently; Present and Screen are among the calls that report
  // it.
  if (state == nullptr || !FLostMessage.empty()) return;
  // The request needs a terminated string, which a string_view does not promise, hence the copy.
  xdg_toplevel_set_title(state->Toplevel, std::string(titleUtf8).c_str());
  wl_display_flush(FDisplay);
}

std::optional<TSurfaceLayout> TWaylandBackend::Layout(HWND window) const {
  const TWindowState* state = FWindows.Find(window);
  return state == nullptr ? std::nullopt : state->Current;
}

}  // namespace Win

// The module's entry, found by name when the wayland backend is asked for; the module's one
// exported symbol.
extern "C" __attribute__((visibility("default"))) Win::TBackend* EditaCreateWaylandBackend() {
  // The caller owns the returned object. The constructor's std::runtime_error, for a display that
  // cannot be reached or lacks a required global, passes through to the caller.
  return new Win::TWaylandBackend();
}
