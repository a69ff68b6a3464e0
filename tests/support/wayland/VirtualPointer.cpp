// Plugs a pointer into a wlroots compositor's seat (the wlr-virtual-pointer protocol) and keeps
// it there until killed, so that a headless compositor with no input devices has a pointer:
// the tests then move and press it with sway's own `seat - cursor` commands. The protocol's two
// interfaces are written out here from its documentation (the requests only; it has no events).
#include <signal.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

const wl_interface* kNoTypes[8] = {};

// zwlr_virtual_pointer_v1: motion, motion_absolute, button, axis, frame, axis_source,
// axis_stop, axis_discrete, destroy. Only destroy is sent: sway's cursor commands move it.
const wl_message kPointerRequests[] = {
    {"motion", "uff", kNoTypes},           {"motion_absolute", "uuuuu", kNoTypes},
    {"button", "uuu", kNoTypes},           {"axis", "uuf", kNoTypes},
    {"frame", "", kNoTypes},               {"axis_source", "u", kNoTypes},
    {"axis_stop", "uu", kNoTypes},         {"axis_discrete", "uufi", kNoTypes},
    {"destroy", "", kNoTypes},
};
const wl_interface kPointerInterface = {"zwlr_virtual_pointer_v1", 1, 9, kPointerRequests, 0, nullptr};

// zwlr_virtual_pointer_manager_v1: create_virtual_pointer(seat, new id), destroy.
const wl_interface* kCreateTypes[] = {&wl_seat_interface, &kPointerInterface};
const wl_message kManagerRequests[] = {
    {"create_virtual_pointer", "?on", kCreateTypes},
    {"destroy", "", kNoTypes},
};
const wl_interface kManagerInterface = {"zwlr_virtual_pointer_manager_v1", 1, 2, kManagerRequests, 0, nullptr};

struct TGlobals {
  wl_proxy* Manager = nullptr;
  wl_proxy* Seat = nullptr;
};

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  auto* globals = static_cast<TGlobals*>(data);
  if (std::strcmp(interface, kManagerInterface.name) == 0 && globals->Manager == nullptr)
    globals->Manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &kManagerInterface, 1));
  else if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->Seat == nullptr)
    globals->Seat = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}

void GlobalRemove(void*, wl_registry*, std::uint32_t) {}

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::perror("virtual pointer: cannot connect to the compositor");
    return 1;
  }
  TGlobals globals;
  static const wl_registry_listener listener = {&Global, &GlobalRemove};
  wl_registry_add_listener(wl_display_get_registry(display), &listener, &globals);
  wl_display_roundtrip(display);
  if (globals.Manager == nullptr || globals.Seat == nullptr) {
    std::fprintf(stderr, "virtual pointer: the compositor offers no %s\n", kManagerInterface.name);
    return 1;
  }
  wl_proxy_marshal_flags(globals.Manager, 0, &kPointerInterface, 1, 0, globals.Seat, nullptr);
  if (wl_display_roundtrip(display) < 0) return 1;
  // Ready: the seat has a pointer now.
  std::puts("plugged");
  std::fflush(stdout);
  while (wl_display_dispatch(display) >= 0) {
  }
  return 0;
}
