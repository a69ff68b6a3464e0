// Plugs a keyboard into a wlroots compositor's seat (the virtual keyboard protocol) and types
// what a test writes into a FIFO, one command a line, for as long as it runs: unlike a program
// that brings a keyboard of its own for each call, the seat keeps one keyboard, one keymap
// (Brazilian ABNT2, so that ç has a key), and no key is lost while clients take a new keyboard.
//   key CODE 1|0   an evdev key pressed or released; the modifiers follow from the keymap
//   sync N         answered with "done N" on standard output once the compositor has it all
// Usage: wayland_virtual_keyboard FIFO [SEAT]; "plugged" on standard output once it is there.
#include <fcntl.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace {

struct TSeat {
  wl_seat* Proxy = nullptr;
  std::string Name;
};

struct TGlobals {
  zwp_virtual_keyboard_manager_v1* Manager = nullptr;
  std::vector<std::unique_ptr<TSeat>> Seats;
};

void SeatName(void* data, wl_seat*, const char* name) { static_cast<TSeat*>(data)->Name = name; }
void SeatCapabilities(void*, wl_seat*, std::uint32_t) {}
const wl_seat_listener kSeatListener = {.capabilities = &SeatCapabilities, .name = &SeatName};

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
  auto* globals = static_cast<TGlobals*>(data);
  if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0 && globals->Manager == nullptr) {
    globals->Manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && version >= 2) {
    auto seat = std::make_unique<TSeat>();
    seat->Proxy = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 2));
    wl_seat_add_listener(seat->Proxy, &kSeatListener, seat.get());
    globals->Seats.push_back(std::move(seat));
  }
}

void GlobalRemove(void*, wl_registry*, std::uint32_t) {}

std::uint32_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

// The keymap's text in an anonymous file, as the protocol hands it over; -1 when it cannot.
int KeymapFile(xkb_keymap* keymap, std::uint32_t& size) {
  char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  if (text == nullptr) return -1;
  size = static_cast<std::uint32_t>(std::strlen(text) + 1);
  const int fd = memfd_create("virtual-keymap", MFD_CLOEXEC);
  const bool written = fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size);
  std::free(text);
  if (!written && fd >= 0) close(fd);
  return written ? fd : -1;
}

int Fail(const char* what) {
  std::fprintf(stderr, "virtual keyboard: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Fail("usage: wayland_virtual_keyboard FIFO [SEAT]");
  const std::string seatName = argc > 2 ? argv[2] : "";
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return Fail("cannot connect to the compositor");
  TGlobals globals;
  static const wl_registry_listener listener = {&Global, &GlobalRemove};
  wl_registry_add_listener(wl_display_get_registry(display), &listener, &globals);
  wl_display_roundtrip(display);
  wl_display_roundtrip(display);
  TSeat* seat = nullptr;
  for (const auto& candidate : globals.Seats)
    if (seat == nullptr && (seatName.empty() || candidate->Name == seatName)) seat = candidate.get();
  if (globals.Manager == nullptr) return Fail("the compositor offers no zwp_virtual_keyboard_manager_v1");
  if (seat == nullptr) return Fail("the compositor has no such seat");

  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  const xkb_rule_names names{"evdev", "pc105", "br", "abnt2", nullptr};
  xkb_keymap* keymap =
      context != nullptr ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
  if (keymap == nullptr) return Fail("cannot compile the br abnt2 keymap");
  xkb_state* state = xkb_state_new(keymap);
  std::uint32_t size = 0;
  const int keymapFd = KeymapFile(keymap, size);
  if (keymapFd < 0) return Fail("cannot hand the keymap over");
  zwp_virtual_keyboard_v1* keyboard =
      zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.Manager, seat->Proxy);
  zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, keymapFd, size);
  close(keymapFd);
  if (wl_display_roundtrip(display) < 0) return Fail("the compositor refused the keyboard");
  std::puts("plugged");
  std::fflush(stdout);

  // Read and written: the FIFO never reads as ended while the test has it closed.
  FILE* commands = std::fopen(argv[1], "r+");
  if (commands == nullptr) return Fail("cannot open the FIFO");
  char line[256];
  while (std::fgets(line, sizeof line, commands) != nullptr) {
    std::istringstream in(line);
    std::string verb;
    unsigned value = 0, pressed = 0;
    in >> verb >> value >> pressed;
    if (verb == "key") {
      zwp_virtual_keyboard_v1_key(keyboard, NowMs(), value, pressed);
      // The compositor takes the modifiers from the keyboard's own requests, not its keys.
      xkb_state_update_key(state, value + 8, pressed != 0 ? XKB_KEY_DOWN : XKB_KEY_UP);
      zwp_virtual_keyboard_v1_modifiers(keyboard, xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED),
                                        xkb_state_serialize_mods(state, XKB_STATE_MODS_LATCHED),
                                        xkb_state_serialize_mods(state, XKB_STATE_MODS_LOCKED),
                                        xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE));
    } else if (verb == "sync") {
      if (wl_display_roundtrip(display) < 0) return Fail("the compositor went away");
      std::printf("done %u\n", value);
      std::fflush(stdout);
    }
  }
  return 0;
}
