// Touches as one pointer: a single press at a time, a new finger ending the earlier press first,
// and the fingers that no longer press giving nothing.
#include "backends/common/TSingleTouch.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

using namespace Win;
using TId = TSingleTouch::TId;
using K = TInputEvent::TKind;

// The part of an input event that matters for touches. Comparing only these fields keeps the
// expected values in the scripts short.
struct TPointer {
  K Kind;
  HWND Window;
  int X;
  int Y;
  friend bool operator==(const TPointer&, const TPointer&) = default;
};

// Any kind besides the three pointer ones prints as "other", so an unexpected event still shows up
// readably in a failure.
void PrintTo(const TPointer& p, std::ostream* os) {
  const char* kind = p.Kind == K::PointerDown ? "down" : p.Kind == K::PointerUp ? "up"
                     : p.Kind == K::PointerMove ? "move" : "other";
  *os << "{" << kind << ", window " << static_cast<std::uint32_t>(p.Window) << ", " << p.X << ", " << p.Y << "}";
}

// What the calls queued, oldest first; the queue is left empty.
std::vector<TPointer> Pointers(TInputQueue& events) {
  // Pop fills e and returns false once the queue is empty, which ends the loop.
  std::vector<TPointer> pointers;
  for (TInputEvent e; events.Pop(e);) pointers.push_back({e.Kind, e.Window, e.X, e.Y});
  return pointers;
}

// Plain numbers standing for windows. None is created, because the touch logic only stores,
// compares and passes on the handle.
constexpr HWND kLeft{1};
constexpr HWND kRight{2};
// An id is a device together with a touch number on it; both parts must match for two ids to be
// the same touch.
constexpr TId kFirst{3, 1};
constexpr TId kSecond{3, 2};
constexpr TId kOtherDevice{4, 1};  // the first touch's number, on another device

// Begin, Move and End take the queue and may add events to it. The two Forget operations get no
// queue, so they can change only what is remembered.
enum class TOp { Begin, Move, End, Forget, ForgetWindow };

// One call, and the events it must give.
struct TStep {
  // Selects the call, and with it the fields that are used; a script leaves the others empty or
  // zero.
  TOp Op;
  TId Id;
  HWND Window;  // Begin, ForgetWindow
  int X;
  int Y;
  // Compared exactly, so an empty list means that the call must queue nothing.
  std::vector<TPointer> Gives;
};

struct TScript {
  const char* Name;
  // Run in order on one TSingleTouch, so each step starts from the state the earlier ones left.
  std::vector<TStep> Steps;
};
void PrintTo(const TScript& s, std::ostream* os) { *os << s.Name; }

// When a second touch begins, the release comes before the new press and uses the first touch's
// window and last known position. In the second script that is (15, 25) in kLeft, from the move,
// neither the starting point (10, 20) nor the new touch's (50, 60). After that the first finger's
// moves and its lifting give nothing, since its press has already been released.
const TScript kScripts[] = {
    {"Tap",
     {{TOp::Begin, kFirst, kLeft, 10, 20, {{K::PointerDown, kLeft, 10, 20}}},
      {TOp::Move, kFirst, {}, 12, 22, {{K::PointerMove, kLeft, 12, 22}}},
      {TOp::End, kFirst, {}, 13, 23, {{K::PointerUp, kLeft, 13, 23}}}}},
    {"SecondTouchEndsTheFirstWhereItLastWas",
     {{TOp::Begin, kFirst, kLeft, 10, 20, {{K::PointerDown, kLeft, 10, 20}}},
      {TOp::Move, kFirst, {}, 15, 25, {{K::PointerMove, kLeft, 15, 25}}},
      {TOp::Begin, kSecond, kRight, 50, 60, {{K::PointerUp, kLeft, 15, 25}, {K::PointerDown, kRight, 50, 60}}},
      {TOp::Move, kFirst, {}, 16, 26, {}},
      {TOp::End, kFirst, {}, 17, 27, {}},
      {TOp::Move, kSecond, {}, 51, 61, {{K::PointerMove, kRight, 51, 61}}},
      {TOp::End, kSecond, {}, 52, 62, {{K::PointerUp, kRight, 52, 62}}}}},
    {"SecondTouchWithoutAMoveEndsTheFirstWhereItBegan",
     {{TOp::Begin, kFirst, kLeft, 10, 20, {{K::PointerDown, kLeft, 10, 20}}},
      {TOp::Begin, kSecond, kLeft, 30, 40, {{K::PointerUp, kLeft, 10, 20}, {K::PointerDown, kLeft, 30, 40}}}}},
    {"SameNumberOnAnotherDeviceIsAnotherTouch",
     {{TOp::Begin, kFirst, kLeft, 10, 20, {{K::PointerDown, kLeft, 10, 20}}},
      {TOp::Move, kOtherDevice, {}, 11, 21, {}},
      {TOp::End, kOtherDevice, {}, 12, 22, {}},
      {TOp::End, kFirst, {}, 13, 23, {{K::PointerUp, kLeft, 13, 23}}}}},
    {"EndedTouchGivesNothingMore",
     {{TOp::Begin, kFirst, kLeft, 10, 20, {{K::PointerDown, kLeft, 10, 20}}},
      {TOp::End, kFirst, {}, 10, 20, {{K::PointerUp, kLeft, 10, 20}}},
      {TOp::Move, kFirst, {}, 11, 21, {}},
      {TOp::End, kFirst, {}, 11, 21, {}},
      {TOp::Begin, kSecond, kRight, 5, 6, {{K::PointerDown, kRight, 5, 6}}}}},
    {"ForgottenPressEndsWithoutAnEvent",
     {{TOp::Begin, kFirst, kLeft, 10, 20, {{K::PointerDown, kLeft, 10, 20}}},
      {TOp::Forget, {}, {}, 0, 0, {}},
      {TOp::Move, kFirst, {}, 11, 21, {}},
      {TOp::End, kFirst, {}, 11, 21, {}},
      {TOp::Begin, kSecond, kRight, 5, 6, {{K::PointerDown, kRight, 5, 6}}}}},
    {"ForgettingThePressingWindow",
     {{TOp::Begin, kFirst, kLeft, 10, 20, {{K::PointerDown, kLeft, 10, 20}}},
      {TOp::ForgetWindow, {}, kLeft, 0, 0, {}},
      {TOp::End, kFirst, {}, 11, 21, {}},
      {TOp::Begin, kSecond, kRight, 5, 6, {{K::PointerDown, kRight, 5, 6}}}}},
    {"ForgettingAnotherWindowKeepsThePress",
     {{TOp::Begin, kFirst, kLeft, 10, 20, {{K::PointerDown, kLeft, 10, 20}}},
      {TOp::ForgetWindow, {}, kRight, 0, 0, {}},
      {TOp::Move, kFirst, {}, 11, 21, {{K::PointerMove, kLeft, 11, 21}}},
      {TOp::End, kFirst, {}, 12, 22, {{K::PointerUp, kLeft, 12, 22}}}}},
    {"NothingPressing",
     {{TOp::Move, kFirst, {}, 1, 2, {}},
      {TOp::End, kFirst, {}, 1, 2, {}},
      {TOp::Forget, {}, {}, 0, 0, {}},
      {TOp::ForgetWindow, {}, kLeft, 0, 0, {}}}},
};

class TSingleTouchTest : public testing::TestWithParam<TScript> {};

// The touch object lives through the whole script, while each step gets a new queue, so events are
// checked against the very call that made them. A mismatch does not stop the script; the step
// number in the message tells where it first went wrong.
TEST_P(TSingleTouchTest, EventsOfEachCall) {
  TSingleTouch touch;
  const std::vector<TStep>& steps = GetParam().Steps;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const TStep& s = steps[i];
    TInputQueue out;
    switch (s.Op) {
      case TOp::Begin: touch.Begin(s.Id, s.Window, s.X, s.Y, out); break;
      case TOp::Move: touch.Move(s.Id, s.X, s.Y, out); break;
      case TOp::End: touch.End(s.Id, s.X, s.Y, out); break;
      case TOp::Forget: touch.Forget(); break;
      case TOp::ForgetWindow: touch.ForgetWindow(s.Window); break;
    }
    EXPECT_EQ(Pointers(out), s.Gives) << "step " << i;
  }
}

// Names each test after its script instead of its index, so script names must be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Touch, TSingleTouchTest, testing::ValuesIn(kScripts),
                         [](const testing::TestParamInfo<TScript>& info) { return info.param.Name; });

// The backends route a touch's later events by these.
TEST(SingleTouchStateTest, PressingTouchAndItsWindow) {
  TSingleTouch touch;
  // Needed by the calls but not read: only the remembered state is checked here.
  TInputQueue out;
  EXPECT_EQ(touch.Window(), NullWindow);
  EXPECT_FALSE(touch.IsActive(kFirst));

  touch.Begin(kFirst, kLeft, 1, 1, out);
  EXPECT_TRUE(touch.IsActive(kFirst));
  EXPECT_FALSE(touch.IsActive(kOtherDevice));
  EXPECT_EQ(touch.Window(), kLeft);

  // Begun without ending the first touch. The new one takes over both the active id and the
  // window.
  touch.Begin(kSecond, kRight, 2, 2, out);
  EXPECT_FALSE(touch.IsActive(kFirst));
  EXPECT_TRUE(touch.IsActive(kSecond));
  EXPECT_EQ(touch.Window(), kRight);

  // Ending the active touch clears the window as well, so no later event can be routed to it.
  touch.End(kSecond, 2, 2, out);
  EXPECT_FALSE(touch.IsActive(kSecond));
  EXPECT_EQ(touch.Window(), NullWindow);

  // An id that lost its press to another touch can begin a new one. Forget must then leave the
  // same state as End: no active touch and NullWindow.
  touch.Begin(kFirst, kLeft, 1, 1, out);
  touch.Forget();
  EXPECT_FALSE(touch.IsActive(kFirst));
  EXPECT_EQ(touch.Window(), NullWindow);
}

}  // namespace
