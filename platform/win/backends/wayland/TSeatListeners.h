// What libwayland calls for the wayland backend's seats and the devices they bring: wl_seat's
// capabilities, the pointer's, the keyboard's and the touch screen's events. Each listener is a
// named noexcept trampoline into TWaylandBackend's handlers (data: the seat); what fails there is
// kept by the backend and thrown after the dispatch (TWaylandBackend::Guarded).
#pragma once

#include <wayland-client.h>

namespace Win {

struct TSeatListeners {
  static const wl_seat_listener Seat;
  static const wl_pointer_listener Pointer;
  static const wl_keyboard_listener Keyboard;
  static const wl_touch_listener Touch;

 private:
  struct TCalls;  // the trampolines (TSeatListeners.cpp)
};

}  // namespace Win
