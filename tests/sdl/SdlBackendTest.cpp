// The SDL backend against a real X server (run-under-xvfb.sh provides one): input is made
// with xdotool, so it travels the same path a user's does.
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "XWindow.h"
#include "support/BackendInput.h"
#include "backends/sdl/TSdlBackend.h"

namespace {

using namespace TestBackend;
using Win::HWND;

constexpr HWND kWindow{7};
constexpr const char* kTitle = "Sdl backend test";

std::string Shell(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  std::array<char, 256> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) output += buffer.data();
  const int status = pclose(pipe);
  EXPECT_EQ(status, 0) << command;
  return output;
}

// Empty when no such window is mapped.
std::string VisibleWindow(const char* title) {
  std::string output;
  FILE* pipe = popen(("xdotool search --onlyvisible --name '^" + std::string(title) + "$'").c_str(), "r");
  std::array<char, 64> buffer{};
  if (pipe == nullptr) return output;
  if (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) output = buffer.data();
  pclose(pipe);
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  return output;
}

struct TGeometry {
  int X = -1, Y = -1, Width = -1, Height = -1;
};

TGeometry GeometryOf(const std::string& xid) {
  TGeometry g;
  const std::string text = Shell("xdotool getwindowgeometry " + xid);
  const auto position = text.find("Position:");
  const auto size = text.find("Geometry:");
  if (position != std::string::npos) std::sscanf(text.c_str() + position, "Position: %d,%d", &g.X, &g.Y);
  if (size != std::string::npos) std::sscanf(text.c_str() + size, "Geometry: %dx%d", &g.Width, &g.Height);
  return g;
}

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

  // Opens the dialog-sized window centred the way the window layer computes it, and shows it.
  void OpenShown(const char* scale) {
    if (scale != nullptr)
      setenv("EDITA_SCALE", scale, 1);
    else
      unsetenv("EDITA_SCALE");
    FOwned = Win::CreateSdlBackend();
    FBackend = static_cast<Win::TSdlBackend*>(FOwned.get());
    FScreen = FBackend->Screen();
    FBackend->OpenWindow(kWindow, {(FScreen.Width - 751) / 2, (FScreen.Height - 458) / 2, 751, 458, kTitle});
    FImage.emplace(static_cast<int>(751 * FScreen.Scale + 0.5), static_cast<int>(458 * FScreen.Scale + 0.5),
                   0xFF808080);
    const Win::TRect all{0, 0, FImage->Width, FImage->Height};
    FBackend->Present(kWindow, FImage->View(), {&all, 1});
    FXid = VisibleWindow(kTitle);
    ASSERT_FALSE(FXid.empty()) << "the first Present did not map the window";
  }

  void TearDown() override { unsetenv("EDITA_SCALE"); }

  std::unique_ptr<Win::TBackend> FOwned;
  Win::TSdlBackend* FBackend = nullptr;
  Win::TScreenInfo FScreen;
  std::optional<TImage> FImage;
  std::string FXid;
};

TEST_F(SdlBackendTest, WindowIsHiddenUntilPresentedThenCentredWithItsPixels) {
  unsetenv("EDITA_SCALE");
  auto backend = Win::CreateSdlBackend();
  const Win::TScreenInfo screen = backend->Screen();
  EXPECT_EQ(screen.Width, 1280);
  EXPECT_EQ(screen.Height, 800);
  EXPECT_EQ(screen.Scale, 1.0);
  backend->OpenWindow(kWindow, {(1280 - 751) / 2, (800 - 458) / 2, 751, 458, kTitle});
  Drain(*backend);
  EXPECT_EQ(VisibleWindow(kTitle), "") << "the window was mapped before it had pixels";

  TImage image(751, 458, 0xFF808080);
  const Win::TRect all{0, 0, 751, 458};
  backend->Present(kWindow, image.View(), {&all, 1});
  const std::string xid = VisibleWindow(kTitle);
  ASSERT_FALSE(xid.empty());
  const TGeometry g = GeometryOf(xid);
  EXPECT_EQ(g.X, (1280 - 751) / 2);
  EXPECT_EQ(g.Y, (800 - 458) / 2);
  EXPECT_EQ(g.Width, 751);
  EXPECT_EQ(g.Height, 458);
  EXPECT_EQ(PixelAt(xid, 10, 10), 0x808080u);

  // Only the dirty rectangle may reach the screen: the change outside it must not show.
  image.Fill({100, 100, 200, 150}, 0xFFC02010);
  image.Fill({400, 300, 420, 320}, 0xFF0000FF);
  const Win::TRect dirty{100, 100, 200, 150};
  backend->Present(kWindow, image.View(), {&dirty, 1});
  EXPECT_EQ(PixelAt(xid, 150, 120), 0xC02010u);
  EXPECT_EQ(PixelAt(xid, 410, 310), 0x808080u);
  EXPECT_EQ(PixelAt(xid, 99, 99), 0x808080u);

  backend->CloseWindow(kWindow);
  EXPECT_EQ(VisibleWindow(kTitle), "");
}

TEST_F(SdlBackendTest, ClickKeysAndTextArriveTranslated) {
  OpenShown(nullptr);
  Shell("xdotool mousemove --window " + FXid + " 100 50 click 1");
  auto down = Next(*FBackend, {TKind::PointerDown, TKind::PointerUp});
  ASSERT_TRUE(down);
  EXPECT_EQ(down->Kind, TKind::PointerDown);
  EXPECT_EQ(down->Window, kWindow);
  EXPECT_EQ(down->X, 100);
  EXPECT_EQ(down->Y, 50);
  auto up = Next(*FBackend, {TKind::PointerDown, TKind::PointerUp});
  ASSERT_TRUE(up);
  EXPECT_EQ(up->Kind, TKind::PointerUp);
  EXPECT_EQ(up->X, 100);
  EXPECT_EQ(up->Y, 50);

  Shell("xdotool key Return");
  auto key = Next(*FBackend, {TKind::KeyDown, TKind::KeyUp, TKind::Char});
  ASSERT_TRUE(key);
  EXPECT_EQ(key->Kind, TKind::KeyDown);
  EXPECT_EQ(key->Key, Win::VK_RETURN);
  EXPECT_FALSE(key->Repeat);
  auto keyUp = Next(*FBackend, {TKind::KeyDown, TKind::KeyUp, TKind::Char});
  ASSERT_TRUE(keyUp);
  EXPECT_EQ(keyUp->Kind, TKind::KeyUp);
  EXPECT_EQ(keyUp->Key, Win::VK_RETURN);

  ASSERT_TRUE(BindKeysym("ccedilla"));
  // A UTF-8 locale, or xdotool would type the two bytes of 'ç' as two characters.
  Shell("LC_ALL=C.UTF-8 xdotool type 'a\xC3\xA7'");
  auto letterDown = Next(*FBackend, {TKind::KeyDown, TKind::Char});
  ASSERT_TRUE(letterDown);
  EXPECT_EQ(letterDown->Kind, TKind::KeyDown);
  EXPECT_EQ(letterDown->Key, 'A');
  auto first = Next(*FBackend, {TKind::Char});
  auto second = Next(*FBackend, {TKind::Char});
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->Char, 'a');
  EXPECT_EQ(second->Char, 0xE7);
  EXPECT_EQ(second->Window, kWindow);
}

TEST_F(SdlBackendTest, CloseRequestFromTheWindowManagerGivesClose) {
  OpenShown(nullptr);
  ASSERT_TRUE(SendDeleteWindow(FXid));
  auto close = Next(*FBackend, {TKind::Close});
  ASSERT_TRUE(close);
  EXPECT_EQ(close->Window, kWindow);
  FBackend->CloseWindow(kWindow);
  EXPECT_EQ(VisibleWindow(kTitle), "");
}

TEST_F(SdlBackendTest, EachTouchIsOnePressAndANewFingerReleasesTheOld) {
  OpenShown(nullptr);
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

TEST_F(SdlBackendTest, ScaleTwoTakesDevicePixelsAndReportsLogicalInput) {
  OpenShown("2");
  EXPECT_EQ(FScreen.Scale, 2.0);
  EXPECT_EQ(FScreen.Width, 640);
  EXPECT_EQ(FScreen.Height, 400);
  const TGeometry g = GeometryOf(FXid);
  EXPECT_EQ(g.Width, 1502);
  EXPECT_EQ(g.Height, 916);
  EXPECT_EQ(g.X, (640 - 751) / 2 * 2);

  Shell("xdotool mousemove --window " + FXid + " 201 101 click 1");
  auto down = Next(*FBackend, {TKind::PointerDown});
  ASSERT_TRUE(down);
  EXPECT_EQ(down->X, 100);
  EXPECT_EQ(down->Y, 50);

  Drain(*FBackend);
  PushFinger(SDL_FINGERDOWN, FBackend->NativeWindowId(kWindow), 3, 0.5f, 0.5f);
  auto touch = Next(*FBackend, {TKind::PointerDown});
  ASSERT_TRUE(touch);
  EXPECT_EQ(touch->X, 375);
  EXPECT_EQ(touch->Y, 229);
}

TEST_F(SdlBackendTest, InvalidScaleIsIgnored) {
  setenv("EDITA_SCALE", "big", 1);
  auto backend = Win::CreateSdlBackend();
  EXPECT_EQ(backend->Screen().Scale, 1.0);
  EXPECT_EQ(backend->Screen().Width, 1280);
}

}  // namespace
