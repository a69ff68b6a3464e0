/*
 * Reduces several touches to one pointer, appending its events to the caller's deque. Begin
 * replaces the active touch, and Move and End act only for that one.
 */
#include "backends/common/SingleTouch.h"

namespace Win {
namespace {

void Append(std::deque<TInputEvent>& out, TInputEvent::TKind kind, HWND window, int x, int y) {
  out.push_back({.Kind = kind, .Window = window, .X = x, .Y = y});
}

}  // namespace

void TSingleTouch::Begin(TId id, HWND window, int x, int y, std::deque<TInputEvent>& out) {
  // The earlier press is released at its last known position, which Move keeps up to date, before
  // the new one goes down.
  if (FActive) Append(out, TInputEvent::TKind::PointerUp, FActive->Window, FActive->X, FActive->Y);
  FActive = TActive{id, window, x, y};
  Append(out, TInputEvent::TKind::PointerDown, window, x, y);
}

void TSingleTouch::Move(TId id, int x, int y, std::deque<TInputEvent>& out) {
  if (!IsActive(id)) return;
  FActive->X = x;
  FActive->Y = y;
  Append(out, TInputEvent::TKind::PointerMove, FActive->Window, x, y);
}

void TSingleTouch::End(TId id, int x, int y, std::deque<TInputEvent>& out) {
  if (!IsActive(id)) return;
  // Copied out first, because reset destroys the record that holds it.
  const HWND window = FActive->Window;
  FActive.reset();
  Append(out, TInputEvent::TKind::PointerUp, window, x, y);
}

}  // namespace Win
