// A backend that offers the memory its frames are shown from: a shown form paints straight
// into it, lets go of it when its window closes, and falls back to memory of its own when the
// offer does not fit.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "vcl/TForm.h"
#include "win/THeadlessBackend.h"

namespace {

using namespace Vcl;

// The headless backend, plus frame memory of its own that it drops when the window closes.
class TSharedFrameBackend final : public Win::TBackend {
 public:
  explicit TSharedFrameBackend(int extraStride) : FExtraStride(extraStride) {}

  std::string_view Name() const override { return "shared-frame"; }
  Win::TDisplayFacts Screen() override { return Inner.Screen(); }
  void OpenWindow(Win::HWND w, const Win::TWindowRequest& r) override { Inner.OpenWindow(w, r); }
  void CloseWindow(Win::HWND w) override {
    Inner.CloseWindow(w);
    Buffer.reset();
  }
  void SetTitle(Win::HWND w, std::string_view t) override { Inner.SetTitle(w, t); }
  void Present(Win::HWND w, const Win::TImageView& image, std::span<const Win::TRect> dirty) override {
    LastPresented = image.Data;
    Inner.Present(w, image, dirty);
  }
  bool WaitInput(Win::TInputEvent& e, int timeoutMs, std::span<pollfd> watched) override {
    return Inner.WaitInput(e, timeoutMs, watched);
  }
  void SetCursor(Win::TCursorShape s) override { Inner.SetCursor(s); }
  std::shared_ptr<std::uint8_t> FrameBuffer(Win::HWND, int width, int height, int& stride) override {
    stride = width * 4 + FExtraStride;
    if (!Buffer) {
      Buffer = std::shared_ptr<std::uint8_t>(new std::uint8_t[static_cast<std::size_t>(stride) * height](),
                                             std::default_delete<std::uint8_t[]>());
      ++Offers;
    }
    Given = Buffer;
    return Buffer;
  }

  Win::THeadlessBackend Inner;
  std::shared_ptr<std::uint8_t> Buffer;
  std::weak_ptr<std::uint8_t> Given;
  const std::uint8_t* LastPresented = nullptr;
  int Offers = 0;

 private:
  int FExtraStride;
};

std::uint32_t PixelOf(const std::uint8_t* pixels, int stride, int x, int y) {
  std::uint32_t word;
  std::memcpy(&word, pixels + static_cast<std::size_t>(y) * stride + x * 4, sizeof word);
  return word & 0xFFFFFF;
}

class TFrameBufferTest : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    auto backend = std::make_unique<TSharedFrameBackend>(GetParam());
    FBackend = backend.get();
    Win::SetBackend(std::move(backend));
    FForm = std::make_unique<TForm>(nullptr);
    FForm->SetBounds(0, 0, 40, 30);
    FForm->SetColor(clRed);
  }
  void TearDown() override {
    FForm.reset();
    Win::SetBackend(nullptr);
  }
  // The form shown modally; `whileShown` runs once it is painted and waiting for input.
  void ShowOnce(const std::function<void()>& whileShown) {
    bool ran = false;
    FBackend->Inner.SetFeeder([&](Win::THeadlessBackend&) {
      if (!ran) whileShown();
      ran = true;
    });
    FForm->ShowModal();
    EXPECT_TRUE(ran);
  }

  TSharedFrameBackend* FBackend = nullptr;
  std::unique_ptr<TForm> FForm;
};

// Parameter: how many bytes the backend's rows are longer than the form's own would be.
INSTANTIATE_TEST_SUITE_P(Strides, TFrameBufferTest, testing::Values(0, 4));

TEST_P(TFrameBufferTest, ShownFormPaintsIntoOfferedMemoryOnlyWhenItFits) {
  const bool fits = GetParam() == 0;
  constexpr std::uint32_t kRed = 0xFF0000;  // the frame's 0xRRGGBB
  ShowOnce([&] {
    ASSERT_NE(FBackend->Buffer, nullptr);
    EXPECT_EQ(FBackend->LastPresented == FBackend->Buffer.get(), fits);
    // Painted there, or left alone.
    EXPECT_EQ(PixelOf(FBackend->Buffer.get(), 40 * 4 + GetParam(), 20, 15) == kRed, fits);
    // Either way the frame shown is the form's.
    const Win::THeadlessBackend::TFrame* frame = FBackend->Inner.LastFrame(FBackend->Inner.TopWindow());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(PixelOf(frame->Pixels.data(), frame->Width * 4, 20, 15), kRed);
  });
  // The window closed: neither side holds the memory any more.
  EXPECT_EQ(FBackend->Buffer, nullptr);
  EXPECT_TRUE(FBackend->Given.expired());
}

TEST_P(TFrameBufferTest, ShownAgainPaintsIntoNewMemory) {
  ShowOnce([] {});
  ShowOnce([&] {
    ASSERT_NE(FBackend->Buffer, nullptr);
    EXPECT_EQ(FBackend->LastPresented == FBackend->Buffer.get(), GetParam() == 0);
  });
  EXPECT_GE(FBackend->Offers, 2);
  EXPECT_TRUE(FBackend->Given.expired());
}

}  // namespace
