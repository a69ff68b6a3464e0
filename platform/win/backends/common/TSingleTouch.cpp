/*
 * Turns touches into the events of a single pointer on a TInputQueue, each press closed before the
 * next opens.
 */
#include "backends/common/TSingleTouch.h"

namespace Win {

void TSingleTouch::Begin(TId id, HWND window, int x, int y, TInputQueue& out) {
  // The replaced finger's own End no longer matches the active id, so its release has to be sent
  // here.
  if (FActive) out.Push(TInputEvent::TKind::PointerUp, FActive->Window, FActive->X, FActive->Y);
  FActive = TActive{id, window, x, y};
  out.Push(TInputEvent::TKind::PointerDown, window, x, y);
}

void TSingleTouch::Move(TId id, int x, int y, TInputQueue& out) {
  if (!IsActive(id)) return;
  FActive->X = x;
  FActive->Y = y;
  out.Push(TInputEvent::TKind::PointerMove, FActive->Window, x, y);
}

void TSingleTouch::End(TId id, int x, int y, TInputQueue& out) {
  if (!IsActive(id)) return;
  const HWND window = FActive->Window;
  FActive.reset();
  out.Push(TInputEvent::TKind::PointerUp, window, x, y);
}

}  // namespace Win
