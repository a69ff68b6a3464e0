/*
 * Plays the part of a display in memory: a window is a record in a map, what it shows is a pixel
 * buffer, and its input is a queue filled by the Push methods or by the feeder. WaitInput hands
 * that queue out and moves a clock of its own by the queued waits, so a test of timing costs no
 * real time. The list of open windows, latest last, decides who gets input that names no window.
 * Records outlive CloseWindow, so the request and the counts can still be read until the same
 * window is opened again.
 */
#include "win/THeadlessBackend.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "backends/common/FrameCopy.h"

namespace Win {

THeadlessBackend::THeadlessBackend(THeadlessScreen screen) : FScreen(screen) {}

TDisplayFacts THeadlessBackend::Screen() {
  // Rounded to the nearest pixel, halves away from zero: 333 at scale 1.5 is 499.5 and becomes
  // 500.
  return {static_cast<int>(std::lround(FScreen.Width * FScreen.Scale)),
          static_cast<int>(std::lround(FScreen.Height * FScreen.Scale)), FScreen.Scale};
}

void THeadlessBackend::OpenWindow(HWND window, const TWindowRequest& request) {
  TWindowState& state = FWindows[window];
  state = TWindowState{};
  state.Request = request;
  // Taken out first, so a window opened twice stands in the list once, on top.
  std::erase(FOpenOrder, window);
  FOpenOrder.push_back(window);
}

void THeadlessBackend::CloseWindow(HWND window) {
  const auto it = FWindows.find(window);
  if (it != FWindows.end()) {
    // What a closed window showed is not kept: a long run opens many dialogs.
    it->second.Open = false;
    it->second.Frame = TFrame{};
  }
  std::erase(FOpenOrder, window);
  // Input naming the window goes with it. Waits stay, so the clock runs as scripted, and so do
  // events for NullWindow, which go to whichever window is on top when they are taken.
  std::erase_if(FQueue, [window](const TQueued& q) { return q.WaitMs == 0 && q.Event.Window == window; });
}

void THeadlessBackend::SetTitle(HWND window, std::string_view titleUtf8) {
  const auto it = FWindows.find(window);
  if (it != FWindows.end()) it->second.Request.TitleUtf8 = titleUtf8;
}

void THeadlessBackend::Present(HWND window, const TImageView& image,
                               std::span<const TRect> dirty) {
  const auto it = FWindows.find(window);
  if (it == FWindows.end() || !it->second.Open) return;
  TWindowState& state = it->second;
  TFrame& frame = state.Frame;
  const bool resized = frame.Width != image.Width || frame.Height != image.Height;
  if (resized) {
    frame.Width = image.Width;
    frame.Height = image.Height;
    frame.Pixels.assign(static_cast<std::size_t>(image.Width) * image.Height * 4, 0);
  }
  long long area = 0;
  const auto copy = [&](const TRect& r) {
    const TRect c = ClipToFrame(r, image.Width, image.Height);
    if (c.IsEmpty()) return;
    // Rectangles are counted after clipping and one by one, so overlaps count twice: two of 10x10
    // sharing 5x5 give 200.
    area += static_cast<long long>(c.Width()) * c.Height();
    CopyFrameRect(image, frame.Pixels.data(), frame.Width * 4, c);
  };
  // A new size has just zeroed the buffer, so the whole image is copied whatever dirty says. At an
  // unchanged size an empty dirty copies nothing, yet still counts as a present, with area 0.
  if (resized)
    copy({0, 0, image.Width, image.Height});
  else
    for (const TRect& r : dirty) copy(r);
  state.DirtyArea = area;
  ++state.Presents;
}

HWND THeadlessBackend::TopWindow() const {
  return FOpenOrder.empty() ? NullWindow : FOpenOrder.back();
}

bool THeadlessBackend::WaitInput(TInputEvent& event, int timeoutMs, std::span<pollfd> watched) {
  // No time passes here but the queue's: what the pump serves beside the display is looked at,
  // never waited for.
  if (!watched.empty() && poll(watched.data(), watched.size(), 0) < 0)
    for (pollfd& fd : watched) fd.revents = 0;
  for (;;) {
    // A look that may not wait (a timer due, idle work to do) takes only what is queued: the
    // feeder's next steps are what comes once the program is idle.
    if (FQueue.empty() && timeoutMs == 0) return false;
    if (FQueue.empty() && FFeeder) FFeeder(*this);
    if (FQueue.empty()) {
      const HWND top = TopWindow();
      if (top == NullWindow) return false;
      // Neither queue nor feeder has anything left, so the top window is asked to close rather
      // than leave its loop waiting for ever; the counter records that this happened.
      ++FRanDry;
      event = TInputEvent{TInputEvent::TKind::Close, top};
      return true;
    }
    TQueued& next = FQueue.front();
    if (next.WaitMs > 0) {
      // With 100 ms queued, a timeout of 30 moves the clock by 30, leaves 70 in the queue and
      // returns false. A timeout of 150 uses up the wait and goes on with 50.
      if (timeoutMs >= 0 && timeoutMs < next.WaitMs) {
        FNowMs += timeoutMs;
        next.WaitMs -= timeoutMs;
        return false;
      }
      // Copied out because pop_front destroys the element next refers to.
      const int waited = next.WaitMs;
      FNowMs += waited;
      FQueue.pop_front();
      // Time ran out with the wait: the caller looks at what is due now. Input queued right
      // behind the wait is there at that moment, and a pump takes it before a timer.
      if (timeoutMs >= 0 && (timeoutMs -= waited) == 0) return false;
      continue;
    }
    event = next.Event;
    FQueue.pop_front();
    if (event.Window == NullWindow) event.Window = TopWindow();
    return true;
  }
}

void THeadlessBackend::Push(const TInputEvent& event) { FQueue.push_back({event}); }

void THeadlessBackend::PushWait(int ms) {
  // WaitMs of 0 marks an event, so a wait of 0 would be handed out as input.
  if (ms > 0) FQueue.push_back({{}, ms});
}

void THeadlessBackend::PushPointerClick(int x, int y) {
  using K = TInputEvent::TKind;
  Push({K::PointerDown, NullWindow, x, y});
  // The top window is looked up separately for press and release: if the press closes a window,
  // the release goes to the one below.
  Push({K::PointerUp, NullWindow, x, y});
}

void THeadlessBackend::PushKey(std::uint16_t virtualKey) {
  using K = TInputEvent::TKind;
  TInputEvent down{K::KeyDown};
  down.Key = virtualKey;
  Push(down);
  TInputEvent up{K::KeyUp};
  up.Key = virtualKey;
  Push(up);
}

void THeadlessBackend::PushChar(std::uint8_t ch) {
  TInputEvent e{TInputEvent::TKind::Char};
  e.Char = ch;
  Push(e);
}

void THeadlessBackend::PushClose() { Push({TInputEvent::TKind::Close}); }

bool THeadlessBackend::IsOpen(HWND window) const {
  const auto it = FWindows.find(window);
  return it != FWindows.end() && it->second.Open;
}

const TWindowRequest* THeadlessBackend::Request(HWND window) const {
  const auto it = FWindows.find(window);
  return it == FWindows.end() ? nullptr : &it->second.Request;
}

const THeadlessBackend::TFrame* THeadlessBackend::LastFrame(HWND window) const {
  const auto it = FWindows.find(window);
  // Width is 0 before the first Present and again after CloseWindow, so a closed window has no
  // frame although its record remains.
  if (it == FWindows.end() || it->second.Frame.Width == 0) return nullptr;
  return &it->second.Frame;
}

int THeadlessBackend::PresentCount(HWND window) const {
  const auto it = FWindows.find(window);
  return it == FWindows.end() ? 0 : it->second.Presents;
}

long long THeadlessBackend::LastDirtyArea(HWND window) const {
  const auto it = FWindows.find(window);
  return it == FWindows.end() ? 0 : it->second.DirtyArea;
}

void THeadlessBackend::WritePng(HWND window, const std::string& path) const {
  const TFrame* frame = LastFrame(window);
  if (frame == nullptr)
    throw std::runtime_error("cannot write '" + path + "': the window has not been drawn yet");
  WritePngFile(path, {frame->Pixels.data(), frame->Width, frame->Height, frame->Width * 4});
}

void WritePngFile(const std::string& path, const TImageView& image) {
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      const_cast<unsigned char*>(image.Data), CAIRO_FORMAT_ARGB32, image.Width, image.Height,
      image.Stride);
  // The surface borrows the caller's pixels and writing only reads them. If cairo could not make
  // the surface, its error comes back here as the status, so one check covers both calls.
  const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("cannot write '" + path + "': " + cairo_status_to_string(status));
}

}  // namespace Win
