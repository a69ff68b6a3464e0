// The window system with no display: synchronous, ordered sends; stale handles that find
// nothing; the pump turning the headless backend's input into messages; frames kept as PNG.
#include "win/Windows.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "win/THeadlessBackend.h"

namespace {

using namespace Win;

// Equality is defaulted over all four fields, so comparing FReceived with an expected vector
// checks the window, both parameters and the order of arrival in one step.
struct TReceived {
  HWND Window;
  UINT Message;
  WPARAM WParam;
  LPARAM LParam;
  friend bool operator==(const TReceived&, const TReceived&) = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages in place of a
// dump of bytes. The closing std::dec matters: std::hex stays set on the stream, and later numbers
// would print in hexadecimal.
void PrintTo(const TReceived& r, std::ostream* os) {
  *os << "{window " << static_cast<std::uint32_t>(r.Window) << ", message 0x" << std::hex << r.Message
      << ", wParam 0x" << r.WParam << ", lParam 0x" << r.LParam << std::dec << "}";
}

// Windows whose procedures record what reaches them; all destroyed at the end of the test.
class TWindowsTest : public testing::Test {
 protected:
  // The raw pointer is taken before the move, which leaves the local unique_ptr empty. From then
  // on the window system owns the backend and FBackend only borrows it.
  void SetUp() override {
    auto backend = std::make_unique<THeadlessBackend>();
    FBackend = backend.get();
    SetBackend(std::move(backend));
  }
  // Windows go first, while the backend they were shown on is still installed. Procedures that
  // captured a test's locals by reference are still registered here although those locals are
  // gone, so nothing may be pumped or sent in this function before the loop ends.
  void TearDown() override {
    for (HWND w : FWindows) DestroyWindowHandle(w);
    SetBackend(nullptr);
  }

  // The procedure appends to the fixture's one FReceived, so messages to several recording windows
  // land in a single list and their relative order can be checked.
  HWND Recording() {
    return Track(CreateWindowHandle([this](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
      FReceived.push_back({w, m, wp, lp});
      return 0;
    }));
  }
  // Returns the handle so that it can wrap a creation in one expression. A test may still destroy
  // a tracked window itself, since TearDown's second destroy does nothing.
  HWND Track(HWND w) {
    FWindows.push_back(w);
    return w;
  }

  THeadlessBackend* FBackend = nullptr;
  std::vector<HWND> FWindows;
  std::vector<TReceived> FReceived;
};

// -- Sends ---------------------------------------------------------------------------------

constexpr UINT kOuter = 0x0400;
constexpr UINT kInner = 0x0401;

// The inner send's result, 41, is needed inside the outer handler, which returns 41 + 1 = 42. Were
// the nested send queued instead, "enter inner" would come after "leave outer" and no 41 could be
// reported.
TEST_F(TWindowsTest, SendInsideAHandlerCompletesBeforeItReturns) {
  std::vector<std::string> order;
  const HWND w = Track(CreateWindowHandle([&](HWND self, UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m == kOuter) {
      order.push_back("enter outer");
      const LRESULT inner = SendMessageA(self, kInner, 0, 0);
      order.push_back("outer got " + std::to_string(inner));
      order.push_back("leave outer");
      return inner + 1;
    }
    order.push_back("enter inner");
    order.push_back("leave inner");
    return 41;
  }));
  EXPECT_EQ(SendMessageA(w, kOuter, 0, 0), 42);
  EXPECT_EQ(order, (std::vector<std::string>{"enter outer", "enter inner", "leave inner", "outer got 41",
                                             "leave outer"}));
}

// The posts alternate b, a, b, so the expected order holds only if all windows share one queue; a
// queue for each window would group the two messages to b.
TEST_F(TWindowsTest, SendCarriesItsParametersAndPostsArriveInOrder) {
  const HWND a = Recording();
  const HWND b = Recording();
  SendMessageA(a, WM_KEYDOWN, VK_RETURN, 7);
  EXPECT_TRUE(PostMessageA(b, WM_CHAR, 'x', 1));
  EXPECT_TRUE(PostMessageA(a, WM_CHAR, 'y', 2));
  EXPECT_TRUE(PostMessageA(b, WM_CHAR, 'z', 3));
  EXPECT_EQ(FReceived.size(), 1u);  // posts wait for the pump
  DeliverPosted();
  EXPECT_EQ(FReceived, (std::vector<TReceived>{{a, WM_KEYDOWN, VK_RETURN, 7},
                                               {b, WM_CHAR, 'x', 1},
                                               {a, WM_CHAR, 'y', 2},
                                               {b, WM_CHAR, 'z', 3}}));
}

// A send to a dead handle returns 0 and a post returns false, and neither reaches the procedure.
// NullWindow is treated as a dead handle is.
TEST_F(TWindowsTest, MessagesToADestroyedWindowAreDropped) {
  const HWND w = Recording();
  ASSERT_TRUE(IsWindow(w));
  DestroyWindowHandle(w);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(SendMessageA(w, WM_CHAR, 'a', 0), 0);
  EXPECT_FALSE(PostMessageA(w, WM_CHAR, 'b', 0));
  DeliverPosted();
  EXPECT_TRUE(FReceived.empty());
  EXPECT_EQ(SendMessageA(NullWindow, WM_CHAR, 'c', 0), 0);
  DestroyWindowHandle(w);  // a second destroy is harmless
}

// Regression: the procedure being run must outlive its window's destruction, or the rest of the
// handler runs in freed memory (the sanitizer build sees it).
TEST_F(TWindowsTest, WindowDestroyingItselfInItsProcedure) {
  // A bystander whose post sits between the two for the dying window: it must still arrive, which
  // shows that destruction discards the dead window's posts and no others.
  const HWND other = Recording();
  std::vector<std::string> seen;
  const std::string tag = "self-destroying window";
  // The tag is captured by copy, so it lives inside the procedure object itself; reading it after
  // DestroyWindowHandle touches exactly the storage that has to survive. The log vector is
  // captured by reference and would not show this.
  const HWND w = CreateWindowHandle([&seen, tag](HWND self, UINT m, WPARAM wp, LPARAM) -> LRESULT {
    seen.push_back(tag + " got " + std::to_string(wp));
    if (wp == 1) {
      DestroyWindowHandle(self);
      // The handle is already dead at this point, although its procedure is still on the stack, so
      // the post is refused and the text ends in 0.
      seen.push_back(tag + " still running, post accepted: " +
                     std::to_string(PostMessageA(self, WM_CHAR, 9, 0)));
    }
    return 0;
  });
  PostMessageA(w, WM_CHAR, 1, 0);
  PostMessageA(other, WM_CHAR, 2, 0);
  PostMessageA(w, WM_CHAR, 3, 0);  // queued before the destruction: discarded with the window
  DeliverPosted();
  EXPECT_EQ(seen, (std::vector<std::string>{"self-destroying window got 1",
                                            "self-destroying window still running, post accepted: 0"}));
  EXPECT_EQ(FReceived, (std::vector<TReceived>{{other, WM_CHAR, 2, 0}}));
  EXPECT_FALSE(IsWindow(w));
}

TEST_F(TWindowsTest, HandlesAreNeverReused) {
  // Each window is destroyed before the next is made: an allocator that recycled freed handles
  // would hand out the same one again, and a stale handle would reach the new window.
  std::set<std::uint32_t> seen;
  HWND last = NullWindow;
  for (int i = 0; i < 100; ++i) {
    last = CreateWindowHandle([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    ASSERT_NE(last, NullWindow);
    ASSERT_TRUE(seen.insert(static_cast<std::uint32_t>(last)).second)
        << "handle " << static_cast<std::uint32_t>(last) << " reused";
    DestroyWindowHandle(last);
  }
  // Made after the hundred dead handles and recording what it gets, so the send to the stale
  // handle below would show up in FReceived if the two handles were the same.
  const HWND fresh = Recording();
  EXPECT_EQ(seen.count(static_cast<std::uint32_t>(fresh)), 0u);
  EXPECT_EQ(SendMessageA(last, WM_CHAR, 'x', 0), 0);
  EXPECT_TRUE(FReceived.empty());
}

// -- The pump ------------------------------------------------------------------------------

struct TInputCase {
  const char* Name;
  // Unless a case sets a window the event carries none, and the pump then has to address it to the
  // top window.
  TInputEvent Event;
  TReceived Expected;  // Window is filled in by the test
};

// ctest shows the parameter: the case's name reads better than its bytes.
void PrintTo(const TInputCase& c, std::ostream* os) { *os << c.Name; }

TInputEvent Key(TInputEvent::TKind kind, std::uint16_t vk, bool repeat = false) {
  TInputEvent e{kind};
  e.Key = vk;
  e.Repeat = repeat;
  return e;
}
// The byte is unsigned so that a character above 127 arrives as 0xE7 (231) in wParam and not as a
// sign-extended negative number.
TInputEvent Char(std::uint8_t c) {
  TInputEvent e{TInputEvent::TKind::Char};
  e.Char = c;
  return e;
}
TInputEvent Pointer(TInputEvent::TKind kind, int x, int y) { return {kind, NullWindow, x, y}; }

using K = TInputEvent::TKind;

// In a key message's lParam the low word is the repeat count, bit 30 says the key was down before
// and bit 31 that it is being released. A first press is thus 1, a repeat 0x40000001 and a release
// 0xC0000001. In pointer messages wParam is 1 for the left button held, so a press and a move
// carry 1 and a release 0.
const TInputCase kInputCases[] = {
    {"KeyDown", Key(K::KeyDown, VK_RETURN), {{}, WM_KEYDOWN, VK_RETURN, 1}},
    {"KeyDownRepeat", Key(K::KeyDown, VK_BACK, true), {{}, WM_KEYDOWN, VK_BACK, (1 << 30) | 1}},
    {"KeyUp", Key(K::KeyUp, VK_SHIFT), {{}, WM_KEYUP, VK_SHIFT, static_cast<LPARAM>(0xC0000001u)}},
    {"Char", Char('a'), {{}, WM_CHAR, 'a', 1}},
    {"CharAbove127", Char(0xE7), {{}, WM_CHAR, 0xE7, 1}},
    {"PointerDown", Pointer(K::PointerDown, 10, 20), {{}, WM_LBUTTONDOWN, 1, MakePointParam(10, 20)}},
    {"PointerUp", Pointer(K::PointerUp, 750, 457), {{}, WM_LBUTTONUP, 0, MakePointParam(750, 457)}},
    {"PointerMove", Pointer(K::PointerMove, 3, 4), {{}, WM_MOUSEMOVE, 1, MakePointParam(3, 4)}},
    {"Close", {K::Close}, {{}, WM_SYSCOMMAND, SC_CLOSE, 0}},
};

// TWindowsTest is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class TPumpTest : public TWindowsTest, public testing::WithParamInterface<TInputCase> {};

// The window has to be shown before the pump runs: the events name no window, and only a shown one
// can be the top window that receives them.
TEST_P(TPumpTest, InputBecomesTheMessage) {
  const HWND w = Recording();
  ShowNativeWindow(w, {0, 0, 100, 100, "w"});
  FBackend->Push(GetParam().Event);
  ASSERT_TRUE(PumpOne(0));
  // A copy, because the parameter is const and shared, while the handle is known only once the
  // window has been made.
  TReceived expected = GetParam().Expected;
  expected.Window = w;
  EXPECT_EQ(FReceived, std::vector<TReceived>{expected});
}

// The names go to GoogleTest unchanged, so a new case needs a unique name of letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(Messages, TPumpTest, testing::ValuesIn(kInputCases),
                         [](const testing::TestParamInfo<TInputCase>& info) { return info.param.Name; });

// The points reach -32768 and 32767, the ends of a signed 16-bit number. Negative ones catch a
// lost sign: -1 read back as unsigned 16 bits would be 65535.
TEST(PointParamTest, RoundTripsNegativeAndLargeCoordinates) {
  const TPoint points[] = {{0, 0}, {751, 458}, {-1, -1}, {-300, 32767}, {-32768, 12}};
  for (const TPoint p : points) {
    EXPECT_EQ(PointFromParam(MakePointParam(p.X, p.Y)), p) << p.X << ", " << p.Y;
  }
}

// The window shown last is the top one, so the event without a window goes to it, while the event
// naming the lower window reaches that one regardless of stacking. The post was queued before
// either and takes the first call.
TEST_F(TWindowsTest, PumpDeliversPostsBeforeInputAndAddressesTheTopWindow) {
  const HWND below = Recording();
  const HWND top = Recording();
  ShowNativeWindow(below, {0, 0, 100, 100, "below"});
  ShowNativeWindow(top, {0, 0, 100, 100, "top"});
  PostMessageA(below, WM_CHAR, 'p', 0);
  FBackend->PushChar('i');
  TInputEvent addressed = Char('b');
  addressed.Window = below;
  FBackend->Push(addressed);
  ASSERT_TRUE(PumpOne(0));
  ASSERT_TRUE(PumpOne(0));
  ASSERT_TRUE(PumpOne(0));
  EXPECT_EQ(FReceived, (std::vector<TReceived>{{below, WM_CHAR, 'p', 0}, {top, WM_CHAR, 'i', 1},
                                               {below, WM_CHAR, 'b', 1}}));
}

// With no input left, an unlimited wait yields a close for the top window instead of blocking, and
// RanDry counts it. Hiding the second window makes the first the top one, so the next dry call
// closes that; hiding does not destroy, and both handles stay valid.
TEST_F(TWindowsTest, HeadlessBackendRunsDryIntoACloseForTheTopWindow) {
  const HWND first = Recording();
  const HWND second = Recording();
  ShowNativeWindow(first, {0, 0, 10, 10, "first"});
  ShowNativeWindow(second, {0, 0, 10, 10, "second"});
  EXPECT_EQ(FBackend->TopWindow(), second);
  ASSERT_TRUE(PumpOne(-1));
  HideNativeWindow(second);
  ASSERT_TRUE(PumpOne(-1));
  EXPECT_EQ(FReceived, (std::vector<TReceived>{{second, WM_SYSCOMMAND, SC_CLOSE, 0},
                                               {first, WM_SYSCOMMAND, SC_CLOSE, 0}}));
  EXPECT_EQ(FBackend->RanDry(), 2);
  HideNativeWindow(first);
  EXPECT_FALSE(PumpOne(-1));  // no window open: nothing to close, nothing counted
  EXPECT_EQ(FBackend->RanDry(), 2);
}

// PushKey queues a press and a release. The first call asks the feeder and delivers the press, the
// second finds the release waiting and does not ask, the third asks again, gets nothing and runs
// dry: two questions, one dry run.
TEST_F(TWindowsTest, FeederIsAskedBeforeTheBackendRunsDry) {
  const HWND w = Recording();
  ShowNativeWindow(w, {0, 0, 10, 10, "w"});
  int asked = 0;
  FBackend->SetFeeder([&](THeadlessBackend& b) {
    if (++asked == 1) b.PushKey(VK_ESCAPE);
  });
  ASSERT_TRUE(PumpOne(-1));
  ASSERT_TRUE(PumpOne(-1));
  ASSERT_TRUE(PumpOne(-1));
  EXPECT_EQ(FReceived, (std::vector<TReceived>{{w, WM_KEYDOWN, VK_ESCAPE, 1},
                                               {w, WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(0xC0000001u)},
                                               {w, WM_SYSCOMMAND, SC_CLOSE, 0}}));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(FBackend->RanDry(), 1);
}

// The event names its window, so it would have nowhere to go once that is destroyed. Destruction
// also closes the native window, which is why the last pump finds neither input nor a window to
// close.
TEST_F(TWindowsTest, DestroyingAWindowDropsItsQueuedInput) {
  const HWND w = Recording();
  ShowNativeWindow(w, {0, 0, 10, 10, "w"});
  TInputEvent e = Char('x');
  e.Window = w;
  FBackend->Push(e);
  DestroyWindowHandle(w);
  EXPECT_FALSE(FBackend->IsOpen(w));
  EXPECT_EQ(FBackend->Pending(), 0u);
  EXPECT_FALSE(PumpOne(0));
  EXPECT_TRUE(FReceived.empty());
}

// -- Frames --------------------------------------------------------------------------------

TEST_F(TWindowsTest, WritePngWritesAReadableImage) {
  // Showing a window does not give it a frame: until the first PresentWindow there is nothing to
  // write, and WritePng reports that as an error.
  const HWND w = Recording();
  ShowNativeWindow(w, {0, 0, 4, 3, "png"});
  try {
    FBackend->WritePng(w, "never.png");
    FAIL() << "wrote a window that was never drawn";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "cannot write 'never.png': the window has not been drawn yet");
  }

  constexpr int width = 4, height = 3;
  std::vector<std::uint32_t> pixels(width * height);
  // Each pixel is a different opaque grey, so a shifted or swapped row is noticed. The largest, 11
  // * 0x101010 = 0xB0B0B0, stays within the colour bits and leaves the alpha alone; full alpha
  // also means that premultiplying changes no value.
  for (int i = 0; i < width * height; ++i) pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x101010);
  // Grey looks the same with its channels swapped, red does not. Index 5 is row 1 * width 4 +
  // column 1.
  pixels[5] = 0xFFFF0000u;  // opaque red at (1, 1)
  // The view only points into the vector, and its last field is the length of a row in bytes: 4
  // pixels of 4 bytes, 16.
  const TImageView image{reinterpret_cast<const std::uint8_t*>(pixels.data()), width, height, width * 4};
  const TRect whole{0, 0, width, height};
  PresentWindow(w, image, std::span(&whole, 1));
  ASSERT_NE(FBackend->LastFrame(w), nullptr);

  // The process number keeps test processes running at the same time from writing over each
  // other's file.
  const std::string path = testing::TempDir() + "messages_test_" + std::to_string(getpid()) + ".png";
  FBackend->WritePng(w, path);
  cairo_surface_t* read = cairo_image_surface_create_from_png(path.c_str());
  // The surface already holds the decoded image, and removing the file before the assertions
  // leaves none behind when one fails.
  std::remove(path.c_str());
  ASSERT_EQ(cairo_surface_status(read), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(read), width);
  EXPECT_EQ(cairo_image_surface_get_height(read), height);
  const std::uint8_t* data = cairo_image_surface_get_data(read);
  // Cairo chooses the row length, in bytes, and may pad it, so rows are found through the stride
  // and not through the width.
  const int stride = cairo_image_surface_get_stride(read);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(data + y * stride)[x], pixels[y * width + x])
          << "pixel " << x << ", " << y;
  cairo_surface_destroy(read);

  try {
    FBackend->WritePng(w, "/nonexistent/folder/frame.png");
    FAIL() << "wrote into a missing folder";
  } catch (const std::runtime_error& e) {
    // rfind with position 0 tests for a prefix; the reason after the colon is left open.
    EXPECT_EQ(std::string(e.what()).rfind("cannot write '/nonexistent/folder/frame.png': ", 0), 0u) << e.what();
  }
}

// -- Timers, in the headless backend's virtual time ------------------------------------------

// When each WM_TIMER arrived, as "id@ms", and other messages by number.
class TTimersTest : public TWindowsTest {
 protected:
  // The handler is copied into the procedure, since the parameter ends with this call. The entry
  // is logged before the handler runs, so a timer that kills or destroys something still shows its
  // own firing.
  HWND Timed(std::function<void(HWND, WPARAM)> onTimer = {}) {
    return Track(CreateWindowHandle([this, onTimer](HWND w, UINT m, WPARAM wp, LPARAM) -> LRESULT {
      if (m == WM_TIMER) {
        FLog.push_back(std::to_string(wp) + "@" + std::to_string(FBackend->NowMs()));
        if (onTimer) onTimer(w, wp);
      } else {
        FLog.push_back("msg" + std::to_string(m));
      }
      return 0;
    }));
  }
  // Pumps as a modal loop does until the input is used up.
  void PumpAll() {
    while (FBackend->Pending() > 0) PumpOne(-1);
  }
  std::vector<std::string> FLog;
};

// The input comes at 90 ms, before the first timer, and the second wait ends at 90 + 220 = 310.
// Timer 1 fires at 100, 200 and 300, timer 2 at 150 and 300; at 300 both are due and the one set
// first goes first.
TEST_F(TTimersTest, TimersFireAtTheirIntervalsInTimeOrderAndNotBefore) {
  const HWND w = Timed();
  ASSERT_TRUE(SetTimer(w, 1, 100));
  ASSERT_TRUE(SetTimer(w, 2, 150));
  FBackend->PushWait(90);
  TInputEvent input{TInputEvent::TKind::Char, w};
  input.Char = 'a';
  FBackend->Push(input);  // input before any timer is due: no timer yet
  FBackend->PushWait(220);
  PumpAll();
  EXPECT_EQ(FLog, (std::vector<std::string>{"msg258", "1@100", "2@150", "1@200", "1@300", "2@300"}));
  EXPECT_EQ(FBackend->NowMs(), 310);
}

// Timer 3 fires at 200 and, restarted with 500, next at 700; a third firing at 1200 lies past the
// end. Timer 4 first fires at 250, 50 ms before the other window's timer would, so 9 never
// appears. A timer due exactly when the wait ends, 1@800, still fires.
TEST_F(TTimersTest, KillingRestartingAndDestroyingStopWhatTheyShould) {
  const HWND other = Timed();
  const HWND w = Timed([&](HWND self, WPARAM id) {
    if (id == 1) KillTimer(self, 2);          // due at the same time: not delivered
    if (id == 3) SetTimer(self, 3, 500);      // restarted from its own handler
    if (id == 4) DestroyWindowHandle(other);  // takes the other window's timer with it
  });
  SetTimer(w, 1, 100);
  SetTimer(w, 2, 100);
  SetTimer(w, 3, 200);
  SetTimer(w, 4, 250);
  SetTimer(other, 9, 300);
  FBackend->PushWait(800);
  PumpAll();
  EXPECT_EQ(FLog, (std::vector<std::string>{"1@100", "1@200", "3@200", "4@250", "1@300", "1@400", "1@500", "4@500",
                                            "1@600", "1@700", "3@700", "4@750", "1@800"}));
}

TEST_F(TTimersTest, ATimerNeedsALiveWindowAndEndsWithIt) {
  const HWND w = Timed();
  EXPECT_FALSE(SetTimer(NullWindow, 1, 10));
  EXPECT_FALSE(KillTimer(w, 1));
  ASSERT_TRUE(SetTimer(w, 1, 10));
  EXPECT_TRUE(KillTimer(w, 1));
  // Set again after the kill, so that a live timer exists when the window is destroyed; the 100 ms
  // that follow would have room for ten firings.
  SetTimer(w, 1, 10);
  DestroyWindowHandle(w);
  EXPECT_FALSE(SetTimer(w, 1, 10));
  FBackend->PushWait(100);
  PumpAll();
  EXPECT_TRUE(FLog.empty());
}

// The timer runs from when it was set, not from the call that waits for it: the first call uses up
// 10 ms, and the second needs only 30 more to reach 40.
TEST_F(TTimersTest, ThePumpWaitsNoLongerThanTheNextTimerNorThanItsCaller) {
  const HWND w = Timed();
  SetTimer(w, 5, 40);
  FBackend->PushWait(100);
  EXPECT_FALSE(PumpOne(10));  // the caller's limit comes first: nothing due
  EXPECT_EQ(FBackend->NowMs(), 10);
  EXPECT_TRUE(PumpOne(-1));  // then the timer's
  EXPECT_EQ(FBackend->NowMs(), 40);
  EXPECT_EQ(FLog, (std::vector<std::string>{"5@40"}));
}

// -- The order of one turn -------------------------------------------------------------------

constexpr UINT kPostedMessage = 0x0402;

// What each PumpOne delivered: one message a call, posted ones first, then input, and a
// timer's message only when nothing else is waiting.
struct TOrderCase {
  const char* Name;
  // Runs once the window exists and before the first pump. Input queued here must name the window,
  // because it is never shown and so cannot be the top one.
  std::function<void(THeadlessBackend&, HWND)> Arrange;
  std::vector<std::string> Calls;  // what each call delivered, until one delivers nothing
};

const TOrderCase kOrderCases[] = {
    {"posted messages one a call, before input",
     [](THeadlessBackend& b, HWND w) {
       PostMessageA(w, kPostedMessage, 1, 0);
       PostMessageA(w, kPostedMessage, 2, 0);
       b.Push({TInputEvent::TKind::KeyDown, w, 0, 0, VK_RETURN});
     },
     {"posted 1@0", "posted 2@0", "key@0"}},
    {"input there as a timer falls due comes first",
     [](THeadlessBackend& b, HWND w) {
       SetTimer(w, 7, 100);
       b.PushWait(100);
       b.Push({TInputEvent::TKind::KeyDown, w, 0, 0, VK_RETURN});
       b.Push({TInputEvent::TKind::KeyUp, w, 0, 0, VK_RETURN});
     },
     {"key@100", "keyup@100", "timer 7@100"}},
    {"a message posted during the wait comes before the timer due at its end",
     [](THeadlessBackend& b, HWND w) {
       // The wait source's callback posts at the end of the wait, just as the timer falls due, and
       // then removes itself so that it posts once. It holds the handle by value, as it runs after
       // this function has returned.
       SetTimer(w, 7, 100);
       b.PushWait(100);
       SetWaitSource({{}, [w](std::span<const pollfd>) {
                        PostMessageA(w, kPostedMessage, 3, 0);
                        SetWaitSource({});
                      }});
     },
     {"posted 3@100", "timer 7@100"}},
    {"timers due together fire one a call, the first set first",
     [](THeadlessBackend& b, HWND w) {
       // The higher id is set first, so firing in order of id would fail. The wait of 150 reaches
       // the firing at 100 but not the next at 200, which gives one entry for each timer.
       SetTimer(w, 2, 100);
       SetTimer(w, 1, 100);
       b.PushWait(150);
     },
     {"timer 2@100", "timer 1@100"}},
    {"a timer due with nothing waiting fires in the call that waited for it",
     [](THeadlessBackend& b, HWND w) {
       // The wait ends at 60, before the timer's second firing at 80, so the key is the only thing
       // left to deliver.
       SetTimer(w, 5, 40);
       b.PushWait(60);
       b.Push({TInputEvent::TKind::KeyDown, w, 0, 0, VK_RETURN});
     },
     {"timer 5@40", "key@60"}},
};

void PrintTo(const TOrderCase& c, std::ostream* os) { *os << c.Name; }

class TPumpOrderTest : public TWindowsTest, public testing::WithParamInterface<TOrderCase> {};

TEST_P(TPumpOrderTest, OneMessageACall) {
  std::string delivered;
  const HWND w = Track(CreateWindowHandle([&](HWND, UINT m, WPARAM wp, LPARAM) -> LRESULT {
    const std::string at = "@" + std::to_string(FBackend->NowMs());
    // Two messages delivered in one call would be joined into a single entry such as "key@100,
    // keyup@100", which matches no expected call.
    if (!delivered.empty()) delivered += ", ";
    if (m == WM_TIMER) delivered += "timer " + std::to_string(wp) + at;
    if (m == kPostedMessage) delivered += "posted " + std::to_string(wp) + at;
    if (m == WM_KEYDOWN) delivered += "key" + at;
    if (m == WM_KEYUP) delivered += "keyup" + at;
    return 0;
  }));
  GetParam().Arrange(*FBackend, w);
  std::vector<std::string> calls;
  // A window with no native window: the backend has nothing to close when its input runs dry,
  // and a call that waits for nothing (0) finds nothing once the input is used up.
  while (calls.size() < 10) {
    delivered.clear();
    // While input is pending the call may wait without limit, which lets virtual time advance.
    // Afterwards a limit of 0 still delivers a timer already due but keeps the clock from reaching
    // its next firing; the cap of ten calls ends the loop should that fail.
    if (!PumpOne(FBackend->Pending() > 0 ? -1 : 0)) break;
    calls.push_back(delivered);
  }
  // The wait source is not part of the fixture and TearDown does not reset it, so a callback that
  // never ran would otherwise be left for the next test.
  SetWaitSource({});
  EXPECT_EQ(calls, GetParam().Calls);
}

INSTANTIATE_TEST_SUITE_P(Messages, TPumpOrderTest, testing::ValuesIn(kOrderCases),
                         [](const testing::TestParamInfo<TOrderCase>& info) {
                           std::string name;
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so each other character becomes an underscore: "call, before"
                           // turns into "call__before". Names that differ only in punctuation
                           // would collide. The cast is needed because isalnum is undefined for
                           // negative values.
                           for (char c : std::string(info.param.Name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

}  // namespace
