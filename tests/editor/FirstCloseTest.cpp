// The first close wins: two ways of closing the dialog ready at the same moment, in the
// headless backend's virtual time, end it as the one the message loop delivers first. Every
// ordered pair of the seven closers, all at the moment the idle timeout falls due.
#include "support/EditorHarness.h"
#include "win/Windows.h"

namespace EditaTest {
namespace {

using Cli_Lum00731::EditaTextoEx;
using Cli_Lum00731::frmEdiTexto;
using Cli_Lum00731::TEnding;
using K = Win::TInputEvent::TKind;

constexpr std::int32_t kLimitMs = 5000;  // the idle timeout, restarted by the typing at 0

// How a closer reaches the window. At one moment the loop takes posted messages first, then
// input, and makes a timer's message only when nothing else is waiting.
enum class TWay { Posted = 0, Input = 1, Timer = 2 };

struct TCloser {
  const char* Name;
  TWay Way;
  const char* Key;  // the key pressed or clicked, for a posted click or an on-screen key
  const char* Result;
  TEnding Ending;
};

const TCloser kClosers[] = {
    {"Enter", TWay::Input, "sbtEnter", "abcDe", TEnding::Entered},
    {"exit", TWay::Input, "sbtSair", "abc", TEnding::Left},
    {"Escape", TWay::Input, nullptr, "abc", TEnding::Left},
    {"system close", TWay::Input, nullptr, "", TEnding::Closed},
    {"timeout", TWay::Timer, nullptr, "abc", TEnding::TimedOut},
    {"screen reader's Enter", TWay::Posted, "sbtEnter", "abcDe", TEnding::Entered},
    {"screen reader's exit", TWay::Posted, "sbtSair", "abc", TEnding::Left},
};

// "text/ending", as a failure shows it.
std::string Outcome(const std::string& text, TEnding ending) {
  static const char* const kNames[] = {"entered", "left", "closed", "timed out", "not shown"};
  const auto index = static_cast<std::size_t>(ending);
  return "\"" + text + "\"/" + (index < std::size(kNames) ? kNames[index] : "?");
}

class FirstCloseTest : public TEditorTest {
 public:
  void TearDown() override {
    Win::SetWaitSource({});
    TEditorTest::TearDown();
  }

  // Puts the closer's input in the backend's queue.
  static void Queue(Win::THeadlessBackend& b, const TCloser& c) {
    if (std::string_view(c.Name) == "Escape") {
      b.PushKey(Win::VK_ESCAPE);
    } else if (std::string_view(c.Name) == "system close") {
      b.PushClose();
    } else {
      const auto at = TestPoints::CentreOf(*frmEdiTexto, c.Key);
      ASSERT_TRUE(at) << c.Key;
      b.PushPointerClick(at->X, at->Y);
    }
  }

  // A press and a release posted at the key's centre, as a screen reader's click action does.
  static void Post(const TCloser& c) {
    const auto at = TestPoints::CentreOf(*frmEdiTexto, c.Key);
    ASSERT_TRUE(at) << c.Key;
    const Win::LPARAM point = Win::MakePointParam(at->X, at->Y);
    Win::PostMessageA(frmEdiTexto->Handle(), Win::WM_LBUTTONDOWN, 1, point);
    Win::PostMessageA(frmEdiTexto->Handle(), Win::WM_LBUTTONUP, 0, point);
  }

  // The first closer at the moment the timeout falls due; the second right behind it: in the
  // same queue at the same moment where the loop would take it after the first anyway, else a
  // millisecond later.
  void Arrange(const TCloser& first, const TCloser& second) {
    const bool together = static_cast<int>(first.Way) <= static_cast<int>(second.Way);
    // Posted messages come from the wait source, as a screen reader's do, after the wait that
    // reaches their moment.
    FPosts.clear();
    FPosts.push_back({kLimitMs, first.Way == TWay::Posted ? &first : nullptr});
    FPosts.push_back({together ? kLimitMs : kLimitMs + 1, second.Way == TWay::Posted ? &second : nullptr});
    Win::SetWaitSource({{}, [this](std::span<const pollfd>) {
                          for (auto& [at, closer] : FPosts)
                            if (closer != nullptr && Backend().NowMs() >= at) {
                              Post(*closer);
                              closer = nullptr;
                            }
                        }});
    ThenChars("de");
    Then([&first, &second, together](Win::THeadlessBackend& b) {
      b.PushWait(kLimitMs);
      if (first.Way == TWay::Input) Queue(b, first);
      if (!together) b.PushWait(1);
      if (second.Way == TWay::Input) Queue(b, second);
    });
  }

  std::vector<std::pair<std::int64_t, const TCloser*>> FPosts;
};

TEST_F(FirstCloseTest, OfTwoClosersReadyTogetherTheFirstDeliveredEndsTheDialog) {
  for (const TCloser& first : kClosers)
    for (const TCloser& second : kClosers) {
      if (&first == &second) continue;
      SCOPED_TRACE(std::string(first.Name) + ", then " + second.Name);
      UseScreen({1280, 800, 1.0});  // a clock from 0 for each pair
      Arrange(first, second);
      TEnding ending = TEnding::NotShown;
      const std::string result = EditaTextoEx("", "abc", 0, 0, 0, ending, kLimitMs).ToStdString();
      EXPECT_EQ(Outcome(result, ending), Outcome(first.Result, first.Ending));
      EXPECT_EQ(Backend().NowMs(), kLimitMs) << "the dialog ended at another moment";
      ExpectNoDialog();
      Win::SetWaitSource({});
    }
}

// Two closers in one message (a handler that runs both): the window is closing after the first,
// and the second does nothing.
struct TDirectCloser {
  const char* Name;
  void (*Run)(TfrmEdiTexto&);
  const char* Result;
  TEnding Ending;
};

const TDirectCloser kDirectClosers[] = {
    {"Enter", [](TfrmEdiTexto& w) { w.sbtEnter->Click(); }, "abcDe", TEnding::Entered},
    {"exit", [](TfrmEdiTexto& w) { w.sbtSair->Click(); }, "abc", TEnding::Left},
    {"the other Enter", [](TfrmEdiTexto& w) { w.spdEnterlick(nullptr); }, "De", TEnding::Entered},
    {"system close", [](TfrmEdiTexto& w) { Win::SendMessageA(w.Handle(), Win::WM_SYSCOMMAND, Win::SC_CLOSE, 0); }, "",
     TEnding::Closed},
};

TEST_F(FirstCloseTest, ASecondCloserInTheSameMessageDoesNothing) {
  for (const TDirectCloser& first : kDirectClosers)
    for (const TDirectCloser& second : kDirectClosers) {
      if (&first == &second) continue;
      SCOPED_TRACE(std::string(first.Name) + ", then " + second.Name);
      ThenChars("de");
      Then([&first, &second](Win::THeadlessBackend&) {
        ASSERT_NE(frmEdiTexto, nullptr);
        first.Run(*frmEdiTexto);
        ASSERT_NE(frmEdiTexto->ModalResult(), mrNone);
        second.Run(*frmEdiTexto);
      });
      TEnding ending = TEnding::NotShown;
      const std::string result = EditaTextoEx("", "abc", 0, 0, 0, ending, 0).ToStdString();
      EXPECT_EQ(Outcome(result, ending), Outcome(first.Result, first.Ending));
      ExpectNoDialog();
    }
}

}  // namespace
}  // namespace EditaTest
