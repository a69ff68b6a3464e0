// Plugs a pointer into a wlroots compositor's seat (the wlr-virtual-pointer protocol) and keeps
// it there until killed, so that a headless compositor with no input devices has a pointer:
// the tests then move and press it with sway's own `seat - cursor` commands.
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

struct TGlobals {
  zwlr_virtual_pointer_manager_v1* Manager = nullptr;
  wl_seat* Seat = nullptr;
};

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  auto* globals = static_cast<TGlobals*>(data);
  if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0 && globals->Manager == nullptr)
    globals->Manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  else if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->Seat == nullptr)
    globals->Seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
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
    std::fprintf(stderr, "virtual pointer: the compositor offers no %s\n",
                 zwlr_virtual_pointer_manager_v1_interface.name);
    return 1;
  }
  zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.Manager, globals.Seat);
  if (wl_display_roundtrip(display) < 0) return 1;
  // Ready: the seat has a pointer now.
  std::puts("plugged");
  std::fflush(stdout);
  while (wl_display_dispatch(display) >= 0) {
  }
  return 0;
}
