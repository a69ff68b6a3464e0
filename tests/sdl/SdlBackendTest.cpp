// What only the SDL backend does, against a real X server (each case against one of its own,
// support/x11/run-under-xvfb.sh): touches, which no device gives under Xvfb, are pushed as
// SDL's own finger events. What every backend does, this one included, is checked by
// backends/BackendContractTest.cpp.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/sdl/TSdlBackend.h"
#include "support/BackendInput.h"
#include "support/x11/XServer.h"
#include "win/Screen.h"

namespace {

using namespace TestBackend;
using TestSupport::WaitFor;
using Win::HWND;

constexpr HWND kWindow{7};
constexpr const char* kTitle = "sdl backend test";
constexpr int kWidth = 751;
constexpr int kHeight = 458;

void PushFinger(std::uint32_t type, std::uint32_t windowId, SDL_FingerID finger, float x, float y) {
  SDL_Event event{};
  event.tfinger.type = type;
  event.tfinger.touchId = 1;
  event.tfinger.fingerId = finger;
  event.tfinger.x = x;
  event.tfinger.y = y;
  event.tfinger.pressure = 1;
  event.tfinger.windowID = windowId;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// Exactly what SDL would add to a finger if its touch-to-mouse translation were left on.
void PushTouchMouse(std::uint32_t type, std::uint32_t windowId, int x, int y) {
  SDL_Event event{};
  event.button.type = type;
  event.button.windowID = windowId;
  event.button.which = SDL_TOUCH_MOUSEID;
  event.button.button = SDL_BUTTON_LEFT;
  event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.button.clicks = 1;
  event.button.x = x;
  event.button.y = y;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

std::vector<TInputEvent> Pointers(const std::vector<TInputEvent>& events) {
  std::vector<TInputEvent> pointers;
  for (const TInputEvent& e : events)
    if (e.Kind == TKind::PointerDown || e.Kind == TKind::PointerUp || e.Kind == TKind::PointerMove)
      pointers.push_back(e);
  return pointers;
}

class SdlBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display; run under run-under-xvfb.sh";
  }
  void TearDown() override { unsetenv("EDITA_SCALE"); }

  // Opens the dialog-sized window centred the way the window layer computes it, and shows it.
  void OpenShown(const char* scale) {
    if (scale != nullptr)
      setenv("EDITA_SCALE", scale, 1);
    else
      unsetenv("EDITA_SCALE");
    FBackend = std::make_unique<Win::TSdlBackend>();
    FScreen = Win::ScreenOf(*FBackend);
    FBackend->OpenWindow(kWindow, {.Left = (FScreen.Width - kWidth) / 2,
                                   .Top = (FScreen.Height - kHeight) / 2,
                                   .Width = kWidth,
                                   .Height = kHeight,
                                   .TitleUtf8 = kTitle,
                                   .Scale = FScreen.Scale});
    const TImage image(static_cast<int>(std::lround(kWidth * FScreen.Scale)),
                       static_cast<int>(std::lround(kHeight * FScreen.Scale)), 0xFF808080);
    const Win::TRect all = image.All();
    FBackend->Present(kWindow, image.View(), {&all, 1});
    // Found by WM_NAME: in this process's C locale SDL sets no _NET_WM_NAME.
    ASSERT_TRUE(WaitFor([] { return static_cast<bool>(TopLevelTitled(kTitle, TTitle::WmName, TMapping::Viewable)); }))
        << "the first Present did not map the window";
  }

  std::unique_ptr<Win::TSdlBackend> FBackend;
  Win::TScreenInfo FScreen;  // as the window layer sees it: EDITA_SCALE applied
};

TEST_F(SdlBackendTest, EachTouchIsOnePressAndANewFingerReleasesTheOld) {
  ASSERT_NO_FATAL_FAILURE(OpenShown(nullptr));
  Drain(*FBackend);
  const std::uint32_t id = FBackend->NativeWindowId(kWindow);
  ASSERT_NE(id, 0u);

  PushFinger(SDL_FINGERDOWN, id, 1, 0.5f, 0.25f);
  PushTouchMouse(SDL_MOUSEBUTTONDOWN, id, 375, 114);
  PushFinger(SDL_FINGERUP, id, 1, 0.5f, 0.25f);
  PushTouchMouse(SDL_MOUSEBUTTONUP, id, 375, 114);
  auto once = Pointers(Drain(*FBackend));
  ASSERT_EQ(once.size(), 2u);
  EXPECT_EQ(once[0].Kind, TKind::PointerDown);
  EXPECT_EQ(once[0].Window, kWindow);
  EXPECT_EQ(once[0].X, 375);  // 0.5 * 751
  EXPECT_EQ(once[0].Y, 114);  // 0.25 * 458
  EXPECT_EQ(once[1].Kind, TKind::PointerUp);

  PushFinger(SDL_FINGERDOWN, id, 1, 0.1f, 0.1f);
  PushFinger(SDL_FINGERMOTION, id, 1, 0.2f, 0.2f);
  PushFinger(SDL_FINGERDOWN, id, 2, 0.9f, 0.9f);
  PushFinger(SDL_FINGERMOTION, id, 1, 0.3f, 0.3f);
  PushFinger(SDL_FINGERUP, id, 1, 0.3f, 0.3f);
  PushFinger(SDL_FINGERUP, id, 2, 0.9f, 0.9f);
  auto two = Pointers(Drain(*FBackend));
  ASSERT_EQ(two.size(), 5u);
  EXPECT_EQ(two[0].Kind, TKind::PointerDown);
  EXPECT_EQ(two[1].Kind, TKind::PointerMove);
  EXPECT_EQ(two[2].Kind, TKind::PointerUp);  // where the first finger last was
  EXPECT_EQ(two[2].X, 150);
  EXPECT_EQ(two[2].Y, 91);
  EXPECT_EQ(two[3].Kind, TKind::PointerDown);
  EXPECT_EQ(two[3].X, 675);
  EXPECT_EQ(two[3].Y, 412);
  EXPECT_EQ(two[4].Kind, TKind::PointerUp);
  EXPECT_EQ(two[4].X, 675);
}

// Fingers are placed in device pixels too: they come back divided by the scale, as a click
// does (the contract's WindowTakesDevicePixelsAndInputIsLogical).
TEST_F(SdlBackendTest, ScaleTwoReportsTouchesInLogicalPixels) {
  ASSERT_NO_FATAL_FAILURE(OpenShown("2"));
  ASSERT_EQ(FScreen.Scale, 2.0);
  Drain(*FBackend);
  PushFinger(SDL_FINGERDOWN, FBackend->NativeWindowId(kWindow), 3, 0.5f, 0.5f);
  auto touch = Next(*FBackend, {TKind::PointerDown});
  ASSERT_TRUE(touch);
  EXPECT_EQ(touch->X, 375);
  EXPECT_EQ(touch->Y, 229);
}

}  // namespace
