// The wayland backend's input: seats and the pointers, keyboards and touch screens they gain
// and lose, translated into the window system's input events; key repeat; the cursor; the wait
// for input. The listeners that call these handlers are in TSeatListeners.cpp.
#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/mman.h>
#include <wayland-client.h>
#include <wayland-cursor.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "backends/common/Scale.h"
#include "backends/common/WatchedPoll.h"
#include "backends/wayland/TSeatListeners.h"
#include "backends/wayland/TWaylandBackend.h"
#include "win/Windows.h"

namespace Win {
namespace {

using TKind = TInputEvent::TKind;
using TClock = std::chrono::steady_clock;

// A keymap larger than this is no keymap: it is not mapped.
constexpr std::uint32_t kLargestKeymap = 64u << 20;

// Takes the proxy by reference and nulls it, because the Update methods read a null proxy as a
// device the seat does not have. Devices older than since have no release request, so only the
// client's object is destroyed.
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

// -- Seats ----------------------------------------------------------------------------------

void TWaylandBackend::AddSeat(std::uint32_t name, std::uint32_t version) {
  auto seat = std::make_unique<TSeat>();
  seat->Backend = this;
  seat->Name = name;
  // Version 5 is the highest asked for. The pointers, keyboards and touch screens made from the
  // seat inherit its version, so raising it would bring events that the listeners in
  // TSeatListeners must then handle.
  seat->Proxy = static_cast<wl_seat*>(wl_registry_bind(FRegistry, name, &wl_seat_interface, std::min(version, 5u)));
  // The seat's address goes to its listener and later to those of its devices. It is held by
  // unique_ptr so that it does not move when FSeats grows.
  wl_seat_add_listener(seat->Proxy, &TSeatListeners::Seat, seat.get());
  FSeats.push_back(std::move(seat));
}

void TWaylandBackend::RemoveSeat(std::uint32_t name) {
  const auto found = std::find_if(FSeats.begin(), FSeats.end(), [name](const auto& seat) { return seat->Name == name; });
  if (found == FSeats.end()) return;
  // Done while the seat is still whole, since letting its keys and touches go reads its keymap,
  // window and touch points.
  ReleaseSeat(**found);
  // FRepeatSeat is a plain pointer and must not outlive the seat erased below.
  if (FRepeatSeat == found->get()) {
    FRepeat.Stop();
    FRepeatSeat = nullptr;
  }
  FSeats.erase(found);
}

// The compositor sends the full set of capabilities each time, not the change. Each Update method
// compares its bit with the proxy it holds, so a repeated set does nothing.
void TWaylandBackend::SeatCapabilities(TSeat& seat, std::uint32_t capabilities) {
  UpdatePointer(seat, (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0);
  UpdateKeyboard(seat, (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0);
  UpdateTouch(seat, (capabilities & WL_SEAT_CAPABILITY_TOUCH) != 0);
}

void TWaylandBackend::UpdatePointer(TSeat& seat, bool present) {
  if (present && seat.Pointer == nullptr) {
    seat.Pointer = wl_seat_get_pointer(seat.Proxy);
    wl_pointer_add_listener(seat.Pointer, &TSeatListeners::Pointer, &seat);
  } else if (!present && seat.Pointer != nullptr) {
    ReleaseDevice(seat.Pointer, &wl_pointer_release, &wl_pointer_destroy, WL_POINTER_RELEASE_SINCE_VERSION);
    // With the device gone no leave will come, so the window and the button state are reset here.
    seat.PointerWindow = NullWindow;
    seat.ButtonDown = false;
  }
}

void TWaylandBackend::UpdateKeyboard(TSeat& seat, bool present) {
  if (present && seat.Keyboard == nullptr) {
    seat.Keyboard = wl_seat_get_keyboard(seat.Proxy);
    wl_keyboard_add_listener(seat.Keyboard, &TSeatListeners::Keyboard, &seat);
  } else if (!present && seat.Keyboard != nullptr) {
    // A keyboard that has gone (a virtual one whose program ended) sends no leave and no
    // releases: what it held is let go here, and nothing of it goes on repeating.
    ReleaseDevice(seat.Keyboard, &wl_keyboard_release, &wl_keyboard_destroy, WL_KEYBOARD_RELEASE_SINCE_VERSION);
    // Has to come before the two lines below: the virtual keys are worked out from the keymap, and
    // the releases go to KeyboardWindow. With either cleared first, no KeyUp would be pushed.
    ReleaseHeldKeys(seat);
    seat.Xkb.ClearKeymap();
    seat.KeyboardWindow = NullWindow;
  }
}

void TWaylandBackend::UpdateTouch(TSeat& seat, bool present) {
  if (present && seat.Touch == nullptr) {
    seat.Touch = wl_seat_get_touch(seat.Proxy);
    wl_touch_add_listener(seat.Touch, &TSeatListeners::Touch, &seat);
  } else if (!present && seat.Touch != nullptr) {
    ReleaseDevice(seat.Touch, &wl_touch_release, &wl_touch_destroy, WL_TOUCH_RELEASE_SINCE_VERSION);
    // No up or cancel will follow from a touch screen that has gone, so its open touches end here.
    CancelTouches(seat);
  }
}

void TWaylandBackend::ReleaseSeat(TSeat& seat) {
  // Reporting no capabilities releases all the devices through their usual path before the seat
  // itself goes. Calling this again is harmless, as every proxy is null by then.
  SeatCapabilities(seat, 0);
  if (seat.Proxy == nullptr) return;
  if (wl_seat_get_version(seat.Proxy) >= WL_SEAT_RELEASE_SINCE_VERSION)
    wl_seat_release(seat.Proxy);
  else
    wl_seat_destroy(seat.Proxy);
  seat.Proxy = nullptr;
}

// Drops what the seat remembers of the window and pushes no events. Later pointer, key or touch
// events then find no window and are ignored.
void TWaylandBackend::ForgetWindow(TSeat& seat, HWND window) {
  if (seat.PointerWindow == window) {
    seat.PointerWindow = NullWindow;
    seat.ButtonDown = false;
  }
  if (seat.KeyboardWindow == window) seat.KeyboardWindow = NullWindow;
  std::erase_if(seat.Touches, [window](const auto& entry) { return entry.second.Window == window; });
}

// Maps a surface position through the layout last committed, as that is the frame on screen, even
// if a configure has since asked for another size. Returns false, leaving x and y untouched, when
// the window is unknown or has shown no frame yet.
bool TWaylandBackend::ToLogical(HWND window, double surfaceX, double surfaceY, int& x, int& y) {
  const TWindowState* state = window != NullWindow ? FWindows.Find(window) : nullptr;
  if (state == nullptr || !state->Current) return false;
  const TSurfaceLayout& layout = *state->Current;
  x = LogicalPixel(FrameCoordinate(surfaceX, layout.SurfaceWidth, layout.BufferWidth, layout.FrameX), state->Scale);
  y = LogicalPixel(FrameCoordinate(surfaceY, layout.SurfaceHeight, layout.BufferHeight, layout.FrameY), state->Scale);
  return true;
}

// -- Pointer --------------------------------------------------------------------------------

void TWaylandBackend::PointerEnter(TSeat& seat, std::uint32_t serial, wl_surface* surface, double x, double y) {
  // The surface is null when the client destroyed it while the event was on its way.
  seat.PointerWindow = surface != nullptr ? FWindows.WindowOf(surface) : NullWindow;
  // wl_pointer_set_cursor is honoured only with the serial of the latest enter, so it is kept for
  // later cursor changes too.
  seat.PointerSerial = serial;
  seat.PointerX = x;
  seat.PointerY = y;
  seat.ButtonDown = false;
  // The cursor image is undefined after an enter until the client sets one.
  ApplyCursor(seat);
}

void TWaylandBackend::PointerMotion(TSeat& seat, double x, double y) {
  // Kept even when no move is pushed, because button events carry no position and PointerButton
  // uses this one.
  seat.PointerX = x;
  seat.PointerY = y;
  int lx = 0, ly = 0;
  // Moves are reported only while the left button is down; plain hovering pushes nothing.
  if (seat.ButtonDown && ToLogical(seat.PointerWindow, x, y, lx, ly))
    FPending.Push(TKind::PointerMove, seat.PointerWindow, lx, ly);
}

void TWaylandBackend::PointerButton(TSeat& seat, std::uint32_t button, bool pressed) {
  int lx = 0, ly = 0;
  if (button != BTN_LEFT || !ToLogical(seat.PointerWindow, seat.PointerX, seat.PointerY, lx, ly)) return;
  // A release whose press was not seen over this window is dropped, so a PointerUp always follows
  // a PointerDown. Entering a surface resets ButtonDown, which makes a release after that such a
  // case.
  if (!pressed && !seat.ButtonDown) return;
  seat.ButtonDown = pressed;
  FPending.Push(pressed ? TKind::PointerDown : TKind::PointerUp, seat.PointerWindow, lx, ly);
}

// -- Keyboard -------------------------------------------------------------------------------

// The descriptor is the listener's to close.
void TWaylandBackend::KeyboardKeymap(TSeat& seat, std::uint32_t format, int fd, std::uint32_t size) {
  // Whatever was held was held under the old keymap.
  ReleaseHeldKeys(seat);
  // Cleared before the checks, so a keymap that is refused or cannot be mapped leaves the seat
  // with none. Keys then yield virtual key 0 and no text, and nothing is pushed for them.
  seat.Xkb.ClearKeymap();
  // The limit is 64 << 20, or 67108864 bytes; a size of exactly that is still accepted. A size of
  // 0 is turned away here because mmap fails on it.
  if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0 || size > kLargestKeymap) return;
  // The mapping is private because the compositor may share one read-only descriptor among its
  // clients, for which a shared mapping can be refused.
  void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (text == MAP_FAILED) return;
  seat.Xkb.SetKeymap({static_cast<const char*>(text), size});
  // The text can be unmapped at once, since xkbcommon compiles it into a keymap of its own.
  munmap(text, size);
}

void TWaylandBackend::KeyboardEnter(TSeat& seat, wl_surface* surface) {
  seat.KeyboardWindow = surface != nullptr ? FWindows.WindowOf(surface) : NullWindow;
}

void TWaylandBackend::KeyboardLeave(TSeat& seat) {
  const HWND window = seat.KeyboardWindow;
  seat.KeyboardWindow = NullWindow;
  // The held keys are forgotten without a KeyUp for each; the Cancel that FocusLost pushes stands
  // for them all.
  seat.HeldKeys.clear();
  if (window != NullWindow) FocusLost(window);
}

void TWaylandBackend::KeyPressed(TSeat& seat, std::uint32_t key, bool press) {
  // Erasing before adding keeps each key in the list once, even if its press is reported twice.
  // The list is updated before the window is checked, so a key released over no window does not
  // stay held.
  std::erase(seat.HeldKeys, key);
  if (press) seat.HeldKeys.push_back(key);
  const HWND window = seat.KeyboardWindow;
  if (window == NullWindow || FWindows.Find(window) == nullptr) return;
  if (!press) {
    if (const std::uint16_t virtualKey = seat.Xkb.Release(key)) FPending.PushKey(TKind::KeyUp, window, virtualKey);
    // Key codes are shared between seats, so releasing a key on one seat must not stop another
    // seat's repeat of the same code.
    if (FRepeatSeat == &seat) FRepeat.Release(key);
    return;
  }
  // Press adds 8 to the evdev code, so key 30 is looked up as XKB keycode 38. It may change a
  // pending dead accent, so it is called once per press, and the KeyDown goes out ahead of the
  // text. With Ctrl active the text is empty and only the KeyDown is pushed.
  const TXkbKeyboard::TKey pressed = seat.Xkb.Press(key);
  if (pressed.VirtualKey != 0) FPending.PushKey(TKind::KeyDown, window, pressed.VirtualKey);
  FPending.PushText(window, pressed.Text);
  FRepeat.Press(key, window, pressed.Repeats, TClock::now());
  FRepeatSeat = &seat;
}

// The keys the seat's keyboard holds are let go as if released: the window hears each one's
// release, and the repeat stops.
void TWaylandBackend::ReleaseHeldKeys(TSeat& seat) {
  // The repeat is stopped before the window is checked, so it ends even when nobody can be told of
  // the releases.
  if (FRepeatSeat == &seat) {
    FRepeat.Stop();
    FRepeatSeat = nullptr;
  }
  // The list is emptied in the same step as it is copied, so a second call finds nothing and no
  // key is released twice.
  const std::vector<std::uint32_t> held = std::exchange(seat.HeldKeys, {});
  const HWND window = seat.KeyboardWindow;
  if (window == NullWindow || FWindows.Find(window) == nullptr) return;
  for (const std::uint32_t key : held)
    if (const std::uint16_t virtualKey = seat.Xkb.Release(key)) FPending.PushKey(TKind::KeyUp, window, virtualKey);
}

void TWaylandBackend::RepeatDue() {
  // Take yields a key only when a repeat is due, so calling this at any moment is harmless.
  const std::optional<std::uint32_t> key = FRepeat.Take(TClock::now());
  if (!key) return;
  const HWND window = FRepeat.Window();
  TSeat* seat = FRepeatSeat;
  // Focus may have moved, or the window or seat gone, since the key went down. The repeat is then
  // stopped rather than typed into another window.
  if (seat == nullptr || seat->KeyboardWindow != window || FWindows.Find(window) == nullptr) {
    FRepeat.Stop();
    return;
  }
  // The key is looked up again rather than remembered, so the text follows the modifiers as they
  // are now.
  const TXkbKeyboard::TKey pressed = seat->Xkb.Press(*key);
  if (pressed.VirtualKey != 0) FPending.PushKey(TKind::KeyDown, window, pressed.VirtualKey, true);
  FPending.PushText(window, pressed.Text);
}

void TWaylandBackend::FocusLost(HWND window) {
  if (FWindows.Find(window) == nullptr) return;
  FTouch.Forget();
  if (FRepeat.Window() == window) FRepeat.Stop();
  // A dead accent typed before the loss must not combine with the first letter typed after focus
  // returns.
  for (auto& seat : FSeats) seat->Xkb.ResetText();
  FPending.Push(TKind::Cancel, window);
}

// -- Touch ----------------------------------------------------------------------------------

void TWaylandBackend::TouchDown(TSeat& seat, wl_surface* surface, std::int32_t id, double x, double y) {
  const HWND window = surface != nullptr ? FWindows.WindowOf(surface) : NullWindow;
  int lx = 0, ly = 0;
  if (!ToLogical(window, x, y, lx, ly)) return;
  // The position is stored in logical pixels because wl_touch's up event has none: TouchUp ends
  // the touch where it was last seen.
  seat.Touches[id] = {window, lx, ly};
  // Touch ids are unique only within one seat, so the seat's global name is part of the key.
  FTouch.Begin({seat.Name, id}, window, lx, ly, FPending);
}

void TWaylandBackend::TouchUp(TSeat& seat, std::int32_t id) {
  const auto found = seat.Touches.find(id);
  if (found == seat.Touches.end()) return;
  FTouch.End({seat.Name, id}, found->second.X, found->second.Y, FPending);
  seat.Touches.erase(found);
}

void TWaylandBackend::TouchMotion(TSeat& seat, std::int32_t id, double x, double y) {
  const auto found = seat.Touches.find(id);
  if (found == seat.Touches.end()) return;
  TSeat::TTouchPoint& point = found->second;
  // A touch stays with the window it began on, even when the finger leaves it. If the position
  // cannot be mapped, the point keeps its last place and no move is passed on.
  if (ToLogical(point.Window, x, y, point.X, point.Y)) FTouch.Move({seat.Name, id}, point.X, point.Y, FPending);
}

void TWaylandBackend::CancelTouches(TSeat& seat) {
  for (const auto& [id, point] : seat.Touches) {
    // Only a finger FTouch is following leads to a Cancel; the others are dropped without an
    // event.
    if (!FTouch.IsActive({seat.Name, id})) continue;
    FTouch.Forget();
    FPending.Push(TKind::Cancel, point.Window);
  }
  seat.Touches.clear();
}

// -- Cursor ---------------------------------------------------------------------------------

void TWaylandBackend::SetCursor(TCursorShape shape) {
  // Stored before the connection is checked, and used by each later ApplyCursor, such as the one
  // on PointerEnter.
  FCursorShape = shape;
  if (!FLostMessage.empty()) return;
  for (auto& seat : FSeats) ApplyCursor(*seat);
  // Sent now rather than at the next wait, so a wait cursor shows even if the program goes
  // straight into long work.
  wl_display_flush(FDisplay);
}

// The theme at this scale, loaded when first needed; false when there is none.
bool TWaylandBackend::LoadCursorTheme(int scale) {
  // One theme is kept at a time. A change of scale destroys it together with its cursors and
  // buffers, so no wl_cursor may be kept across calls.
  if (FCursorTheme != nullptr && FCursorThemeScale != scale) {
    wl_cursor_theme_destroy(FCursorTheme);
    FCursorTheme = nullptr;
  }
  if (FCursorTheme != nullptr) return true;
  int size = 24;
  // Text that is not a number reads as 0 and becomes 8, while 500 becomes 256. The scale is
  // applied after the clamp, so the default of 24 at scale 2 loads 48-pixel images.
  if (const char* asked = std::getenv("XCURSOR_SIZE")) size = std::clamp(std::atoi(asked), 8, 256);
  // XCURSOR_THEME names the theme; none found, libwayland-cursor's own few shapes serve.
  FCursorTheme = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), size * scale, FShm);
  FCursorThemeScale = scale;
  FCursorThemeMissing = FCursorTheme == nullptr;  // the compositor's cursor stays
  return !FCursorThemeMissing;
}

void TWaylandBackend::ApplyCursor(TSeat& seat) {
  // Once a theme has failed to load, FCursorThemeMissing keeps each pointer enter from searching
  // the disk again.
  if (seat.Pointer == nullptr || seat.PointerWindow == NullWindow || FCursorThemeMissing) return;
  const TWindowState* state = FWindows.Find(seat.PointerWindow);
  if (state == nullptr) return;
  const int scale = IntegerScale(OutputScale(state));
  if (!LoadCursorTheme(scale)) return;
  // The names are alternatives, tried in order until the theme has one. Both arrays need the same
  // length: otherwise the conditional in the loop below turns them into pointers, and the
  // range-for no longer compiles.
  const char* const waitNames[] = {"watch", "wait", "left_ptr_watch"};
  const char* const arrowNames[] = {"left_ptr", "default", "arrow"};
  wl_cursor* cursor = nullptr;
  for (const char* name : FCursorShape == TCursorShape::Wait ? waitNames : arrowNames)
    if (cursor == nullptr) cursor = wl_cursor_theme_get_cursor(FCursorTheme, name);
  if (cursor == nullptr || cursor->image_count == 0) return;
  // Only the first image is shown, so an animated cursor stands still.
  wl_cursor_image* image = cursor->images[0];
  // The buffer belongs to the cursor theme and must not be destroyed here.
  wl_buffer* buffer = wl_cursor_image_get_buffer(image);
  if (buffer == nullptr) return;
  if (FCursorSurface == nullptr) FCursorSurface = wl_compositor_create_surface(FCompositor);
  // A buffer's size has to be a multiple of its scale, and a theme may lack the size asked for. A
  // 48x48 image at scale 2 keeps 2, and a hotspot of 8 is sent as 4 in surface units; a 33x33
  // image falls back to scale 1.
  const int bufferScale = image->width % scale == 0 && image->height % scale == 0 ? scale : 1;
  wl_surface_set_buffer_scale(FCursorSurface, bufferScale);
  wl_surface_attach(FCursorSurface, buffer, 0, 0);
  // Damage is counted in surface units. The size in pixels is never smaller than that, so the
  // whole cursor is covered.
  wl_surface_damage_buffer(FCursorSurface, 0, 0, static_cast<std::int32_t>(image->width),
                           static_cast<std::int32_t>(image->height));
  wl_surface_commit(FCursorSurface);
  wl_pointer_set_cursor(seat.Pointer, seat.PointerSerial, FCursorSurface,
                        static_cast<std::int32_t>(image->hotspot_x) / bufferScale,
                        static_cast<std::int32_t>(image->hotspot_y) / bufferScale);
}

// -- Waiting --------------------------------------------------------------------------------

bool TWaylandBackend::WaitInput(TInputEvent& event, int timeoutMs, std::span<pollfd> watched) {
  // A negative timeout waits without end, and the deadline is then not used. With 0 the loop still
  // polls once before giving up.
  const TClock::time_point deadline = TClock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  for (;;) {
    ThrowIfLost();
    if (FPending.Pop(event)) return true;
    RepeatDue();
    Dispatch();
    // Input that Dispatch has just queued is returned from the top of the loop without sleeping in
    // poll.
    if (!FPending.Empty()) continue;
    const bool served = WaitOnce(PollTimeout(timeoutMs, deadline), watched);
    // The wait may have ended because a repeat fell due; its KeyDown is pushed here so that the
    // Pop below finds it.
    RepeatDue();
    if (FPending.Pop(event)) return true;
    // False means either that the time ran out or that a watched descriptor is ready, so the
    // caller has to look at the descriptors. Input is returned ahead of both.
    if (served) return false;
    if (timeoutMs >= 0 && TClock::now() >= deadline) return false;
  }
}

// Milliseconds to the deadline or the next repeat, whichever is first; -1: no end.
int TWaylandBackend::PollTimeout(int timeoutMs, TClock::time_point deadline) const {
  // With 100 ms left and a repeat due in 25 ms the result is 25. A moment already past gives 0,
  // and with neither a deadline nor a repeat the result is -1.
  TClock::time_point until = timeoutMs >= 0 ? deadline : TClock::time_point::max();
  if (const std::optional<TClock::time_point> due = FRepeat.Due()) until = std::min(until, *due);
  if (until == TClock::time_point::max()) return -1;
  // Rounded up, because 0.4 ms cut down to 0 would make the caller spin until the moment came.
  return static_cast<int>(
      std::max<std::int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(until - TClock::now()).count()));
}

// One wait on the compositor and the watched descriptors, its events read and dispatched;
// whether a watched descriptor has something.
bool TWaylandBackend::WaitOnce(int wait, std::span<pollfd> watched) {
  while (wl_display_prepare_read(FDisplay) != 0) Dispatch();
  // The dispatching above may have produced input, and sleeping now would delay it.
  if (!FPending.Empty()) {
    wl_display_cancel_read(FDisplay);
    return false;
  }
  // Requests must leave before the sleep, or the compositor may have nothing to answer. EAGAIN
  // means the socket is full and the rest goes later. On EPIPE the read below still runs, as the
  // compositor's last error message may be waiting there.
  if (wl_display_flush(FDisplay) < 0 && errno != EAGAIN && errno != EPIPE) {
    wl_display_cancel_read(FDisplay);
    Lost();
  }
  pollfd compositor{wl_display_get_fd(FDisplay), POLLIN, 0};
  const int ready = PollWithWatched(compositor, watched, wait, FWaitFds);
  if (ready < 0) {
    // Saved first, as cancelling the read may change errno.
    const int error = errno;
    wl_display_cancel_read(FDisplay);
    if (error != EINTR) throw std::runtime_error(std::string("cannot wait for Wayland input: ") + std::strerror(error));
    // A signal is not an error: WaitInput goes round again with the time that is left.
    return false;
  }
  const bool served = AnyWatchedReady(watched);
  // Any flag counts, not just POLLIN, so a hang-up is noticed too.
  if (compositor.revents != 0) {
    // A hung-up connection reads as its end, which marks the display in error.
    if (wl_display_read_events(FDisplay) < 0) Lost();
  } else {
    wl_display_cancel_read(FDisplay);
  }
  // Reading only queues the events; this call runs the listeners, which fill FPending for
  // WaitInput.
  Dispatch();
  return served;
}

}  // namespace Win
