// The dialog's input rules, driven through the window's own messages as the keys drive them.
#include "support/EditorHarness.h"

namespace EditaTest {
namespace {

using Cli_Lum00731::boCriado;

class RulesTest : public TEditorTest {};

bool LettersUpper(TfrmEdiTexto& f) {
  // All 26 letters and the c-cedilla key agree, or the test fails on the first that does not.
  const bool upper = f.sbta->Caption() == "A";
  for (char l = 'a'; l <= 'z'; ++l) {
    const char shown = upper ? static_cast<char>(l - 'a' + 'A') : l;
    auto* key = dynamic_cast<TControl*>(f.FindComponent(std::string("sbt") + l));
    EXPECT_EQ(key->Caption(), String(&shown, 1)) << "key sbt" << l;
  }
  EXPECT_EQ(f.sbtCCdil->Caption(), upper ? String("\xC7") : String("\xE7"));
  return upper;
}

TEST_F(RulesTest, OpensWithShiftArmedCapsOffAndUpperCaseCaptions) {
  TfrmEdiTexto& f = Open("T", "abc");
  EXPECT_FALSE(f.boCapsLock);
  EXPECT_TRUE(f.boShift);
  EXPECT_TRUE(LettersUpper(f));
  EXPECT_EQ(EditLine(), "");
  EXPECT_EQ(f.TextoOrig, "abc");
  EXPECT_EQ(f.Titulo, "T");
  EXPECT_EQ(f.TextoRetorno, "");
}

// The case-state table, row by row: from (caps, shift), an event, to (caps, shift) and captions.
TEST_F(RulesTest, CaseStateTable) {
  enum class TEvent { ShiftKey, SpdShift, CapsKey, KeyDown20, KeyDown16, AcceptedChar };
  struct TRow {
    bool Caps, Shift;
    TEvent Event;
    bool CapsAfter, ShiftAfter;
    bool UpperAfter;  // captions; for KeyDown16 they stay as they were
  };
  const TRow rows[] = {
      {false, false, TEvent::ShiftKey, false, true, true},   {true, false, TEvent::ShiftKey, true, true, false},
      {false, true, TEvent::ShiftKey, false, false, false},  {true, true, TEvent::ShiftKey, true, false, true},
      {false, false, TEvent::SpdShift, false, true, true},   {true, true, TEvent::SpdShift, true, false, true},
      {false, false, TEvent::CapsKey, true, false, true},    {false, true, TEvent::CapsKey, true, false, true},
      {true, false, TEvent::CapsKey, false, false, false},   {true, true, TEvent::CapsKey, false, false, false},
      {false, true, TEvent::KeyDown20, true, false, true},   {true, false, TEvent::KeyDown20, false, false, false},
      {false, false, TEvent::KeyDown16, false, true, false}, {true, false, TEvent::KeyDown16, true, true, true},
      {false, true, TEvent::AcceptedChar, false, false, false}, {true, true, TEvent::AcceptedChar, true, false, true},
      {false, false, TEvent::AcceptedChar, false, false, false}, {true, false, TEvent::AcceptedChar, true, false, true},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(testing::Message() << "from caps=" << row.Caps << " shift=" << row.Shift << " event "
                                    << static_cast<int>(row.Event));
    TfrmEdiTexto& f = Open();
    // Reach the starting state through the keys themselves.
    if (row.Caps) Click("sbtCapsLock");
    if (row.Shift != f.boShift) Click("sbtShift");
    ASSERT_EQ(f.boCapsLock, row.Caps);
    ASSERT_EQ(f.boShift, row.Shift);
    const bool upperBefore = f.sbta->Caption() == "A";
    switch (row.Event) {
      case TEvent::ShiftKey: Click("sbtShift"); break;
      case TEvent::SpdShift: f.spdShiftClick(f.sbtShift); break;
      case TEvent::CapsKey: Click("sbtCapsLock"); break;
      case TEvent::KeyDown20: KeyDown(20); break;
      case TEvent::KeyDown16: KeyDown(16); break;
      case TEvent::AcceptedChar: Char('1'); break;
    }
    EXPECT_EQ(f.boCapsLock, row.CapsAfter);
    EXPECT_EQ(f.boShift, row.ShiftAfter);
    if (row.Event == TEvent::KeyDown16)
      EXPECT_EQ(LettersUpper(f), upperBefore);
    else
      EXPECT_EQ(LettersUpper(f), row.UpperAfter);
  }
}

// One character message in a given case state: what is appended and whether the shift stays.
TEST_F(RulesTest, KeyPressCaseAndAcceptance) {
  struct TCase {
    bool Caps, Shift;
    std::uint8_t In;
    const char* Appended;
    bool ShiftAfter;
  };
  const TCase cases[] = {
      {false, true, 'a', "A", false},     {false, true, 'A', "A", false},  {false, false, 'A', "a", false},
      {true, false, 'a', "A", false},     {true, true, 'a', "a", false},   {true, true, 'A', "a", false},
      {false, true, '1', "1", false},     {false, true, ' ', " ", false},  {false, true, 0xE7, "\xE7", false},
      {true, false, 0xE7, "\xE7", false}, {false, true, 0xC7, "\xC7", false}, {false, false, '/', "/", false},
      {false, false, ',', ",", false},    {false, false, '.', ".", false}, {false, true, '_', "_", false},
      // Rejected: nothing appended, an armed shift stays armed.
      {false, true, '-', "", true},       {false, true, '%', "", true},    {false, true, 1, "", true},
      {false, true, 13, "", true},        {false, true, 0x80, "", true},   {false, true, 0xC9, "", true},
      {false, true, 0xE8, "", true},      {false, true, 0xFF, "", true},   {false, true, 0, "", true},
      {false, true, 31, "", true},        {false, true, 127, "", true},    {true, false, '-', "", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "char " << int(c.In) << " caps=" << c.Caps << " shift=" << c.Shift);
    TfrmEdiTexto& f = Open();
    if (c.Caps) Click("sbtCapsLock");
    if (c.Shift != f.boShift) Click("sbtShift");
    Type("xy");  // an earlier text the new character must be appended to
    if (c.Shift) Click("sbtShift");  // typing disarmed it: arm it again for the case under test
    const std::string before = EditLine();
    Char(c.In);
    EXPECT_EQ(EditLine(), before + c.Appended);
    EXPECT_EQ(f.boShift, c.ShiftAfter);
  }
}

TEST_F(RulesTest, AcceptedSetIsExactlyTheListedCodes) {
  for (int code = 0; code < 256; ++code) {
    const bool expected = code == 32 || code == 44 || code == 46 || code == 47 || code == 95 ||
                          (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') ||
                          (code >= 'a' && code <= 'z') || code == 199 || code == 231;
    Open();
    Char(static_cast<std::uint8_t>(code));
    EXPECT_EQ(EditLine().size(), expected ? 1u : 0u) << "code " << code;
  }
}

TEST_F(RulesTest, TypingABJustAfterOpeningGivesAb) {
  Open();
  Type("ab");
  EXPECT_EQ(EditLine(), "Ab");
}

TEST_F(RulesTest, KeyDownTests) {
  TfrmEdiTexto& f = Open("", "abc");
  Type("Def");
  KeyDown(8);
  EXPECT_EQ(EditLine(), "De");
  KeyDown(46);
  EXPECT_EQ(EditLine(), "");
  KeyDown(8);  // on an empty line
  EXPECT_EQ(EditLine(), "");
  Type("q");
  KeyDown(16);  // arms the shift, captions stay lower case
  EXPECT_TRUE(f.boShift);
  EXPECT_EQ(Caption("sbtq"), "q");
  Type("w");
  EXPECT_EQ(EditLine(), "qW");
  EXPECT_EQ(Caption("sbtq"), "q");
  KeyDown(20);
  EXPECT_TRUE(f.boCapsLock);
  EXPECT_EQ(Caption("sbtq"), "Q");
  // Keys with no rule change nothing.
  for (std::uint16_t vk : {0, 9, 17, 18, 37, 45, 65, 112, 0xBE, 0xFFFF}) KeyDown(vk);
  EXPECT_EQ(EditLine(), "qW");
  EXPECT_TRUE(f.boCapsLock);
  EXPECT_FALSE(f.boShift);
}

TEST_F(RulesTest, ReturnConfirmsAndEscapeLeaves) {
  {
    TfrmEdiTexto& f = Open("", "abc");
    boCriado = true;
    Type("def");
    KeyDown(13);
    EXPECT_EQ(f.TextoRetorno, "abcDef");
    EXPECT_FALSE(boCriado);  // the window closed through its OnClose
  }
  {
    TfrmEdiTexto& f = Open("", "abc");
    Type("def");
    KeyDown(27);
    EXPECT_EQ(f.TextoRetorno, "abc");
  }
  {
    TfrmEdiTexto& f = Open("", "");
    Type("xy");
    KeyDown(13);
    EXPECT_EQ(f.TextoRetorno, "Xy");  // no existing text: exactly the typed text
  }
}

TEST_F(RulesTest, FilterReplacesTheLineAndLeavesTheShift) {
  TfrmEdiTexto& f = Open();
  Type("xyz");
  Click("sbtFiltro");
  EXPECT_EQ(EditLine(), "%");
  Type("a");
  EXPECT_EQ(EditLine(), "%a");
  Click("sbtShift");
  Click("sbtFiltro");
  EXPECT_TRUE(f.boShift);
  Type("a");
  EXPECT_EQ(EditLine(), "%A");
}

TEST_F(RulesTest, HandlersNoKeyIsBoundTo) {
  TfrmEdiTexto& f = Open("", "abc");
  f.spd1Click(f.sbtq);
  f.spdCCdilClick(f.sbtCCdil);
  EXPECT_EQ(EditLine(), "Q\xE7");
  f.spdBackSpceClick(f.spdBackSpace);
  EXPECT_EQ(EditLine(), "Q");
  f.spdLimparClick(f.sbtCorrigir);
  EXPECT_EQ(EditLine(), "");
  Type("xy");
  f.spdEnterlick(f.sbtEnter);
  EXPECT_EQ(f.TextoRetorno, "xy");  // the edit line alone
  TfrmEdiTexto& g = Open("", "abc");
  Type("z");
  g.spdSairClick(g.sbtSair);
  EXPECT_EQ(g.TextoRetorno, "abc");
}

TEST_F(RulesTest, PostTextAppliesTheRulesThenConfirms) {
  TfrmEdiTexto& f = Open("", "<");
  f.PostText("ab", true, true);
  EXPECT_EQ(EditLine(), "Ab");
  EXPECT_EQ(f.TextoRetorno, "<Ab");
  TfrmEdiTexto& g = Open();
  g.PostText("", false, true);  // nothing at all
  EXPECT_EQ(EditLine(), "");
  EXPECT_EQ(g.TextoRetorno, "");
  g.PostText("xyz", false, true);
  g.PostText(String("\x08\x08", 2), false, false);  // key-downs: two Backspaces
  EXPECT_EQ(EditLine(), "X");
}

// A long edit line keeps every byte: the line has no length limit.
TEST_F(RulesTest, LongEditLineKeepsEverything) {
  TfrmEdiTexto& f = Open();
  std::string typed;
  for (int i = 0; i < 5000; ++i) typed += static_cast<char>('a' + i % 26);
  Type(typed);
  typed[0] = 'A';
  EXPECT_EQ(EditLine(), typed);
  KeyDown(13);
  EXPECT_EQ(f.TextoRetorno.ToStdString(), typed);
}

}  // namespace
}  // namespace EditaTest
