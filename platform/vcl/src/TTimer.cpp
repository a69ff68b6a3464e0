/*
 * Calls OnTimer on each WM_TIMER message of a window the object owns; the constructor, setters and
 * Restart all end in one routine that matches that window's timer to the current state.
 */
#include "vcl/TTimer.h"

#include "win/Windows.h"

namespace Vcl {

namespace {
constexpr std::uintptr_t kTimerId = 1;
}

const TClassInfo& TTimer::StaticClass() {
  static const TClassInfo info{"TTimer",
                               &TComponent::StaticClass(),
                               &CreateInstance<TTimer>,
                               {
                                   VCL_PROP_ORDINAL(TTimer, Interval, Integer, {}, SetInterval, unsigned),
                                   VCL_PROP_BOOL(TTimer, Enabled, SetEnabled),
                                   VCL_PROP_EVENT(TTimer, OnTimer),
                               }};
  return info;
}

TTimer::TTimer(TComponent* owner) : TComponent(owner) {
  // A window of its own, never shown: timers belong to windows.
  FHandle = Win::CreateWindowHandle([this](Win::HWND, Win::UINT message, Win::WPARAM, Win::LPARAM) -> Win::LRESULT {
    if (message == Win::WM_TIMER && OnTimer) OnTimer(this);
    return 0;
  });
  Update();
}

// The window's handler captures this, so the window must not outlive the object.
TTimer::~TTimer() { Win::DestroyWindowHandle(FHandle); }

void TTimer::SetInterval(unsigned v) {
  if (v == FInterval) return;
  FInterval = v;
  Update();
}

void TTimer::SetEnabled(bool v) {
  if (v == FEnabled) return;
  FEnabled = v;
  Update();
}

// Gets past the setters' equal-value checks, so the same timer id is set afresh.
void TTimer::Restart() { Update(); }

// An interval of 0 stops the timer but leaves FEnabled set, so a later nonzero one starts it
// again.
void TTimer::Update() {
  if (FEnabled && FInterval > 0)
    Win::SetTimer(FHandle, kTimerId, FInterval);
  else
    Win::KillTimer(FHandle, kTimerId);
}

}  // namespace Vcl
