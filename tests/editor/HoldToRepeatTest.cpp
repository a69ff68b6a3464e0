// Hold to repeat, in the headless backend's virtual time: the backspace key held deletes one
// character after 500 ms and one more every 60 ms; a tap deletes one on release; sliding off,
// a second touch, the pointer taken away or the dialog closing end the repeat at once.
#include "support/EditorHarness.h"

namespace EditaTest {
namespace {

using Cli_Lum00731::EditaTextoEx;
using Cli_Lum00731::frmEdiTexto;
using Cli_Lum00731::TEnding;
using K = Win::TInputEvent::TKind;

// Typed before each case: the shift armed at opening makes the first letter upper case.
constexpr const char* kTyped = "abcdefghijklmnop";
// The baseline for every count and for Less: 16 characters, differing from kTyped only in the
// first letter. Change both strings together.
constexpr const char* kShown = "Abcdefghijklmnop";
const Win::TPoint kOffTheKeys{300, 60};  // the existing text's frame

class HoldToRepeatTest : public TEditorTest {
 public:
  using TEditorTest::Then;
  using TEditorTest::ThenClick;
  using TEditorTest::ThenClose;
  using TEditorTest::ThenEvents;
  using TEditorTest::ThenPointer;
  using TEditorTest::ThenWait;
  void ThenPress(const std::string& name) { ThenPointer(K::PointerDown, name); }
  void ThenRelease(const std::string& name) { ThenPointer(K::PointerUp, name); }
  void ThenEnter() { ThenKey(Win::VK_RETURN); }
  // From now on ThenCount counts the milliseconds.
  void ThenStartClock() {
    // Start is read when this queued step runs inside the dialog, not when the case queues it, so
    // the time spent typing kTyped is left out.
    Then([this](Win::THeadlessBackend& b) { Start = b.NowMs(); });
  }
  // How many characters of kShown the edit line has lost, and when: "ms:deleted".
  void ThenCount() {
    Then([this](Win::THeadlessBackend& b) {
      ASSERT_NE(frmEdiTexto, nullptr);
      const std::string line = frmEdiTexto->lblTexto->Caption().ToStdString();
      Counts.push_back(std::to_string(b.NowMs() - Start) + ":" +
                       std::to_string(std::string(kShown).size() - line.size()));
    });
  }
  std::vector<std::string> Counts;
  std::int64_t Start = 0;
};

struct TRepeatCase {
  const char* Name;
  std::function<void(HoldToRepeatTest&)> Input;  // after kTyped, with the clock started; ends the dialog
  std::string Result;                            // the dialog's text
  TEnding Ending;
  std::vector<std::string> Counts;  // "ms:deleted" at each ThenCount
};

// The text left after n deletions from the end: Less(4) keeps 12 of the 16 characters,
// "Abcdefghijkl". n must stay within 0 to 16, since a larger one wraps and returns the whole text.
std::string Less(int n) { return std::string(kShown).substr(0, std::string(kShown).size() - n); }

const TRepeatCase kCases[] = {
    {"a tap deletes one on release",
     [](HoldToRepeatTest& t) {
       t.ThenPress("spdBackSpace");
       t.ThenCount();
       t.ThenRelease("spdBackSpace");
       t.ThenCount();
       t.ThenEnter();
     },
     Less(1),
     TEnding::Entered,
     {"0:0", "0:1"}},
    {"held 499 ms: one, on release",
     [](HoldToRepeatTest& t) {
       t.ThenPress("spdBackSpace");
       t.ThenWait(499);
       t.ThenCount();
       t.ThenRelease("spdBackSpace");
       t.ThenCount();
       t.ThenEnter();
     },
     Less(1),
     TEnding::Entered,
     {"499:0", "499:1"}},
    {"held 500 ms: one at 500, none on release",
     [](HoldToRepeatTest& t) {
       t.ThenPress("spdBackSpace");
       t.ThenWait(500);
       t.ThenCount();
       // The release must not add a deletion once the repeat has fired, or a long hold would
       // always remove one too many.
       t.ThenRelease("spdBackSpace");
       t.ThenCount();
       t.ThenEnter();
     },
     Less(1),
     TEnding::Entered,
     {"500:1", "500:1"}},
    {"held 1000 ms: nine",
     [](HoldToRepeatTest& t) {
       t.ThenPress("spdBackSpace");
       // The second deletion is due at 500 + 60 = 560 ms, so 559 and 560 pin the interval to the
       // millisecond.
       t.ThenWait(559);
       t.ThenCount();
       t.ThenWait(1);
       t.ThenCount();
       // Brings the hold to 1000 ms: deletions fall at 500, 560 and so on up to 980, which makes
       // nine.
       t.ThenWait(440);
       t.ThenRelease("spdBackSpace");
       t.ThenEnter();
     },
     Less(9),
     TEnding::Entered,
     {"559:1", "560:2"}},
    {"slid off at 700 ms and released later: four",
     [](HoldToRepeatTest& t) {
       t.ThenPress("spdBackSpace");
       // Four deletions have happened by now, at 500, 560, 620 and 680 ms; the 800 ms spent off
       // the key must add none.
       t.ThenWait(700);
       t.ThenPointer(K::PointerMove, kOffTheKeys);
       t.ThenWait(800);
       t.ThenPointer(K::PointerUp, kOffTheKeys);
       t.ThenEnter();
     },
     Less(4),
     TEnding::Entered,
     {}},
    {"slid off and back on: no more, and the release deletes nothing",
     [](HoldToRepeatTest& t) {
       t.ThenPress("spdBackSpace");
       t.ThenWait(530);
       t.ThenPointer(K::PointerMove, kOffTheKeys);
       t.ThenWait(100);
       // Coming back onto the key, still pressed, does not restart the repeat: the one deletion at
       // 500 ms stays the only one.
       t.ThenPointer(K::PointerMove, "spdBackSpace");
       t.ThenWait(1000);
       t.ThenRelease("spdBackSpace");
       t.ThenEnter();
     },
     Less(1),
     TEnding::Entered,
     {}},
    {"a second touch at 600 ms: two, then the second touch's own key",
     [](HoldToRepeatTest& t) {
       t.ThenPress("spdBackSpace");
       t.ThenWait(600);
       t.ThenPress("sbtq");
       t.ThenWait(1000);
       // Still two deletions after another second, and no q yet, because that key types on
       // release. The q is lower case since the first typed letter used up the shift.
       t.ThenCount();
       t.ThenRelease("sbtq");
       t.ThenEnter();
     },
     Less(2) + "q",
     TEnding::Entered,
     {"1600:2"}},
    {"the pointer taken away at 600 ms (focus lost): two",
     [](HoldToRepeatTest& t) {
       t.ThenPress("spdBackSpace");
       t.ThenWait(600);
       t.ThenEvents({Win::TInputEvent{K::Cancel}});
       t.ThenWait(1000);
       // This late release belongs to a press already cancelled, so it must not count as a tap.
       t.ThenRelease("spdBackSpace");
       t.ThenEnter();
     },
     Less(2),
     TEnding::Entered,
     {}},
    {"closed by the system at 700 ms while held",
     [](HoldToRepeatTest& t) {
       t.ThenPress("spdBackSpace");
       t.ThenWait(700);
       t.ThenCount();
       // Four characters were deleted before the close, but a system close returns empty text
       // whatever the line held.
       t.ThenClose();
     },
     "",
     TEnding::Closed,
     {"700:4"}},
    {"no other key repeats: q held a second types one q",
     [](HoldToRepeatTest& t) {
       t.ThenPress("sbtq");
       t.ThenWait(1000);
       t.ThenRelease("sbtq");
       t.ThenEnter();
     },
     std::string(kShown) + "q",
     TEnding::Entered,
     {}},
    {"another key repeats by its properties alone",
     [](HoldToRepeatTest& t) {
       // The key exists only once the dialog is open, so its properties are set from a queued
       // step, before the press.
       t.Then([](Win::THeadlessBackend&) {
         frmEdiTexto->sbtq->SetRepeatDelay(300);
         frmEdiTexto->sbtq->SetRepeatInterval(100);
       });
       t.ThenPress("sbtq");
       // With a delay of 300 and an interval of 100, the key fires at 300, 400 and so on up to
       // 1000 ms inclusive: eight times.
       t.ThenWait(1000);
       t.ThenRelease("sbtq");
       t.ThenEnter();
     },
     std::string(kShown) + "qqqqqqqq",
     TEnding::Entered,
     {}},
};

TEST_F(HoldToRepeatTest, TheBackspaceKeyRepeatsWhileHeld) {
  for (const TRepeatCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    UseScreen({1280, 800, 1.0});  // a clock from 0 for each case
    // One fixture object serves all the cases, so the counts of the case before must go.
    Counts.clear();
    ThenChars(kTyped);
    ThenStartClock();
    c.Input(*this);
    // No case expects NotShown, so a call that leaves the ending unwritten fails the comparison.
    TEnding ending = TEnding::NotShown;
    EXPECT_EQ(EditaTextoEx("", "", 0, 0, 0, ending).ToStdString(), c.Result);
    EXPECT_EQ(ending, c.Ending);
    EXPECT_EQ(Counts, c.Counts);
    // Input that runs dry also ends a dialog as Closed with empty text, exactly what the
    // system-close case expects; only this check tells the two apart.
    EXPECT_EQ(Backend().RanDry(), 0) << "the case's input ran out before it ended the dialog";
    ExpectNoDialog();
  }
}

// The delay and interval come from the window resource: the backspace key's alone.
TEST_F(HoldToRepeatTest, OnlyTheBackspaceKeyRepeatsByTheResource) {
  TfrmEdiTexto& f = Open();
  int keys = 0;
  for (int i = 0; i < f.ComponentCount(); ++i) {
    auto* key = dynamic_cast<TBlendedBitBtn*>(f.Components(i));
    if (key == nullptr) continue;
    ++keys;
    const bool backspace = key == f.spdBackSpace;
    EXPECT_EQ(key->RepeatDelay(), backspace ? 500 : 0) << key->Name().ToStdString();
    EXPECT_EQ(key->RepeatInterval(), backspace ? 60 : 0) << key->Name().ToStdString();
    EXPECT_EQ(key->Repeats(), backspace) << key->Name().ToStdString();
  }
  // Guards the loop itself: if the cast matched no component, the checks above would pass without
  // testing a key.
  EXPECT_EQ(keys, 49);
  // A negative delay is stored as 0, and a delay of 0 turns repeating off although the interval is
  // still 60.
  f.spdBackSpace->SetRepeatDelay(-5);
  EXPECT_EQ(f.spdBackSpace->RepeatDelay(), 0);
  EXPECT_FALSE(f.spdBackSpace->Repeats());
}

// The dialog that follows one closed during a repeat loses nothing to it.
TEST_F(HoldToRepeatTest, ARepeatEndsWithItsDialog) {
  ThenChars("xyz");
  ThenPress("spdBackSpace");
  // One deletion has happened at 500 ms and the next is due at 560, so the dialog closes with a
  // repeat pending.
  ThenWait(520);
  ThenClose();
  TEnding ending = TEnding::NotShown;
  EXPECT_EQ(EditaTextoEx("", "", 0, 0, 0, ending).ToStdString(), "");
  EXPECT_EQ(ending, TEnding::Closed);
  ThenChars("xyz");
  // Long enough for many intervals: a repeat left over from the first dialog would shorten "Xyz"
  // here.
  ThenWait(2000);
  ThenKey(Win::VK_RETURN);
  EXPECT_EQ(EditaTextoEx("", "", 0, 0, 0, ending).ToStdString(), "Xyz");
  EXPECT_EQ(ending, TEnding::Entered);
}

}  // namespace
}  // namespace EditaTest
