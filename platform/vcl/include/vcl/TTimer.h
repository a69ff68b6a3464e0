// A component that runs OnTimer every Interval milliseconds while it is enabled, from the
// message loop (the window system's timers), never from another thread.
#pragma once

#include "vcl/Classes.h"
#include "win/WinTypes.h"

namespace Vcl {

class TTimer : public TComponent {
  VCL_CLASS(TTimer)

 public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;

  // Milliseconds between two runs of OnTimer; 0 stops it as Enabled = False does.
  unsigned Interval() const { return FInterval; }
  void SetInterval(unsigned v);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool v);
  // Counts a full interval again from now, as disabling and enabling does.
  void Restart();

  // Set or cleared at any time; with none the timer keeps counting and does nothing.
  TNotifyEvent OnTimer;

 private:
  void Update();
  Win::HWND FHandle = Win::NullWindow;
  unsigned FInterval = 1000;
  bool FEnabled = true;
};

}  // namespace Vcl
