// The idle timeout in the headless backend's virtual time: when the dialog ends, what restarts
// the count, and the title line counting the last seconds down.
#include "support/EditorHarness.h"

namespace EditaTest {
namespace {

using Cli_Lum00731::EditaTextoEx;
using Cli_Lum00731::frmEdiTexto;
using Cli_Lum00731::TEnding;

// The using declarations make the base helpers public here, because the lambdas in kCases are not
// members and could not call them otherwise. Each Then call only queues a step, and the steps run
// in order once the dialog's loop takes them.
class IdleTimeoutTest : public TEditorTest {
 public:
  using TEditorTest::Then;
  using TEditorTest::ThenChars;
  using TEditorTest::ThenClick;
  using TEditorTest::ThenKey;
  void ThenWait(int ms) {
    Then([ms](Win::THeadlessBackend& b) { b.PushWait(ms); });
  }
  void ThenMove() {
    Then([](Win::THeadlessBackend& b) { b.Push({Win::TInputEvent::TKind::PointerMove, Win::NullWindow, 40, 40}); });
  }
  // What the title line says now, kept in order.
  void ThenReadTitle() {
    // Runs inside the open dialog, so frmEdiTexto is read only when the step is reached, not when
    // it is queued.
    Then([this](Win::THeadlessBackend& b) {
      Titles.push_back(std::to_string(b.NowMs()) + " " + frmEdiTexto->lblTitulo->Caption().ToStdString());
    });
  }
  std::vector<std::string> Titles;
};

// Input queues the steps before the dialog opens; EndsAtMs is virtual time, counted from 0 in each
// case.
struct TIdleCase {
  const char* Name;
  std::int32_t LimitMs;
  std::function<void(IdleTimeoutTest&)> Input;
  const char* Result;
  TEnding Ending;
  std::int64_t EndsAtMs;
};

// The closing wait of 60000 ms outlasts the 5000 ms limit, so the limit ends those dialogs. A key
// at 4000 moves the end to 4000 + 5000 = 9000 and a press at 4900 moves it to 9900, while a
// pointer move leaves it at 5000. A timeout returns "abc" without the typed text; only Enter
// appends it.
const TIdleCase kCases[] = {
    {"nothing after typing: the existing text at the limit", 5000,
     [](IdleTimeoutTest& t) { t.ThenChars("xy"); t.ThenWait(60000); }, "abc", TEnding::TimedOut, 5000},
    {"a key restarts the count", 5000,
     [](IdleTimeoutTest& t) { t.ThenWait(4000); t.ThenChars("x"); t.ThenWait(60000); }, "abc", TEnding::TimedOut, 9000},
    {"a press on a key restarts it", 5000,
     [](IdleTimeoutTest& t) { t.ThenWait(4900); t.ThenClick("sbtq"); t.ThenWait(60000); }, "abc", TEnding::TimedOut,
     9900},
    {"the pointer moving does not", 5000,
     [](IdleTimeoutTest& t) { t.ThenWait(4000); t.ThenMove(); t.ThenWait(60000); }, "abc", TEnding::TimedOut, 5000},
    {"Enter a millisecond before the end", 5000,
     [](IdleTimeoutTest& t) { t.ThenChars("x"); t.ThenWait(4999); t.ThenKey(13); }, "abcX", TEnding::Entered, 4999},
    {"a time shorter than a second", 300, [](IdleTimeoutTest& t) { t.ThenWait(1000); }, "abc", TEnding::TimedOut, 300},
    {"no limit waits as long as the input", 0, [](IdleTimeoutTest& t) { t.ThenWait(600000); t.ThenKey(27); }, "abc",
     TEnding::Left, 600000},
};

TEST_F(IdleTimeoutTest, TheDialogEndsAfterTheLimitWithoutAKeyOrAPress) {
  for (const TIdleCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    UseScreen({1280, 800, 1.0});  // a clock from 0 for each case
    c.Input(*this);
    TEnding ending = TEnding::NotShown;
    EXPECT_EQ(EditaTextoEx("", "abc", 0, 0, 0, ending, c.LimitMs), c.Result);
    EXPECT_EQ(ending, c.Ending);
    EXPECT_EQ(Backend().NowMs(), c.EndsAtMs);
    ExpectNoDialog();
  }
}

// With a limit of 30000 the count appears when 10000 ms are left, at 20000. Seconds are rounded
// up: 9001 ms left at 20999 still reads 10, 9000 left at 21000 reads 9, and 2 left at 29998 reads
// 1.
TEST_F(IdleTimeoutTest, TheTitleLineCountsTheLastTenSecondsAndInputBringsItBack) {
  ThenWait(19999);
  ThenReadTitle();
  ThenWait(1);
  ThenReadTitle();
  ThenWait(999);
  ThenReadTitle();
  ThenWait(1);
  ThenReadTitle();
  ThenWait(8998);
  ThenReadTitle();
  ThenChars("x");
  ThenReadTitle();
  ThenWait(30000);
  TEnding ending = TEnding::NotShown;
  EXPECT_EQ(EditaTextoEx("Pedido", "", 0, 0, 0, ending, 30000), "");
  EXPECT_EQ(ending, TEnding::TimedOut);
  // The key at 29998 starts a whole new limit, so the dialog ends at 59998.
  EXPECT_EQ(Backend().NowMs(), 29998 + 30000);
  EXPECT_EQ(Titles, (std::vector<std::string>{"19999 Pedido", "20000 Sem atividade: fecha em 10 s",
                                              "20999 Sem atividade: fecha em 10 s",
                                              "21000 Sem atividade: fecha em 9 s",
                                              "29998 Sem atividade: fecha em 1 s", "29998 Pedido"}));
}

// The count is painted: the title line's pixels change when it appears and when it goes.
TEST_F(IdleTimeoutTest, TheCountIsShownAndTheLimitEndsNoLaterDialog) {
  Win::THeadlessBackend::TFrame before, during, after;
  ThenCapture(before);
  ThenWait(25000);
  ThenCapture(during);
  // Shift counts as input but types nothing, and the shift is already armed at opening, so the
  // frame can match the first one again.
  ThenKey(Win::VK_SHIFT);
  ThenCapture(after);
  ThenKey(27);
  TEnding ending = TEnding::NotShown;
  EditaTextoEx("", "", 0, 0, 0, ending, 30000);
  EXPECT_EQ(ending, TEnding::Left);
  EXPECT_NE(before.Pixels, during.Pixels);
  EXPECT_EQ(before.Pixels, after.Pixels);
  // The next dialog has no limit unless it asks for one.
  ThenWait(60000);
  // Reached only if the earlier 30000 ms limit is gone, as the wait before it is twice as long.
  ThenKey(13);
  EditaTextoEx("", "", 0, 0, 0, ending);
  EXPECT_EQ(ending, TEnding::Entered);
}

}  // namespace
}  // namespace EditaTest
