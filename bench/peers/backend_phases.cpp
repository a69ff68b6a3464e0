// One dialog on the backend EDITA_BACKEND names, timed from inside: when its first frame has
// been handed to the display (from the moment its parent started it, given in CLOCK_MONOTONIC
// nanoseconds as the first argument), how long the first and the second key took from arriving
// to their frames handed over, when Return arrived, and the peak memory. For
// bench/peers/wayland-run, which starts it under sway with the x11 backend (on sway's Xwayland)
// and the wayland backend in turns, beside bench/peers/wlfloor.c, which prints the same line.
//
//   backend_phases SPAWN_NS     prints "shown" once the first frame is out, then on exit
//                               "first_frame_ms=.. key_to_frame_ms=.. vmhwm_kib=..
//                                key2_to_frame_ms=.. return_ns=.."  (-1 or 0: did not come)
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "vcl/Packages.h"
#include "vcl/String.h"
#include "win/Backend.h"

namespace {

using TEditaTextoEx = Vcl::String (*)(const Vcl::String&, const Vcl::String&, std::int32_t, std::int32_t, std::int32_t,
                                      std::int32_t*);

std::int64_t Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The backend as it is, with the moments the phases end noted.
class TTimedBackend final : public Win::TBackend {
 public:
  explicit TTimedBackend(std::unique_ptr<Win::TBackend> inner) : FInner(std::move(inner)) {}
  std::string_view Name() const override { return FInner->Name(); }
  Win::TDisplayFacts Screen() override { return FInner->Screen(); }
  void OpenWindow(Win::HWND window, const Win::TWindowRequest& request) override { FInner->OpenWindow(window, request); }
  void CloseWindow(Win::HWND window) override { FInner->CloseWindow(window); }
  void SetTitle(Win::HWND window, std::string_view title) override { FInner->SetTitle(window, title); }
  void SetCursor(Win::TCursorShape shape) override { FInner->SetCursor(shape); }
  std::shared_ptr<std::uint8_t> FrameBuffer(Win::HWND window, int width, int height, int& stride) override {
    return FInner->FrameBuffer(window, width, height, stride);
  }
  bool WaitInput(Win::TInputEvent& event, int timeoutMs, std::span<pollfd> watched) override {
    const bool got = FInner->WaitInput(event, timeoutMs, watched);
    if (!got || event.Kind != Win::TInputEvent::TKind::KeyDown || event.Repeat) return got;
    if (event.Key == Win::VK_RETURN) {
      if (FReturnAt == 0) FReturnAt = Now();
    } else if (FKeyAt == 0) {
      FKeyAt = Now();
    } else if (FKey2At == 0) {
      FKey2At = Now();
    }
    return got;
  }
  void Present(Win::HWND window, const Win::TImageView& image, std::span<const Win::TRect> dirty) override {
    FInner->Present(window, image, dirty);
    const std::int64_t now = Now();
    if (FFirstFrameAt == 0) {
      FFirstFrameAt = now;
      std::puts("shown");
      std::fflush(stdout);
      return;
    }
    if (FKeyAt != 0 && FKeyFrameAt == 0) FKeyFrameAt = now;
    if (FKey2At != 0 && FKey2FrameAt == 0) FKey2FrameAt = now;
  }

  std::int64_t FFirstFrameAt = 0;
  std::int64_t FKeyAt = 0;
  std::int64_t FKeyFrameAt = 0;
  std::int64_t FKey2At = 0;
  std::int64_t FKey2FrameAt = 0;
  std::int64_t FReturnAt = 0;

 private:
  std::unique_ptr<Win::TBackend> FInner;
};

long PeakKib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: backend_phases SPAWN_NS\n");
    return 2;
  }
  const std::int64_t spawned = std::strtoll(argv[1], nullptr, 10);
  auto timed = std::make_unique<TTimedBackend>(Win::CreateBackend(Win::BackendNameFromEnvironment()));
  TTimedBackend& watch = *timed;
  Win::SetBackend(std::move(timed));
  Vcl::HMODULE package = Vcl::LoadPackage("PKG_LUM00731");
  const auto editaTextoEx = reinterpret_cast<TEditaTextoEx>(Vcl::GetProcAddress(package, "EditaTextoEx"));
  if (editaTextoEx == nullptr) return 2;
  std::int32_t ending = 0;
  editaTextoEx(Vcl::String("Phases"), Vcl::String(""), 0, 0, 0, &ending);
  std::printf("first_frame_ms=%.3f key_to_frame_ms=%.3f vmhwm_kib=%ld key2_to_frame_ms=%.3f return_ns=%lld\n",
              (watch.FFirstFrameAt - spawned) / 1e6,
              watch.FKeyFrameAt > 0 ? (watch.FKeyFrameAt - watch.FKeyAt) / 1e6 : -1.0, PeakKib(),
              watch.FKey2FrameAt > 0 ? (watch.FKey2FrameAt - watch.FKey2At) / 1e6 : -1.0,
              static_cast<long long>(watch.FReturnAt));
  std::fflush(stdout);
  std::_Exit(0);
}
