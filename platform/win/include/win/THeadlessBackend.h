// The backend with no display: input is a queue that tests and scripts fill, and every frame
// presented is kept as an image that can be written as PNG.
//
// Implemented:
//  - a screen of a given logical size at its own scale (CreateBackend: 1280 x 800 at 1), a
//    monitor of that size times the scale in device pixels; EDITA_SCALE applies above it, as
//    on every backend (win/Screen.h)
//  - windows kept with their request (Request) and their last frame, its dirty area and the
//    number of Presents, for tests to read; PNG screenshots of the last frame
//  - input pushed by the caller or fed on demand (SetFeeder); a close request to the top
//    window when the input runs dry, so a modal loop always ends
//  - the cursor shape, as a value
//  - a clock of its own: time passes only where the input says so (PushWait), so timers and
//    timeouts run in virtual milliseconds without sleeping
// Missing:
//  - exposures and focus: nothing is ever lost or taken away
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "win/Backend.h"

namespace Win {

// The screen a headless backend pretends to have: its logical size at its own scale.
struct THeadlessScreen {
  int Width = 1280;
  int Height = 800;
  double Scale = 1.0;
};

class THeadlessBackend final : public TBackend {
 public:
  struct TFrame {
    std::vector<std::uint8_t> Pixels;  // ARGB32, Stride = Width * 4
    int Width = 0;
    int Height = 0;
  };

  explicit THeadlessBackend(THeadlessScreen screen = {});

  std::string_view Name() const override { return "headless"; }
  TDisplayFacts Screen() override;
  void OpenWindow(HWND window, const TWindowRequest& request) override;
  void CloseWindow(HWND window) override;
  void SetTitle(HWND window, std::string_view titleUtf8) override;
  void Present(HWND window, const TImageView& image, std::span<const TRect> dirty) override;
  bool WaitInput(TInputEvent& event, int timeoutMs, std::span<pollfd> watched) override;
  using TBackend::WaitInput;
  void SetCursor(TCursorShape shape) override { FCursor = shape; }
  std::int64_t NowMs() override { return FNowMs; }

  // Input. Events addressed to NullWindow go to the window opened last that is still open.
  void Push(const TInputEvent& event);
  void PushPointerClick(int x, int y);
  void PushKey(std::uint16_t virtualKey);  // down then up
  void PushChar(std::uint8_t ch);
  void PushClose();
  // Time passing between the input before and after: a WaitInput that reaches it advances the
  // clock by up to `ms` (less when its own timeout is shorter, the rest left for the next).
  void PushWait(int ms);

  // Called when the queue is empty and input is waited for; it may push more. When it pushes
  // nothing (or there is none) the open window receives a close request, so a modal loop fed
  // by a finite script always ends; RanDry() then counts it. A look that may not wait (timeout
  // 0: a timer due, idle work to do) takes only what is queued and asks the feeder nothing, so
  // what falls due comes before the feeder's next step. Input queued behind a wait is there the
  // moment the wait ends, before a timer due then.
  void SetFeeder(std::function<void(THeadlessBackend&)> feeder) { FFeeder = std::move(feeder); }
  int RanDry() const { return FRanDry; }

  // What was shown.
  bool IsOpen(HWND window) const;
  HWND TopWindow() const;
  const TWindowRequest* Request(HWND window) const;
  const TFrame* LastFrame(HWND window) const;
  int PresentCount(HWND window) const;
  // Device pixels of the last Present's dirty rectangles, added up.
  long long LastDirtyArea(HWND window) const;
  TCursorShape Cursor() const { return FCursor; }
  // Writes the last frame of the window as PNG; throws std::runtime_error naming the file.
  void WritePng(HWND window, const std::string& path) const;
  // Input entries not yet taken, waits included.
  std::size_t Pending() const { return FQueue.size(); }

 private:
  struct TWindowState {
    TWindowRequest Request;
    TFrame Frame;
    bool Open = true;
    int Presents = 0;
    long long DirtyArea = 0;
  };
  // An event, or time passing before the next entry (WaitMs > 0).
  struct TQueued {
    TInputEvent Event;
    int WaitMs = 0;
  };
  THeadlessScreen FScreen;
  std::deque<TQueued> FQueue;
  std::int64_t FNowMs = 0;
  std::map<HWND, TWindowState> FWindows;
  std::vector<HWND> FOpenOrder;
  std::function<void(THeadlessBackend&)> FFeeder;
  TCursorShape FCursor = TCursorShape::Arrow;
  int FRanDry = 0;
};

// Writes an ARGB32 image as PNG; throws std::runtime_error naming the file on failure.
void WritePngFile(const std::string& path, const TImageView& image);

}  // namespace Win
