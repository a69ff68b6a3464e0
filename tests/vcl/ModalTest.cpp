// The modal loop on the headless backend: every way out of ShowModal (a handler's Close, the
// window system's close, an exception, the form freed by its own handler), OnClose vetoing a
// close, the screen cursor, pointer presses turned into clicks, and work put off until idle.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "IdleWork.h"
#include "vcl/Exceptions.h"
#include "vcl/TForm.h"
#include "vcl/TScreen.h"
#include "vcl/TTimer.h"
#include "win/Application.h"
#include "win/THeadlessBackend.h"

namespace {

using namespace Vcl;

class TModalForm : public TForm {
 public:
  using TForm::TForm;
};

// A control that clicks when a press is released inside it, as the buttons do.
class TPressable : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  void MouseDown(TPoint p) override { Log.push_back("down " + std::to_string(p.X) + "," + std::to_string(p.Y)); }
  void MouseUp(TPoint p, bool inside) override {
    Log.push_back(std::string("up ") + (inside ? "inside" : "outside"));
    if (inside) Click();
  }
  std::vector<std::string> Log;
};

constexpr char kEscape = 27;

class TModalTest : public testing::Test {
 protected:
  void SetUp() override {
    auto backend = std::make_unique<Win::THeadlessBackend>();
    FBackend = backend.get();
    Win::SetBackend(std::move(backend));
    FForm = std::make_unique<TModalForm>(nullptr);
    FForm->OnClose = [this](TObject*, TCloseAction&) { ++FCloses; };
  }
  void TearDown() override {
    FForm.reset();
    Win::SetBackend(nullptr);
  }

  Win::THeadlessBackend* FBackend = nullptr;
  std::unique_ptr<TModalForm> FForm;
  int FCloses = 0;
};

TEST_F(TModalTest, CloseFromAKeyHandlerEndsTheLoop) {
  TForm* activeInHandler = nullptr;
  FForm->OnKeyPress = [&](TObject*, char& key) {
    activeInHandler = Screen->ActiveForm();
    if (key == kEscape) FForm->Close();
  };
  FBackend->PushChar('a');
  FBackend->PushChar(kEscape);
  FBackend->PushChar('b');  // after the close: never read
  EXPECT_EQ(FForm->ShowModal(), mrCancel);
  EXPECT_EQ(FCloses, 1);
  EXPECT_EQ(activeInHandler, FForm.get());
  EXPECT_EQ(Screen->ActiveForm(), nullptr);
  EXPECT_EQ(FBackend->RanDry(), 0);
  EXPECT_EQ(FBackend->Pending(), 1u);  // 'b' is still waiting
  EXPECT_FALSE(FBackend->IsOpen(FForm->Handle()));
  EXPECT_FALSE(FForm->Modal());
}

TEST_F(TModalTest, SystemCloseReachesOnClose) {
  FBackend->PushClose();
  EXPECT_EQ(FForm->ShowModal(), mrCancel);
  EXPECT_EQ(FCloses, 1);
  EXPECT_EQ(FBackend->RanDry(), 0);
}

TEST_F(TModalTest, OnCloseWithCaNoneKeepsTheLoopRunning) {
  std::vector<std::string> events;
  FForm->OnClose = [&](TObject*, TCloseAction& action) {
    events.push_back("close");
    if (events.size() == 1) action = TCloseAction::caNone;
  };
  FForm->OnKeyPress = [&](TObject*, char& key) { events.push_back(std::string("key ") + key); };
  FBackend->PushClose();
  FBackend->PushChar('a');
  // Then the backend runs dry and asks again.
  EXPECT_EQ(FForm->ShowModal(), mrCancel);
  EXPECT_EQ(events, (std::vector<std::string>{"close", "key a", "close"}));
  EXPECT_EQ(FBackend->RanDry(), 1);
}

TEST_F(TModalTest, ExceptionFromAHandlerLeavesShowModal) {
  FForm->OnKeyPress = [](TObject*, char&) { throw std::runtime_error("handler failed"); };
  FBackend->PushChar('x');
  try {
    FForm->ShowModal();
    FAIL() << "the exception did not leave ShowModal";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "handler failed");
  }
  EXPECT_EQ(Screen->ActiveForm(), nullptr);
  EXPECT_FALSE(FForm->Modal());
  EXPECT_FALSE(FBackend->IsOpen(FForm->Handle()));

  // Regression: a loop left by an exception must not leave the form "already showing modally".
  FForm->OnKeyPress = nullptr;
  EXPECT_EQ(FForm->ShowModal(), mrCancel);
  EXPECT_EQ(FBackend->RanDry(), 1);
  FForm.reset();  // and it can be freed cleanly
  EXPECT_EQ(Screen->ActiveForm(), nullptr);
}

// Regression: a form freed by its own handler must not be touched by the loop that ran it.
TEST_F(TModalTest, FormFreedByItsOwnHandlerEndsTheLoop) {
  TModalForm* doomed = FForm.release();
  const Win::HWND handle = doomed->Handle();
  doomed->OnKeyPress = [&doomed](TObject*, char&) {
    TModalForm* form = doomed;
    doomed = nullptr;
    delete form;
  };
  FBackend->PushChar('x');
  FBackend->PushChar('y');
  EXPECT_EQ(doomed->ShowModal(), mrCancel);
  EXPECT_EQ(doomed, nullptr);
  EXPECT_EQ(Screen->ActiveForm(), nullptr);
  EXPECT_FALSE(Win::IsWindow(handle));
  EXPECT_FALSE(FBackend->IsOpen(handle));
  EXPECT_EQ(FBackend->RanDry(), 0);
}

TEST_F(TModalTest, ShowModalWhileShowingModallyIsRefused) {
  std::string error;
  FForm->OnKeyPress = [&](TObject*, char&) {
    try {
      FForm->ShowModal();
    } catch (const EInvalidOperation& e) {
      error = e.what();
    }
  };
  FForm->SetName("frmModal");
  FBackend->PushChar('x');
  EXPECT_EQ(FForm->ShowModal(), mrCancel);
  EXPECT_EQ(error, "cannot show frmModal modally: it is already showing modally");
}

TEST_F(TModalTest, ScreenCursorReachesTheBackend) {
  struct TCase {
    TCursor Cursor;
    Win::TCursorShape Shape;
  };
  const TCase cases[] = {{crHourGlass, Win::TCursorShape::Wait},
                         {crDefault, Win::TCursorShape::Arrow},
                         {crHourGlass, Win::TCursorShape::Wait},
                         {crArrow, Win::TCursorShape::Arrow}};
  for (const TCase& c : cases) {
    Screen->SetCursor(c.Cursor);
    EXPECT_EQ(Screen->Cursor(), c.Cursor);
    EXPECT_EQ(FBackend->Cursor(), c.Shape) << "cursor " << c.Cursor;
  }
  Screen->SetCursor(crDefault);
}

TEST_F(TModalTest, PressAndReleaseOnAControlClicksIt) {
  auto* a = new TPressable(FForm.get());
  auto* b = new TPressable(FForm.get());
  a->SetParent(FForm.get());
  b->SetParent(FForm.get());
  a->SetBounds(10, 10, 50, 30);
  b->SetBounds(100, 10, 50, 30);
  std::vector<std::string> clicks;
  a->OnClick = [&](TObject* sender) { clicks.push_back(sender == a ? "a" : "?"); };
  b->OnClick = [&](TObject* sender) { clicks.push_back(sender == b ? "b" : "?"); };

  using K = Win::TInputEvent::TKind;
  const auto push = [&](K kind, int x, int y) { FBackend->Push({kind, Win::NullWindow, x, y}); };
  push(K::PointerDown, 20, 15);  // on a, released inside: a click
  push(K::PointerUp, 55, 35);
  push(K::PointerDown, 20, 15);  // on a, released over b: no click for either
  push(K::PointerUp, 120, 20);
  push(K::PointerDown, 200, 200);  // on no control, released on b: nothing
  push(K::PointerUp, 120, 20);
  EXPECT_EQ(FForm->ShowModal(), mrCancel);

  EXPECT_EQ(clicks, std::vector<std::string>{"a"});
  EXPECT_EQ(a->Log, (std::vector<std::string>{"down 10,5", "up inside", "down 10,5", "up outside"}));
  EXPECT_TRUE(b->Log.empty());
}

// The window request carries what the form decides: no border for bsNone alone, and the
// application's name as what window managers know the window by.
TEST_F(TModalTest, WindowRequestCarriesTheBorderStyleAndTheApplicationName) {
  const std::string saved(Win::ApplicationName());
  Win::SetApplicationName("modal-test-host");
  const struct {
    TFormBorderStyle Style;
    bool Borderless;
  } cases[] = {{TFormBorderStyle::bsNone, true},        {TFormBorderStyle::bsSingle, false},
               {TFormBorderStyle::bsSizeable, false},   {TFormBorderStyle::bsDialog, false},
               {TFormBorderStyle::bsToolWindow, false}, {TFormBorderStyle::bsSizeToolWin, false}};
  for (const auto& c : cases) {
    FForm->SetBorderStyle(c.Style);
    FBackend->PushClose();
    FForm->ShowModal();
    const Win::TWindowRequest* request = FBackend->Request(FForm->Handle());
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->Borderless, c.Borderless) << "border style " << static_cast<int>(c.Style);
    EXPECT_EQ(request->InstanceName, "modal-test-host");
    EXPECT_EQ(request->ClassName, "edita");
  }
  Win::SetApplicationName(saved);
}

TEST_F(TModalTest, ATimerRunsFromTheModalLoopAndStopsWhenDisabledOrRestarted) {
  TTimer timer(FForm.get());
  timer.SetInterval(100);
  std::vector<std::int64_t> ticks;
  timer.OnTimer = [&](TObject* sender) {
    EXPECT_EQ(sender, &timer);
    ticks.push_back(FBackend->NowMs());
    if (ticks.size() == 2) timer.SetInterval(250);  // counts from now: next at 450
    if (ticks.size() == 3) timer.SetEnabled(false);
  };
  FBackend->PushWait(1000);
  FBackend->PushChar(kEscape);
  FForm->OnKeyPress = [this](TObject*, char&) { FForm->Close(); };
  FForm->ShowModal();
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{100, 200, 450}));
  EXPECT_EQ(FBackend->NowMs(), 1000);
}

// Work put off until the window is idle runs only while no input is waiting, a piece at a time:
// the keys already there come first, the pieces run while the next input is still to come, and
// a piece that has more to do runs again before the loop waits.
TEST_F(TModalTest, WorkPutOffUntilIdleRunsOnlyWhileNoInputIsWaiting) {
  std::vector<std::string> log;
  FForm->OnKeyPress = [&](TObject*, char& key) {
    log.push_back(key == kEscape ? "escape" : std::string(1, key));
    if (key == kEscape) FForm->Close();
  };
  int pieces = 0;
  DeferUntilIdle([&] {
    log.push_back("piece " + std::to_string(++pieces) + " at " + std::to_string(FBackend->NowMs()));
    return pieces < 3;
  });
  FBackend->PushChar('a');
  FBackend->PushChar('b');
  FBackend->PushWait(10);
  FBackend->PushChar(kEscape);
  FForm->ShowModal();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "piece 1 at 0", "piece 2 at 0", "piece 3 at 0", "escape"}));
  EXPECT_FALSE(HasIdleWork());
}

// The window opens at the scale that fits it on the monitor and centred there in that scale's
// pixels, the scale travelling in the request; a screen too small even at 0.5 shows its
// corner. EDITA_SCALE's is taken as it is, applied above the backend.
TEST_F(TModalTest, WindowOpensAtTheScaleThatFitsCentredOnTheMonitor) {
  const struct {
    const char* Name;
    Win::THeadlessScreen Screen;
    const char* Environment;  // EDITA_SCALE
    double Scale;
    int Left, Top;
  } cases[] = {
      {"fits", {1280, 800, 1.0}, nullptr, 1.0, 264, 171},
      {"Xft.dpi 192 on 1280x800", {640, 400, 2.0}, nullptr, 1.5, 51, 37},
      {"640x480", {640, 480, 1.0}, nullptr, 640.0 / 751, 0, 52},
      {"320x200", {320, 200, 1.0}, nullptr, 0.5, 0, 0},
      {"EDITA_SCALE=2 on 1280x800", {1280, 800, 1.0}, "2", 2.0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Environment != nullptr)
      setenv("EDITA_SCALE", c.Environment, 1);
    else
      unsetenv("EDITA_SCALE");
    auto backend = std::make_unique<Win::THeadlessBackend>(c.Screen);
    Win::THeadlessBackend* headless = backend.get();
    Win::SetBackend(std::move(backend));
    FForm->SetBounds(0, 0, 751, 458);
    FForm->SetPosition(TPosition::poScreenCenter);
    headless->PushClose();
    FForm->ShowModal();
    unsetenv("EDITA_SCALE");
    const Win::TWindowRequest* request = headless->Request(FForm->Handle());
    ASSERT_NE(request, nullptr);
    EXPECT_DOUBLE_EQ(request->Scale, c.Scale);
    EXPECT_DOUBLE_EQ(FForm->Scale(), c.Scale);
    EXPECT_EQ(request->Left, c.Left);
    EXPECT_EQ(request->Top, c.Top);
  }
}

// A backend whose display goes away while a window waits for input; named after a backend
// that can start here, or after none.
class TLosingBackend final : public Win::TBackend {
 public:
  explicit TLosingBackend(std::string_view name) : FName(name) {}
  std::string_view Name() const override { return FName; }
  Win::TDisplayFacts Screen() override {
    if (FLost) throw Win::EDisplayLost(kMessage);
    return {1280, 800, 1.0};
  }
  void OpenWindow(Win::HWND, const Win::TWindowRequest&) override {
    if (FLost) throw Win::EDisplayLost(kMessage);
  }
  void CloseWindow(Win::HWND) override {}
  void SetTitle(Win::HWND, std::string_view) override {}
  void Present(Win::HWND, const Win::TImageView&, std::span<const Win::TRect>) override {}
  bool WaitInput(Win::TInputEvent&, int, std::span<pollfd>) override {
    FLost = true;
    throw Win::EDisplayLost(kMessage);
  }
  void SetCursor(Win::TCursorShape) override {}
  bool DisplayLost() const override { return FLost; }
  static constexpr const char* kMessage = "the connection to the X display \":9\" was lost";

 private:
  std::string FName;
  bool FLost = false;
};

// The display going away ends the modal loop and reaches the caller as the runtime's
// exception; afterwards the screen reports the same at once, or works again where a backend of
// the same name can start.
TEST_F(TModalTest, DisplayLostEndsTheLoopAsTheRuntimesExceptionAndThenReportsOrRecovers) {
  const struct {
    const char* Name;  // the lost backend's
    bool Recovers;
  } cases[] = {{"no-such-backend", false}, {"headless", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Win::SetBackend(std::make_unique<TLosingBackend>(c.Name));
    try {
      FForm->ShowModal();
      ADD_FAILURE() << "ShowModal returned";
    } catch (const EDisplayLost& lost) {
      EXPECT_STREQ(lost.what(), TLosingBackend::kMessage);
    }
    EXPECT_FALSE(FForm->Modal());
    EXPECT_EQ(Screen->ActiveForm(), nullptr);
    Screen->SetCursor(crDefault);  // a lost display takes the cursor back without a word
    if (c.Recovers) {
      EXPECT_EQ(Screen->Width(), 1280);
      EXPECT_EQ(Win::CurrentBackend().Name(), "headless");
      EXPECT_FALSE(Win::CurrentBackend().DisplayLost());
    } else {
      EXPECT_THROW(Screen->Width(), EDisplayLost);
    }
  }
}

}  // namespace
