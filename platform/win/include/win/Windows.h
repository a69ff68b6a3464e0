// Windows and messages: handles, the window procedure, synchronous sends, the posted-message
// queue and the pump that turns a backend's input into messages.
#pragma once

#include <functional>
#include <optional>
#include <poll.h>
#include <span>
#include <vector>

#include "win/Backend.h"
#include "win/WinTypes.h"

namespace Win {

using TWindowProc = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

// Registers a window with its procedure; the native window is opened separately
// (ShowNativeWindow) so a window can exist before it is ever shown.
HWND CreateWindowHandle(TWindowProc proc);
// Forgets the window: later sends and posts to it are dropped, queued messages are discarded,
// the native window (if any) is closed. Safe to call from inside the window's own procedure.
void DestroyWindowHandle(HWND window);
bool IsWindow(HWND window);

// Runs the window procedure now and returns its result: the message has been handled
// completely when the call returns. A message to a window that does not exist returns 0.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Queues a message for the window; it is delivered by the pump in order.
bool PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Pointer messages carry the client point in lParam.
inline LPARAM MakePointParam(int x, int y) {
  return static_cast<LPARAM>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) |
                             static_cast<std::uint32_t>(x & 0xFFFF));
}
inline TPoint PointFromParam(LPARAM p) {
  return {static_cast<std::int16_t>(p & 0xFFFF), static_cast<std::int16_t>((p >> 16) & 0xFFFF)};
}

// Timers: from now on, every `intervalMs` (at least 1) the window's procedure receives
// WM_TIMER with the timer's id as wParam, delivered by the pump when it is due and no sooner.
// Setting an id the window already has restarts it with the new interval. A timer ends with
// KillTimer or with its window; a timer that falls behind fires once, not once per interval
// missed. False for a window that does not exist (KillTimer: or has no such timer).
bool SetTimer(HWND window, std::uintptr_t id, unsigned intervalMs);
bool KillTimer(HWND window, std::uintptr_t id);

// Native windows through the current backend.
void ShowNativeWindow(HWND window, const TWindowRequest& request);
void HideNativeWindow(HWND window);
void SetNativeTitle(HWND window, std::string_view titleUtf8);
void PresentWindow(HWND window, const TImageView& image, std::span<const TRect> dirty);
// The backend's memory for the shown window's frames (TBackend::FrameBuffer); nullptr when the
// window has no native window or the backend offers none.
std::shared_ptr<std::uint8_t> NativeFrameBuffer(HWND window, int width, int height, int& stride);
// Where the shown window's frame is on the screen now, in device pixels (TBackend::WindowOrigin);
// nothing when it has no native window or the backend cannot tell.
std::optional<TPoint> NativeWindowOrigin(HWND window);

// Something the pump serves beside the display, on the GUI thread and without a thread of its
// own: a module's connection (the accessibility bus). Before each wait Prepare adds the file
// descriptors to wake for, each with the events it wants, and may shorten the wait (timeoutMs,
// < 0 no limit); after the wait, whatever ended it, Dispatch runs with the same descriptors and
// what happened to them (revents). The backend waits on them beside its display
// (TBackend::WaitInput); one that cannot (sdl) waits in short slices and polls them between two,
// headless polls them at each input or timer. One at a time; an empty source removes it.
struct TWaitSource {
  std::function<void(std::vector<pollfd>& descriptors, int& timeoutMs)> Prepare;
  std::function<void(std::span<const pollfd> descriptors)> Dispatch;
};
void SetWaitSource(TWaitSource source);
// A descriptor whose becoming readable asks every shown window to close as the window system
// closes it (WM_SYSCOMMAND/SC_CLOSE, posted once): how another thread, or a signal handler, ends
// the dialog of a GUI thread by a write alone. The pump watches it beside the display while a
// window is shown and never reads it; -1 (the default) watches none.
void SetCloseDescriptor(int fd);

// Delivers one message and returns, so that the caller sees what it did (a window closed)
// before anything more is delivered: the first posted message if there is one; else one input
// event from the backend, waited for up to timeoutMs (< 0 without limit, and no longer than the
// next timer is due), as its message: a key-down as WM_KEYDOWN (lParam bit 30 set for
// auto-repeat), a character as WM_CHAR, the pointer as WM_LBUTTONDOWN/UP and WM_MOUSEMOVE, a
// close request as WM_SYSCOMMAND/SC_CLOSE; else a message posted during that wait (by the wait
// source); else, only when nothing else is waiting, WM_TIMER for one timer that is due (the one
// due longest). Returns false when nothing was delivered.
bool PumpOne(int timeoutMs);

// Delivers the queued posted messages only; false when there were none.
bool DeliverPosted();

// True while PumpOne delivers the window system's input (a key of the keyboard, the pointer), as
// against a message a program posted or sent.
bool DeliveringInput();

}  // namespace Win
