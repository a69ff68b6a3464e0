// A host that shows one real dialog on the SDL backend and touches its keys. Xvfb has no touch
// screen, so the touches are SDL's own finger events, pushed from a second thread
// (SDL_PushEvent is thread-safe) once the dialog's window is on the screen. Prints the result
// as UTF-8, as edita does.
//
//   touch_host tap       one finger taps "q"
//   touch_host overlap   a finger holds "q" while a second one taps "w"
//
// Both end with a Return key, so the dialog confirms what the touches typed.
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <iostream>
#include <memory>
#include <span>
#include <string>
#include <thread>

#include "EditaTexto.h"
#include "TfrmEdiTexto.h"
#include "vcl/Packages.h"
#include "vcl/String.h"
#include "win/Backend.h"
#include "backends/sdl/TSdlBackend.h"
#include "support/Keys.h"

namespace {

// The window's logical size, and the keys touched.
constexpr float kWidth = 751, kHeight = 458;
using TestKeys::TKey;
constexpr const TKey& kQ = TestKeys::Key("sbtq");
constexpr const TKey& kW = TestKeys::Key("sbtw");
// Where a key's centre is, as SDL gives touches: a fraction of the window's size.
float X(const TKey& key) { return key.CentreX() / kWidth; }
float Y(const TKey& key) { return key.CentreY() / kHeight; }

// Forwards to the SDL backend and reports the SDL id of the dialog's window when it is first
// presented, which is when it is mapped. Learning it here, on the dialog's own thread, is what
// keeps the touching thread from ever reading the dialog while it changes.
class TWatchedBackend final : public Win::TBackend {
 public:
  explicit TWatchedBackend(std::unique_ptr<Win::TBackend> sdl)
      : FOwned(std::move(sdl)), FSdl(dynamic_cast<Win::TSdlBackend&>(*FOwned)) {}

  std::future<std::uint32_t> Shown() { return FShown.get_future(); }
  // Reports 0 if the dialog ended without ever being shown, so the touching thread ends too.
  void Abandon() {
    if (!FReported) FShown.set_value(0);
    FReported = true;
  }

  std::string_view Name() const override { return FSdl.Name(); }
  Win::TDisplayFacts Screen() override { return FSdl.Screen(); }
  void OpenWindow(Win::HWND window, const Win::TWindowRequest& request) override { FSdl.OpenWindow(window, request); }
  void CloseWindow(Win::HWND window) override { FSdl.CloseWindow(window); }
  void SetTitle(Win::HWND window, std::string_view titleUtf8) override { FSdl.SetTitle(window, titleUtf8); }
  bool WaitInput(Win::TInputEvent& event, int timeoutMs, std::span<pollfd> watched) override {
    return FSdl.WaitInput(event, timeoutMs, watched);
  }
  void SetCursor(Win::TCursorShape shape) override { FSdl.SetCursor(shape); }

  void Present(Win::HWND window, const Win::TImageView& image, std::span<const Win::TRect> dirty) override {
    FSdl.Present(window, image, dirty);
    if (FReported || Cli_Lum00731::frmEdiTexto == nullptr || window != Cli_Lum00731::frmEdiTexto->Handle()) return;
    FReported = true;
    FShown.set_value(FSdl.NativeWindowId(window));
  }

 private:
  std::unique_ptr<Win::TBackend> FOwned;
  Win::TSdlBackend& FSdl;
  std::promise<std::uint32_t> FShown;
  bool FReported = false;
};

void PushFinger(std::uint32_t type, std::uint32_t windowId, SDL_FingerID finger, const TKey& key) {
  SDL_Event event{};
  event.tfinger.type = type;
  event.tfinger.timestamp = SDL_GetTicks();
  event.tfinger.touchId = 1;
  event.tfinger.fingerId = finger;
  event.tfinger.x = X(key);
  event.tfinger.y = Y(key);
  event.tfinger.pressure = type == SDL_FINGERUP ? 0 : 1;
  event.tfinger.windowID = windowId;
  SDL_PushEvent(&event);
}

// What SDL adds to a finger when its touch-to-mouse translation is on: the dialog must not
// take it for a second press.
void PushTouchMouse(std::uint32_t type, std::uint32_t windowId, const TKey& key) {
  SDL_Event event{};
  event.button.type = type;
  event.button.timestamp = SDL_GetTicks();
  event.button.windowID = windowId;
  event.button.which = SDL_TOUCH_MOUSEID;
  event.button.button = SDL_BUTTON_LEFT;
  event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.button.clicks = 1;
  event.button.x = key.CentreX();
  event.button.y = key.CentreY();
  SDL_PushEvent(&event);
}

void PushReturn(std::uint32_t windowId) {
  for (std::uint32_t type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event event{};
    event.key.type = type;
    event.key.timestamp = SDL_GetTicks();
    event.key.windowID = windowId;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = SDL_SCANCODE_RETURN;
    event.key.keysym.sym = SDLK_RETURN;
    SDL_PushEvent(&event);
  }
}

void Touch(const std::string& scenario, std::uint32_t id) {
  if (scenario == "tap") {
    PushFinger(SDL_FINGERDOWN, id, 1, kQ);
    PushTouchMouse(SDL_MOUSEBUTTONDOWN, id, kQ);
    PushFinger(SDL_FINGERUP, id, 1, kQ);
    PushTouchMouse(SDL_MOUSEBUTTONUP, id, kQ);
  } else {
    PushFinger(SDL_FINGERDOWN, id, 1, kQ);
    PushFinger(SDL_FINGERDOWN, id, 2, kW);
    PushFinger(SDL_FINGERUP, id, 1, kQ);
    PushFinger(SDL_FINGERUP, id, 2, kW);
  }
  PushReturn(id);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string scenario = argc == 2 ? argv[1] : "";
  if (scenario != "tap" && scenario != "overlap") {
    std::cerr << "usage: touch_host tap|overlap\n";
    return 2;
  }
  Vcl::SetPackagePath({EDITA_BINARY_DIR "/lib"});
  Vcl::HMODULE package = nullptr;
  std::unique_ptr<TWatchedBackend> backend;
  try {
    package = Vcl::LoadPackage("PKG_LUM00731");
    backend = std::make_unique<TWatchedBackend>(Win::CreateBackend("sdl"));
  } catch (const std::exception& e) {
    std::cerr << "touch_host: " << e.what() << "\n";
    return 2;
  }
  std::future<std::uint32_t> shown = backend->Shown();
  TWatchedBackend& watched = *backend;
  Win::SetBackend(std::move(backend));

  std::thread toucher([&shown, &scenario] {
    // Without a window there is nobody to touch, and nobody would ever close the dialog.
    if (shown.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      std::cerr << "touch_host: the dialog's window was not shown within 10 s\n";
      std::_Exit(3);
    }
    if (const std::uint32_t id = shown.get(); id != 0) Touch(scenario, id);
  });
  int status = 0;
  try {
    const Vcl::String result = Cli_Lum00731::EditaTexto("E2E toque", "", 0, 0, 0);
    std::cout << Vcl::ToUtf8(result) << "\n" << std::flush;
  } catch (const std::exception& e) {
    std::cerr << "touch_host: the dialog failed: " << e.what() << "\n";
    status = 1;
  }
  watched.Abandon();
  toucher.join();
  Vcl::UnloadPackage(package);
  Win::SetBackend(nullptr);
  return status;
}
