// The trampolines of the seats' listeners: each finds its seat and backend and hands the event
// to the handler, never letting an exception into libwayland's C frames. Events the backend has
// no use for are named and ignored.
#include "backends/wayland/TSeatListeners.h"

#include <unistd.h>

#include "backends/wayland/TWaylandBackend.h"

namespace Win {

// Passes seat, pointer, keyboard and touch events from libwayland to the backend through four
// static tables of plain function pointers. The data pointer registered with each listener must be
// the TSeat itself, as it is cast back unchecked. Most events reach a backend handler through
// Guarded, their fixed-point coordinates turned into doubles and their button or key state into a
// boolean. A few only update state kept in the seat or the backend, and the others have empty
// bodies.
struct TSeatListeners::TCalls {
  using TSeat = TWaylandBackend::TSeat;

  static TSeat& SeatOf(void* data) { return *static_cast<TSeat*>(data); }
  template <typename TCall>
  static void Guarded(void* data, TCall&& call) noexcept {
    TSeat& seat = SeatOf(data);
    // The backend's Guarded takes a closure without arguments, so the backend and seat are bound
    // here. An exception that got past it would meet this function's noexcept and end the process.
    seat.Backend->Guarded([&] { call(*seat.Backend, seat); });
  }

  static void Capabilities(void* data, wl_seat*, std::uint32_t capabilities) noexcept {
    Guarded(data, [&](TWaylandBackend& backend, TSeat& seat) {
      // A bit mask of everything the seat has now, not a change: 3 is pointer (1) and keyboard (2)
      // without touch (4).
      backend.SeatCapabilities(seat, capabilities);
    });
  }
  // Empty but needed: libwayland aborts the process when an event arrives whose listener entry is
  // null.
  static void SeatName(void*, wl_seat*, const char*) noexcept {}

  // -- Pointer
  static void PointerEnter(void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface,
                           wl_fixed_t x, wl_fixed_t y) noexcept {
    Guarded(data, [&](TWaylandBackend& backend, TSeat& seat) {
      // wl_fixed_t counts 1/256 of a unit, so 384 becomes 1.5; the position is relative to the
      // surface's corner.
      backend.PointerEnter(seat, serial, surface, wl_fixed_to_double(x), wl_fixed_to_double(y));
    });
  }
  static void PointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface*) noexcept {
    TSeat& seat = SeatOf(data);
    // Plain stores that cannot throw, so no Guarded. Clearing ButtonDown keeps a press begun in
    // the old window from counting as held in the next one entered.
    seat.PointerWindow = NullWindow;
    seat.ButtonDown = false;
  }
  static void PointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x,
                            wl_fixed_t y) noexcept {
    Guarded(data, [&](TWaylandBackend& backend, TSeat& seat) {
      backend.PointerMotion(seat, wl_fixed_to_double(x), wl_fixed_to_double(y));
    });
  }
  static void PointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t,
                            std::uint32_t button, std::uint32_t state) noexcept {
    Guarded(data, [&](TWaylandBackend& backend, TSeat& seat) {
      // The button goes on as its evdev code (272 is the left one).
      backend.PointerButton(seat, button, state == WL_POINTER_BUTTON_STATE_PRESSED);
    });
  }
  static void PointerAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) noexcept {}
  static void PointerFrame(void*, wl_pointer*) noexcept {}
  static void PointerAxisSource(void*, wl_pointer*, std::uint32_t) noexcept {}
  static void PointerAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) noexcept {}
  static void PointerAxisSteps(void*, wl_pointer*, std::uint32_t, std::int32_t) noexcept {}

  // -- Keyboard
  static void Keymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd,
                     std::uint32_t size) noexcept {
    Guarded(data, [&](TWaylandBackend& backend, TSeat& seat) {
      backend.KeyboardKeymap(seat, format, fd, size);
    });
    // The descriptor is the client's to close. Guarded lets no exception out, so this line is
    // reached even when the handler fails; the handler must not close it too.
    close(fd);
  }
  static void KeyboardEnter(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface,
                            wl_array*) noexcept {
    // The array of keys already down is dropped here: the handler learns the surface only.
    Guarded(data,
            [&](TWaylandBackend& backend, TSeat& seat) { backend.KeyboardEnter(seat, surface); });
  }
  static void KeyboardLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) noexcept {
    Guarded(data, [&](TWaylandBackend& backend, TSeat& seat) { backend.KeyboardLeave(seat); });
  }
  static void Key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
                  std::uint32_t state) noexcept {
    Guarded(data, [&](TWaylandBackend& backend, TSeat& seat) {
      // The key is the evdev code as sent, without the 8 that xkb keycodes add: A is 30 here and
      // 38 there.
      backend.KeyPressed(seat, key, state == WL_KEYBOARD_KEY_STATE_PRESSED);
    });
  }
  static void Modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                        std::uint32_t latched, std::uint32_t locked, std::uint32_t group) noexcept {
    // Runs outside Guarded, so a throw from SetModifiers would end the process.
    SeatOf(data).Xkb.SetModifiers(depressed, latched, locked, group);
  }
  static void RepeatInfo(void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay) noexcept {
    // The repeat state belongs to the backend, not the seat, so the rate announced last holds for
    // every seat. A rate of 25 means one repeat each 40 ms.
    SeatOf(data).Backend->FRepeat.SetRate(rate, delay);
  }

  // -- Touch
  static void TouchDown(void* data, wl_touch*, std::uint32_t, std::uint32_t, wl_surface* surface,
                        std::int32_t id, wl_fixed_t x, wl_fixed_t y) noexcept {
    Guarded(data, [&](TWaylandBackend& backend, TSeat& seat) {
      // The id names this finger until its up event. Later motion and up events carry the id but
      // no surface, so the window must be remembered from here.
      backend.TouchDown(seat, surface, id, wl_fixed_to_double(x), wl_fixed_to_double(y));
    });
  }
  static void TouchUp(void* data, wl_touch*, std::uint32_t, std::uint32_t,
                      std::int32_t id) noexcept {
    Guarded(data, [&](TWaylandBackend& backend, TSeat& seat) { backend.TouchUp(seat, id); });
  }
  static void TouchMotion(void* data, wl_touch*, std::uint32_t, std::int32_t id, wl_fixed_t x,
                          wl_fixed_t y) noexcept {
    Guarded(data, [&](TWaylandBackend& backend, TSeat& seat) {
      backend.TouchMotion(seat, id, wl_fixed_to_double(x), wl_fixed_to_double(y));
    });
  }
  static void TouchFrame(void*, wl_touch*) noexcept {}
  // The compositor took the touches (a gesture of its own): no press ends in a click.
  static void TouchCancel(void* data, wl_touch*) noexcept {
    Guarded(data, [&](TWaylandBackend& backend, TSeat& seat) { backend.CancelTouches(seat); });
  }
  static void TouchShape(void*, wl_touch*, std::int32_t, wl_fixed_t, wl_fixed_t) noexcept {}
  static void TouchOrientation(void*, wl_touch*, std::int32_t, wl_fixed_t) noexcept {}
};

// libwayland keeps the table's address, not a copy, so the tables have static storage. Binding a
// higher protocol version needs entries for the events it adds.
const wl_seat_listener TSeatListeners::Seat = {.capabilities = &TCalls::Capabilities,
                                               .name = &TCalls::SeatName};

// The last two entries share one empty function, as both events have the same signature.
const wl_pointer_listener TSeatListeners::Pointer = {
    .enter = &TCalls::PointerEnter,
    .leave = &TCalls::PointerLeave,
    .motion = &TCalls::PointerMotion,
    .button = &TCalls::PointerButton,
    .axis = &TCalls::PointerAxis,
    .frame = &TCalls::PointerFrame,
    .axis_source = &TCalls::PointerAxisSource,
    .axis_stop = &TCalls::PointerAxisStop,
    .axis_discrete = &TCalls::PointerAxisSteps,
    .axis_value120 = &TCalls::PointerAxisSteps,
};

const wl_keyboard_listener TSeatListeners::Keyboard = {
    .keymap = &TCalls::Keymap,
    .enter = &TCalls::KeyboardEnter,
    .leave = &TCalls::KeyboardLeave,
    .key = &TCalls::Key,
    .modifiers = &TCalls::Modifiers,
    .repeat_info = &TCalls::RepeatInfo,
};

const wl_touch_listener TSeatListeners::Touch = {
    .down = &TCalls::TouchDown,
    .up = &TCalls::TouchUp,
    .motion = &TCalls::TouchMotion,
    .frame = &TCalls::TouchFrame,
    .cancel = &TCalls::TouchCancel,
    .shape = &TCalls::TouchShape,
    .orientation = &TCalls::TouchOrientation,
};

}  // namespace Win
