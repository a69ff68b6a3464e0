// EditaTextoEx: how each dialog ended, beside the text, with queued headless input; and that
// EditaTexto gives the same text for the same input.
#include "support/EditorHarness.h"

namespace EditaTest {
namespace {

using Cli_Lum00731::EditaTexto;
using Cli_Lum00731::EditaTextoEx;
using Cli_Lum00731::frmEdiTexto;
using Cli_Lum00731::TEnding;

class EndingTest : public TEditorTest {
 public:
  // The table of cases below queues its input through these.
  using TEditorTest::Then;
  using TEditorTest::ThenChars;
  using TEditorTest::ThenClick;
  using TEditorTest::ThenClose;
  using TEditorTest::ThenKey;
};

struct TEndingCase {
  const char* Name;
  const char* Existing;
  std::function<void(EndingTest&)> Input;  // queued before the call
  const char* Result;
  TEnding Ending;
};

const TEndingCase kCases[] = {
    {"typed then Enter key", "abc", [](EndingTest& t) { t.ThenChars("x"); t.ThenKey(13); }, "abcX", TEnding::Entered},
    {"typed then Enter clicked", "abc", [](EndingTest& t) { t.ThenClick("sbtq"); t.ThenClick("sbtEnter"); }, "abcQ",
     TEnding::Entered},
    {"Enter with nothing typed", "abc", [](EndingTest& t) { t.ThenKey(13); }, "abc", TEnding::Entered},
    {"exit key with nothing typed", "abc", [](EndingTest& t) { t.ThenClick("sbtSair"); }, "abc", TEnding::Left},
    {"typed then exit key", "abc", [](EndingTest& t) { t.ThenChars("xy"); t.ThenClick("sbtSair"); }, "abc",
     TEnding::Left},
    {"typed then Escape", "abc", [](EndingTest& t) { t.ThenChars("xy"); t.ThenKey(27); }, "abc", TEnding::Left},
    {"Enter with no text at all", "", [](EndingTest& t) { t.ThenKey(13); }, "", TEnding::Entered},
    {"Escape with no text at all", "", [](EndingTest& t) { t.ThenKey(27); }, "", TEnding::Left},
    {"system close after typing", "abc", [](EndingTest& t) { t.ThenChars("xy"); t.ThenClose(); }, "", TEnding::Closed},
    {"system close with no text at all", "", [](EndingTest& t) { t.ThenClose(); }, "", TEnding::Closed},
    {"input ran dry", "abc", [](EndingTest&) {}, "", TEnding::Closed},
    {"window destroyed by its own handler", "abc",
     [](EndingTest& t) {
       t.Then([](Win::THeadlessBackend& b) {
         frmEdiTexto->sbtq->OnClick = [](TObject*) { delete frmEdiTexto; };
         const Win::TPoint q = TestPoints::CentreOf(*frmEdiTexto->sbtq);
         b.PushPointerClick(q.X, q.Y);
       });
     },
     "", TEnding::Closed},
    {"Enter handler that no key is bound to", "abc",
     [](EndingTest& t) {
       t.ThenChars("xy");
       t.Then([](Win::THeadlessBackend&) { frmEdiTexto->spdEnterlick(nullptr); });
     },
     "Xy", TEnding::Entered},
};

TEST_F(EndingTest, EachWayOutReportsItsEnding) {
  for (const TEndingCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    c.Input(*this);
    TEnding ending = TEnding::TimedOut;  // no call ends so: a value the dialog must overwrite
    EXPECT_EQ(EditaTextoEx("", c.Existing, 0, 0, 0, ending), c.Result);
    EXPECT_EQ(ending, c.Ending);
    ExpectNoDialog();
  }
}

TEST_F(EndingTest, EditaTextoGivesTheSameTextForTheSameInput) {
  for (const TEndingCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    c.Input(*this);
    EXPECT_EQ(EditaTexto("", c.Existing, 0, 0, 0), c.Result);
    ExpectNoDialog();
  }
}

// The plain-name export writes the ending as the integer hosts in other languages compare
// with, and leaves a null pointer alone.
TEST_F(EndingTest, PlainExportWritesTheEndingsValue) {
  ThenChars("x");
  ThenKey(13);
  std::int32_t value = -1;
  EXPECT_EQ(::EditaTextoEx("", "a", 0, 0, 0, &value), "aX");
  EXPECT_EQ(value, 0);
  ThenKey(27);
  EXPECT_EQ(::EditaTextoEx("", "a", 0, 0, 0, &value), "a");
  EXPECT_EQ(value, 1);
  ThenClose();
  EXPECT_EQ(::EditaTextoEx("", "a", 0, 0, 0, &value), "");
  EXPECT_EQ(value, 2);
  ThenChars("y");
  ThenKey(13);
  EXPECT_EQ(::EditaTextoEx("", "a", 0, 0, 0, nullptr), "aY");
  ExpectNoDialog();
}

// A call made inside the open dialog's loop shows nothing and says so; the outer dialog ends
// as its own input says.
TEST_F(EndingTest, ReentrantCallIsNotShown) {
  TEnding inner = TEnding::Closed;
  Then([&](Win::THeadlessBackend& b) {
    EXPECT_EQ(EditaTextoEx("inner", "inner text", 0, 0, 0, inner), "inner text");
    b.PushKey(27);
  });
  TEnding outer = TEnding::Closed;
  EXPECT_EQ(EditaTextoEx("", "x", 0, 0, 0, outer), "x");
  EXPECT_EQ(inner, TEnding::NotShown);
  EXPECT_EQ(outer, TEnding::Left);
  ExpectNoDialog();
}

// A dialog that raises writes no ending: the exception is the whole answer.
TEST_F(EndingTest, ExceptionLeavesTheEndingUnwritten) {
  ThenChars("ab");
  Then([](Win::THeadlessBackend&) { throw EInvalidOperation("host failure inside the loop"); });
  TEnding ending = TEnding::TimedOut;
  EXPECT_THROW(EditaTextoEx("", "abc", 0, 0, 0, ending), EInvalidOperation);
  EXPECT_EQ(ending, TEnding::TimedOut);
  ExpectNoDialog();
  ThenKey(27);
  EXPECT_EQ(EditaTextoEx("", "abc", 0, 0, 0, ending), "abc");
  EXPECT_EQ(ending, TEnding::Left);
}

}  // namespace
}  // namespace EditaTest
