// The backend the dialog benchmarks use: frames are presented to nowhere and every dialog is
// left with Escape as soon as it wants input. It keeps no frame, so thousands of dialogs cost
// no memory, and notes when each window's first frame arrived.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "vcl/Packages.h"
#include "win/Backend.h"

namespace EditaBench {

class TEscapeBackend final : public Win::TBackend {
 public:
  using TClock = std::chrono::steady_clock;

  std::string_view Name() const override { return "escape"; }
  Win::TDisplayFacts Screen() override { return {1280, 800, 1.0}; }
  void OpenWindow(Win::HWND window, const Win::TWindowRequest&) override {
    FWindow = window;
    FPresented = false;
  }
  void CloseWindow(Win::HWND) override { FWindow = Win::NullWindow; }
  void SetTitle(Win::HWND, std::string_view) override {}
  void Present(Win::HWND, const Win::TImageView& image, std::span<const Win::TRect>) override {
    if (!FPresented) FFirstFrame = TClock::now();
    FPresented = true;
    ++FPresents;
    benchmark::DoNotOptimize(image.Data);
  }
  bool WaitInput(Win::TInputEvent& event, int, std::span<pollfd>) override {
    if (FWindow == Win::NullWindow) return false;
    event = {Win::TInputEvent::TKind::KeyDown, FWindow};
    event.Key = Win::VK_ESCAPE;
    return true;
  }
  void SetCursor(Win::TCursorShape) override {}

  long long Presents() const { return FPresents; }
  TClock::time_point FirstFrame() const { return FFirstFrame; }

 private:
  Win::HWND FWindow = Win::NullWindow;
  bool FPresented = false;
  long long FPresents = 0;
  TClock::time_point FFirstFrame;
};

// Loads the package once and puts a fresh escape backend in place.
inline TEscapeBackend& UseEscapeBackend() {
  static const bool loaded = [] {
    Vcl::SetPackagePath({EDITA_BINARY_DIR "/lib"});
    Vcl::LoadPackage("PKG_LUM00731");
    return true;
  }();
  benchmark::DoNotOptimize(loaded);
  auto backend = std::make_unique<TEscapeBackend>();
  TEscapeBackend& ref = *backend;
  Win::SetBackend(std::move(backend));
  return ref;
}

}  // namespace EditaBench
