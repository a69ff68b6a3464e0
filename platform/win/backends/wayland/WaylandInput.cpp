// The wayland backend's input: seats and the pointers, keyboards and touch screens they gain
// and lose, translated into the window system's input events; key repeat; the wait for input.
#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-cursor.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "backends/common/Scale.h"
#include "backends/wayland/TWaylandBackend.h"
#include "win/Windows.h"

namespace Win {
namespace {

using TKind = TInputEvent::TKind;
using TClock = std::chrono::steady_clock;

// A keymap larger than this is no keymap: it is not mapped.
constexpr std::uint32_t kLargestKeymap = 64u << 20;

}  // namespace

// -- Seats ----------------------------------------------------------------------------------

void TWaylandBackend::AddSeat(std::uint32_t name, std::uint32_t version) {
  auto seat = std::make_unique<TSeat>();
  seat->Backend = this;
  seat->Name = name;
  seat->Proxy = static_cast<wl_seat*>(wl_registry_bind(FRegistry, name, &wl_seat_interface, std::min(version, 5u)));
  static const wl_seat_listener kSeat = {
      .capabilities =
          [](void* data, wl_seat*, std::uint32_t capabilities) {
            auto* seat = static_cast<TSeat*>(data);
            seat->Backend->SeatCapabilities(*seat, capabilities);
          },
      .name = [](void*, wl_seat*, const char*) {},
  };
  wl_seat_add_listener(seat->Proxy, &kSeat, seat.get());
  FSeats.push_back(std::move(seat));
}

namespace {

template <typename TProxy>
void ReleaseDevice(TProxy*& proxy, void (*release)(TProxy*), void (*destroy)(TProxy*), std::uint32_t since) {
  if (proxy == nullptr) return;
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(proxy)) >= since)
    release(proxy);
  else
    destroy(proxy);
  proxy = nullptr;
}

}  // namespace

void TWaylandBackend::SeatCapabilities(TSeat& seat, std::uint32_t capabilities) {
  const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  const bool touch = (capabilities & WL_SEAT_CAPABILITY_TOUCH) != 0;

  if (pointer && seat.Pointer == nullptr) {
    seat.Pointer = wl_seat_get_pointer(seat.Proxy);
    static const wl_pointer_listener kPointer = {
        .enter =
            [](void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
              auto* seat = static_cast<TSeat*>(data);
              seat->PointerWindow = surface != nullptr ? seat->Backend->FWindows.WindowOf(surface) : NullWindow;
              seat->PointerSerial = serial;
              seat->PointerX = wl_fixed_to_double(x);
              seat->PointerY = wl_fixed_to_double(y);
              seat->ButtonDown = false;
              seat->Backend->ApplyCursor(*seat);
            },
        .leave =
            [](void* data, wl_pointer*, std::uint32_t, wl_surface*) {
              auto* seat = static_cast<TSeat*>(data);
              seat->PointerWindow = NullWindow;
              seat->ButtonDown = false;
            },
        .motion =
            [](void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
              auto* seat = static_cast<TSeat*>(data);
              seat->PointerX = wl_fixed_to_double(x);
              seat->PointerY = wl_fixed_to_double(y);
              int lx = 0, ly = 0;
              if (seat->ButtonDown && seat->Backend->ToLogical(seat->PointerWindow, seat->PointerX, seat->PointerY, lx, ly))
                seat->Backend->FPending.Push(TKind::PointerMove, seat->PointerWindow, lx, ly);
            },
        .button =
            [](void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button, std::uint32_t state) {
              auto* seat = static_cast<TSeat*>(data);
              int lx = 0, ly = 0;
              if (button != BTN_LEFT ||
                  !seat->Backend->ToLogical(seat->PointerWindow, seat->PointerX, seat->PointerY, lx, ly))
                return;
              const bool pressed = state == WL_POINTER_BUTTON_STATE_PRESSED;
              if (!pressed && !seat->ButtonDown) return;
              seat->ButtonDown = pressed;
              seat->Backend->FPending.Push(pressed ? TKind::PointerDown : TKind::PointerUp, seat->PointerWindow, lx, ly);
            },
        .axis = [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
        .frame = [](void*, wl_pointer*) {},
        .axis_source = [](void*, wl_pointer*, std::uint32_t) {},
        .axis_stop = [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
        .axis_discrete = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
        .axis_value120 = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
    };
    wl_pointer_add_listener(seat.Pointer, &kPointer, &seat);
  } else if (!pointer && seat.Pointer != nullptr) {
    ReleaseDevice(seat.Pointer, &wl_pointer_release, &wl_pointer_destroy, WL_POINTER_RELEASE_SINCE_VERSION);
    seat.PointerWindow = NullWindow;
    seat.ButtonDown = false;
  }

  if (keyboard && seat.Keyboard == nullptr) {
    seat.Keyboard = wl_seat_get_keyboard(seat.Proxy);
    static const wl_keyboard_listener kKeyboard = {
        .keymap =
            [](void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
              auto* seat = static_cast<TSeat*>(data);
              // Whatever was held was held under the old keymap.
              if (seat->Backend->FRepeatSeat == seat) seat->Backend->FRepeat.Stop();
              seat->Xkb.ClearKeymap();
              if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0 && size <= kLargestKeymap) {
                void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
                if (text != MAP_FAILED) {
                  seat->Xkb.SetKeymap({static_cast<const char*>(text), size});
                  munmap(text, size);
                }
              }
              close(fd);
            },
        .enter =
            [](void* data, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*) {
              auto* seat = static_cast<TSeat*>(data);
              seat->KeyboardWindow = surface != nullptr ? seat->Backend->FWindows.WindowOf(surface) : NullWindow;
            },
        .leave =
            [](void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
              auto* seat = static_cast<TSeat*>(data);
              const HWND window = seat->KeyboardWindow;
              seat->KeyboardWindow = NullWindow;
              if (window != NullWindow) seat->Backend->FocusLost(window);
            },
        .key =
            [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
              auto* seat = static_cast<TSeat*>(data);
              seat->Backend->KeyPressed(*seat, key, state == WL_KEYBOARD_KEY_STATE_PRESSED);
            },
        .modifiers =
            [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
               std::uint32_t locked, std::uint32_t group) {
              static_cast<TSeat*>(data)->Xkb.SetModifiers(depressed, latched, locked, group);
            },
        .repeat_info =
            [](void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
              static_cast<TSeat*>(data)->Backend->FRepeat.SetRate(rate, delay);
            },
    };
    wl_keyboard_add_listener(seat.Keyboard, &kKeyboard, &seat);
  } else if (!keyboard && seat.Keyboard != nullptr) {
    // A virtual keyboard that has gone: no leave comes, and nothing it held goes on repeating.
    ReleaseDevice(seat.Keyboard, &wl_keyboard_release, &wl_keyboard_destroy, WL_KEYBOARD_RELEASE_SINCE_VERSION);
    if (FRepeatSeat == &seat) {
      FRepeat.Stop();
      FRepeatSeat = nullptr;
    }
    seat.Xkb.ClearKeymap();
    seat.KeyboardWindow = NullWindow;
  }

  if (touch && seat.Touch == nullptr) {
    seat.Touch = wl_seat_get_touch(seat.Proxy);
    static const wl_touch_listener kTouch = {
        .down =
            [](void* data, wl_touch*, std::uint32_t, std::uint32_t, wl_surface* surface, std::int32_t id, wl_fixed_t x,
               wl_fixed_t y) {
              auto* seat = static_cast<TSeat*>(data);
              TWaylandBackend& backend = *seat->Backend;
              const HWND window = surface != nullptr ? backend.FWindows.WindowOf(surface) : NullWindow;
              int lx = 0, ly = 0;
              if (!backend.ToLogical(window, wl_fixed_to_double(x), wl_fixed_to_double(y), lx, ly)) return;
              seat->Touches[id] = {window, lx, ly};
              backend.FTouch.Begin({seat->Name, id}, window, lx, ly, backend.FPending);
            },
        .up =
            [](void* data, wl_touch*, std::uint32_t, std::uint32_t, std::int32_t id) {
              auto* seat = static_cast<TSeat*>(data);
              const auto found = seat->Touches.find(id);
              if (found == seat->Touches.end()) return;
              seat->Backend->FTouch.End({seat->Name, id}, found->second.X, found->second.Y, seat->Backend->FPending);
              seat->Touches.erase(found);
            },
        .motion =
            [](void* data, wl_touch*, std::uint32_t, std::int32_t id, wl_fixed_t x, wl_fixed_t y) {
              auto* seat = static_cast<TSeat*>(data);
              const auto found = seat->Touches.find(id);
              if (found == seat->Touches.end()) return;
              TSeat::TTouchPoint& point = found->second;
              if (!seat->Backend->ToLogical(point.Window, wl_fixed_to_double(x), wl_fixed_to_double(y), point.X,
                                            point.Y))
                return;
              seat->Backend->FTouch.Move({seat->Name, id}, point.X, point.Y, seat->Backend->FPending);
            },
        .frame = [](void*, wl_touch*) {},
        .cancel =
            [](void* data, wl_touch*) {
              // The compositor took the touches (a gesture of its own): no press ends in a click.
              auto* seat = static_cast<TSeat*>(data);
              TWaylandBackend& backend = *seat->Backend;
              for (const auto& [id, point] : seat->Touches) {
                if (!backend.FTouch.IsActive({seat->Name, id})) continue;
                backend.FTouch.Forget();
                backend.FPending.Push(TKind::Cancel, point.Window);
              }
              seat->Touches.clear();
            },
        .shape = [](void*, wl_touch*, std::int32_t, wl_fixed_t, wl_fixed_t) {},
        .orientation = [](void*, wl_touch*, std::int32_t, wl_fixed_t) {},
    };
    wl_touch_add_listener(seat.Touch, &kTouch, &seat);
  } else if (!touch && seat.Touch != nullptr) {
    ReleaseDevice(seat.Touch, &wl_touch_release, &wl_touch_destroy, WL_TOUCH_RELEASE_SINCE_VERSION);
    for (const auto& [id, point] : seat.Touches) {
      if (!FTouch.IsActive({seat.Name, id})) continue;
      FTouch.Forget();
      FPending.Push(TKind::Cancel, point.Window);
    }
    seat.Touches.clear();
  }
}

void TWaylandBackend::ReleaseSeat(TSeat& seat) {
  SeatCapabilities(seat, 0);
  if (seat.Proxy == nullptr) return;
  if (wl_seat_get_version(seat.Proxy) >= WL_SEAT_RELEASE_SINCE_VERSION)
    wl_seat_release(seat.Proxy);
  else
    wl_seat_destroy(seat.Proxy);
  seat.Proxy = nullptr;
}

void TWaylandBackend::ForgetWindow(TSeat& seat, HWND window) {
  if (seat.PointerWindow == window) {
    seat.PointerWindow = NullWindow;
    seat.ButtonDown = false;
  }
  if (seat.KeyboardWindow == window) seat.KeyboardWindow = NullWindow;
  std::erase_if(seat.Touches, [window](const auto& entry) { return entry.second.Window == window; });
}

bool TWaylandBackend::ToLogical(HWND window, double surfaceX, double surfaceY, int& x, int& y) {
  const TWindowState* state = window != NullWindow ? FWindows.Find(window) : nullptr;
  if (state == nullptr || !state->Current) return false;
  const TSurfaceLayout& layout = *state->Current;
  x = LogicalPixel(FrameCoordinate(surfaceX, layout.SurfaceWidth, layout.BufferWidth, layout.FrameX), state->Scale);
  y = LogicalPixel(FrameCoordinate(surfaceY, layout.SurfaceHeight, layout.BufferHeight, layout.FrameY), state->Scale);
  return true;
}

// -- Keys -----------------------------------------------------------------------------------

void TWaylandBackend::KeyPressed(TSeat& seat, std::uint32_t key, bool press) {
  const HWND window = seat.KeyboardWindow;
  if (window == NullWindow || FWindows.Find(window) == nullptr) return;
  if (!press) {
    if (const std::uint16_t virtualKey = seat.Xkb.Release(key)) FPending.PushKey(TKind::KeyUp, window, virtualKey);
    if (FRepeatSeat == &seat) FRepeat.Release(key);
    return;
  }
  const TXkbKeyboard::TKey pressed = seat.Xkb.Press(key);
  if (pressed.VirtualKey != 0) FPending.PushKey(TKind::KeyDown, window, pressed.VirtualKey);
  FPending.PushText(window, pressed.Text);
  FRepeat.Press(key, window, pressed.Repeats, TClock::now());
  FRepeatSeat = &seat;
}

void TWaylandBackend::RepeatDue() {
  const std::optional<std::uint32_t> key = FRepeat.Take(TClock::now());
  if (!key) return;
  const HWND window = FRepeat.Window();
  TSeat* seat = FRepeatSeat;
  if (seat == nullptr || seat->KeyboardWindow != window || FWindows.Find(window) == nullptr) {
    FRepeat.Stop();
    return;
  }
  const TXkbKeyboard::TKey pressed = seat->Xkb.Press(*key);
  if (pressed.VirtualKey != 0) FPending.PushKey(TKind::KeyDown, window, pressed.VirtualKey, true);
  FPending.PushText(window, pressed.Text);
}

void TWaylandBackend::FocusLost(HWND window) {
  if (FWindows.Find(window) == nullptr) return;
  FTouch.Forget();
  if (FRepeat.Window() == window) FRepeat.Stop();
  for (auto& seat : FSeats) seat->Xkb.ResetText();
  FPending.Push(TKind::Cancel, window);
}

// -- Cursor ---------------------------------------------------------------------------------

void TWaylandBackend::ApplyCursor(TSeat& seat) {
  if (seat.Pointer == nullptr || seat.PointerWindow == NullWindow || FCursorThemeMissing) return;
  const TWindowState* state = FWindows.Find(seat.PointerWindow);
  if (state == nullptr) return;
  const int scale = IntegerScale(OutputScale(state));
  if (FCursorTheme != nullptr && FCursorThemeScale != scale) {
    wl_cursor_theme_destroy(FCursorTheme);
    FCursorTheme = nullptr;
  }
  if (FCursorTheme == nullptr) {
    int size = 24;
    if (const char* asked = std::getenv("XCURSOR_SIZE")) size = std::clamp(std::atoi(asked), 8, 256);
    // XCURSOR_THEME names the theme; none found, libwayland-cursor's own few shapes serve.
    FCursorTheme = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), size * scale, FShm);
    FCursorThemeScale = scale;
    if (FCursorTheme == nullptr) {
      FCursorThemeMissing = true;  // the compositor's cursor stays
      return;
    }
  }
  const char* const waitNames[] = {"watch", "wait", "left_ptr_watch"};
  const char* const arrowNames[] = {"left_ptr", "default", "arrow"};
  wl_cursor* cursor = nullptr;
  for (const char* name : FCursorShape == TCursorShape::Wait ? waitNames : arrowNames)
    if (cursor == nullptr) cursor = wl_cursor_theme_get_cursor(FCursorTheme, name);
  if (cursor == nullptr || cursor->image_count == 0) return;
  wl_cursor_image* image = cursor->images[0];
  wl_buffer* buffer = wl_cursor_image_get_buffer(image);
  if (buffer == nullptr) return;
  if (FCursorSurface == nullptr) FCursorSurface = wl_compositor_create_surface(FCompositor);
  const int bufferScale = image->width % scale == 0 && image->height % scale == 0 ? scale : 1;
  wl_surface_set_buffer_scale(FCursorSurface, bufferScale);
  wl_surface_attach(FCursorSurface, buffer, 0, 0);
  wl_surface_damage_buffer(FCursorSurface, 0, 0, static_cast<std::int32_t>(image->width),
                           static_cast<std::int32_t>(image->height));
  wl_surface_commit(FCursorSurface);
  wl_pointer_set_cursor(seat.Pointer, seat.PointerSerial, FCursorSurface,
                        static_cast<std::int32_t>(image->hotspot_x) / bufferScale,
                        static_cast<std::int32_t>(image->hotspot_y) / bufferScale);
}

// -- Waiting --------------------------------------------------------------------------------

bool TWaylandBackend::WaitInput(TInputEvent& event, int timeoutMs, std::span<pollfd> watched) {
  const TClock::time_point deadline = TClock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  for (;;) {
    ThrowIfLost();
    if (FPending.Pop(event)) return true;
    RepeatDue();
    if (wl_display_dispatch_pending(FDisplay) < 0) Lost();
    if (!FPending.Empty()) continue;

    while (wl_display_prepare_read(FDisplay) != 0)
      if (wl_display_dispatch_pending(FDisplay) < 0) Lost();
    if (!FPending.Empty()) {
      wl_display_cancel_read(FDisplay);
      continue;
    }
    if (wl_display_flush(FDisplay) < 0 && errno != EAGAIN && errno != EPIPE) {
      wl_display_cancel_read(FDisplay);
      Lost();
    }
    const TClock::time_point now = TClock::now();
    TClock::time_point until = timeoutMs >= 0 ? deadline : TClock::time_point::max();
    if (const std::optional<TClock::time_point> due = FRepeat.Due()) until = std::min(until, *due);
    int wait = -1;
    if (until != TClock::time_point::max())
      wait = static_cast<int>(std::max<std::int64_t>(
          0, std::chrono::ceil<std::chrono::milliseconds>(until - now).count()));
    // The compositor first, then what the pump serves beside it.
    std::vector<pollfd>& fds = FWaitFds;
    fds.assign(1, {wl_display_get_fd(FDisplay), POLLIN, 0});
    fds.insert(fds.end(), watched.begin(), watched.end());
    const int ready = poll(fds.data(), fds.size(), wait);
    if (ready < 0) {
      const int error = errno;
      wl_display_cancel_read(FDisplay);
      if (error != EINTR) throw std::runtime_error(std::string("cannot wait for Wayland input: ") + std::strerror(error));
      continue;
    }
    bool served = false;
    for (std::size_t i = 0; i < watched.size(); ++i) {
      watched[i].revents = fds[i + 1].revents;
      served = served || watched[i].revents != 0;
    }
    if (ready > 0 && fds[0].revents != 0) {
      // A hung-up connection reads as its end, which marks the display in error.
      if (wl_display_read_events(FDisplay) < 0) Lost();
    } else {
      wl_display_cancel_read(FDisplay);
    }
    if (wl_display_dispatch_pending(FDisplay) < 0) Lost();
    RepeatDue();
    if (FPending.Pop(event)) return true;
    if (served) return false;
    if (timeoutMs >= 0 && TClock::now() >= deadline) return false;
  }
}

}  // namespace Win
