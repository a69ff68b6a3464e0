// A key's frame with speech on and off: whole dialogs, each typed on with on-screen keys, timing
// each key from its release to the frame that shows it. With speech on every key is synthesised
// in full beside the message loop (EDITA_SPEECH_RECORD: into memory, none dropped), so the loop
// shares the machine with the synthesiser as it does on a kiosk.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "EditaTexto.h"
#include "TfrmEdiTexto.h"
#include "support/TestPoints.h"
#include "vcl/Accessibility.h"
#include "vcl/Packages.h"
#include "win/Backend.h"

namespace {

using TClock = std::chrono::steady_clock;

constexpr int kKeys = 32;  // a dialog's keys

// Presses and releases the q key kKeys times, then Escape; notes how long each release took to
// reach a frame.
class TTypingBackend final : public Win::TBackend {
 public:
  std::string_view Name() const override { return "typing"; }
  Win::TDisplayFacts Screen() override { return {1280, 800, 1.0}; }
  void OpenWindow(Win::HWND window, const Win::TWindowRequest&) override {
    FWindow = window;
    FStep = 0;
    FTotal = {};
  }
  void CloseWindow(Win::HWND) override { FWindow = Win::NullWindow; }
  void SetTitle(Win::HWND, std::string_view) override {}
  void Present(Win::HWND, const Win::TImageView& image, std::span<const Win::TRect>) override {
    benchmark::DoNotOptimize(image.Data);
    if (FWaiting) FTotal += TClock::now() - FReleased;
    FWaiting = false;
  }
  bool WaitInput(Win::TInputEvent& event, int, std::span<pollfd>) override {
    if (FWindow == Win::NullWindow || Cli_Lum00731::frmEdiTexto == nullptr) return false;
    const Win::TPoint at = TestPoints::CentreOf(*Cli_Lum00731::frmEdiTexto->sbtq);
    const int step = FStep++;
    if (step >= 2 * kKeys) {
      event = {Win::TInputEvent::TKind::KeyDown, FWindow};
      event.Key = Win::VK_ESCAPE;
      return true;
    }
    const bool down = step % 2 == 0;
    event = {down ? Win::TInputEvent::TKind::PointerDown : Win::TInputEvent::TKind::PointerUp, FWindow, at.X, at.Y};
    if (!down) {
      FWaiting = true;
      FReleased = TClock::now();
    }
    return true;
  }
  void SetCursor(Win::TCursorShape) override {}

  TClock::duration Total() const { return FTotal; }

 private:
  Win::HWND FWindow = Win::NullWindow;
  int FStep = 0;
  bool FWaiting = false;
  TClock::time_point FReleased;
  TClock::duration FTotal{};
};

// Each iteration one dialog with speech off, then one with speech on, so both see the same
// machine; the counters are a key's mean, release to frame, in microseconds (off_us, on_us),
// and the iteration's time is that with speech on.
void BM_KeyToFrameSpeechOffOn(benchmark::State& state) {
  static const bool loaded = [] {
    Vcl::SetPackagePath({EDITA_BINARY_DIR "/lib"});
    Vcl::LoadPackage("PKG_LUM00731");
    setenv("EDITA_SPEECH_RECORD", "/dev/null", 1);
    return true;
  }();
  benchmark::DoNotOptimize(loaded);
  auto owned = std::make_unique<TTypingBackend>();
  TTypingBackend& backend = *owned;
  Win::SetBackend(std::move(owned));
  double off = 0, on = 0;
  for (auto _ : state) {
    Vcl::Accessibility().SetSpeechOption("0");
    Cli_Lum00731::EditaTexto("Editor", "Observa\xE7\xE3o: ", 0, 0, 0);
    const double offKey = std::chrono::duration<double>(backend.Total()).count() / kKeys;
    Vcl::Accessibility().SetSpeechOption("1");
    Cli_Lum00731::EditaTexto("Editor", "Observa\xE7\xE3o: ", 0, 0, 0);
    const double onKey = std::chrono::duration<double>(backend.Total()).count() / kKeys;
    off += offKey;
    on += onKey;
    state.SetIterationTime(onKey);
  }
  Vcl::Accessibility().SetSpeechOption(nullptr);
  state.counters["off_us"] = benchmark::Counter(off * 1e6, benchmark::Counter::kAvgIterations);
  state.counters["on_us"] = benchmark::Counter(on * 1e6, benchmark::Counter::kAvgIterations);
}
// A fixed count: with speech on each dialog ends only once all it said is synthesised.
BENCHMARK(BM_KeyToFrameSpeechOffOn)->Iterations(100)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
