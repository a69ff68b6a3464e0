// Every key of the on-screen keyboard: where it is, what it shows and what a press does. The
// first tests here are where the shared key table (support/Keys.h) is held against the window
// as its resource builds it: every other test trusts the table.
#include "support/EditorHarness.h"
#include "support/Keys.h"

namespace EditaTest {
namespace {

using TestKeys::kKeys;
using TestKeys::TAction;
using TestKeys::TKey;

class KeyboardTest : public TEditorTest {};

TEST_F(KeyboardTest, FortyNineKeysAtTheirPlacesAndNoneOverlap) {
  TfrmEdiTexto& f = Open();
  int keys = 0;
  for (int i = 0; i < f.ComponentCount(); ++i)
    if (dynamic_cast<TBlendedBitBtn*>(f.Components(i))) ++keys;
  EXPECT_EQ(keys, static_cast<int>(std::size(kKeys)));
  for (const TKey& k : kKeys) {
    SCOPED_TRACE(k.Name);
    TControl& c = Control(k.Name);
    EXPECT_NE(dynamic_cast<TBlendedBitBtn*>(&c), nullptr);
    EXPECT_EQ(c.BoundsRect(), (TRect{k.Left, k.Top, k.Right(), k.Bottom()}));
    for (const TKey& other : kKeys) {
      if (&other == &k) continue;
      EXPECT_TRUE(Win::Intersect(c.BoundsRect(), Control(other.Name).BoundsRect()).IsEmpty()) << other.Name;
    }
  }
}

TEST_F(KeyboardTest, ResourceCaptionsAreLowerCaseBeforePreparation) {
  // A window straight from its resource, before InicializaForm relabels it.
  std::unique_ptr<TfrmEdiTexto> f(new TfrmEdiTexto(nullptr));
  for (const TKey& k : kKeys) {
    auto* key = dynamic_cast<TControl*>(f->FindComponent(k.Name));
    ASSERT_NE(key, nullptr) << k.Name;
    EXPECT_EQ(key->Caption().View(), k.Lower) << k.Name;
  }
  EXPECT_EQ(f->lblTitulo->Caption(), "Editor de texto");
  EXPECT_EQ(f->lblCodTela->Caption(), "Lum00731");
  EXPECT_EQ(f->lblTexto->Caption(), "");
}

TEST_F(KeyboardTest, CaptionsFollowTheArmedShift) {
  Open();  // prepared: the shift armed, the letters in upper case
  for (const TKey& k : kKeys) EXPECT_EQ(Caption(k.Name), k.Upper) << k.Name;
  Click("sbtShift");
  for (const TKey& k : kKeys) EXPECT_EQ(Caption(k.Name), k.Lower) << k.Name;
}

// One click on each key of a window showing "abc" with "Xy" typed, the shift and caps lock off.
TEST_F(KeyboardTest, EveryKeyDoesWhatItsActionSays) {
  for (const TKey& k : kKeys) {
    SCOPED_TRACE(k.Name);
    TfrmEdiTexto& f = Open("", "abc");
    Type("xy");
    ASSERT_EQ(EditLine(), "Xy");
    ASSERT_FALSE(f.boShift);
    Click(k.Name);
    // What the edit line becomes, and the result: only the keys that end the dialog set one.
    std::string line = "Xy";
    String result;
    switch (k.Action) {
      case TAction::Type:
      case TAction::CCedilla: line += k.Typed(false); break;
      case TAction::BackSpace: line = "X"; break;
      case TAction::Clear: line = ""; break;
      case TAction::Filter: line = "%"; break;
      case TAction::Confirm: result = "abcXy"; break;
      case TAction::Leave: result = "abc"; break;
      case TAction::Shift:
      case TAction::CapsLock: break;
    }
    EXPECT_EQ(EditLine(), line);
    EXPECT_EQ(f.TextoRetorno, result);
    // Only the case keys change the case state, and with it the captions.
    EXPECT_EQ(f.boShift, k.Action == TAction::Shift);
    EXPECT_EQ(f.boCapsLock, k.Action == TAction::CapsLock);
    EXPECT_EQ(Caption("sbtq"), k.Action == TAction::Shift || k.Action == TAction::CapsLock ? "Q" : "q");
  }
}

TEST_F(KeyboardTest, EveryCharacterKeyTypesInBothCases) {
  for (const TKey& k : kKeys) {
    if (k.Typed(false).empty()) continue;
    SCOPED_TRACE(k.Name);
    TfrmEdiTexto& f = Open();
    Click("sbtShift");  // disarm: lower case
    Click(k.Name);
    Click("sbtCapsLock");
    Click(k.Name);
    EXPECT_EQ(EditLine(), std::string(k.Typed(false)) + std::string(k.Typed(true)));
    EXPECT_FALSE(f.boShift);
  }
}

TEST_F(KeyboardTest, ShiftArmedTypesUpperOnceThenLower) {
  TfrmEdiTexto& f = Open();
  Click("sbtq");
  Click("sbtq");
  EXPECT_EQ(EditLine(), "Qq");
  Click("sbtShift");
  Click("sbtEspaco");  // a space also disarms
  EXPECT_FALSE(f.boShift);
  Click("sbtShift");
  Click("sbtCCdil");
  EXPECT_EQ(EditLine(), "Qq \xC7");
  EXPECT_EQ(Caption("sbtCCdil"), "\xE7");
  EXPECT_EQ(Caption("sbtq"), "q");
}

TEST_F(KeyboardTest, ErasingKeys) {
  Open();
  Click("spdBackSpace");  // on an empty line
  EXPECT_EQ(EditLine(), "");
  for (const char* k : {"sbtq", "sbtw", "sbte"}) Click(k);
  Click("spdBackSpace");
  EXPECT_EQ(EditLine(), "Qw");
  Click("sbtPonto");  // code 46 as a character: a period
  EXPECT_EQ(EditLine(), "Qw.");
  Click("sbtCorrigir");  // code 46 as a key-down: Delete
  EXPECT_EQ(EditLine(), "");
}

TEST_F(KeyboardTest, KeysThatAct) {
  TfrmEdiTexto& f = Open("", "abc");
  Click("sbtCapsLock");
  EXPECT_TRUE(f.boCapsLock);
  EXPECT_EQ(Caption("sbtz"), "Z");
  Click("sbtCapsLock");
  EXPECT_FALSE(f.boCapsLock);
  EXPECT_EQ(Caption("sbtz"), "z");
  Click("sbtd");
  Click("sbtFiltro");
  EXPECT_EQ(EditLine(), "%");
  Click("sbtEnter");
  EXPECT_EQ(f.TextoRetorno, "abc%");
  TfrmEdiTexto& g = Open("", "abc");
  Click("sbtd");
  Click("sbtSair");
  EXPECT_EQ(g.TextoRetorno, "abc");
}

TEST_F(KeyboardTest, PointerSlidingOffAKeyTypesNothing) {
  Open();
  TControl& q = Control("sbtq");
  const Win::HWND h = Form().Handle();
  Win::SendMessageA(h, Win::WM_LBUTTONDOWN, 1, Win::MakePointParam(q.Left() + 5, q.Top() + 5));
  EXPECT_TRUE(dynamic_cast<TBlendedBitBtn&>(q).Down());
  Win::SendMessageA(h, Win::WM_MOUSEMOVE, 1, Win::MakePointParam(q.Left() - 10, q.Top() + 5));
  EXPECT_FALSE(dynamic_cast<TBlendedBitBtn&>(q).Down());
  Win::SendMessageA(h, Win::WM_LBUTTONUP, 0, Win::MakePointParam(q.Left() - 10, q.Top() + 5));
  EXPECT_EQ(EditLine(), "");
  // Pressed on one key, released on another: neither types.
  Win::SendMessageA(h, Win::WM_LBUTTONDOWN, 1, Win::MakePointParam(q.Left() + 5, q.Top() + 5));
  TControl& w = Control("sbtw");
  Win::SendMessageA(h, Win::WM_LBUTTONUP, 0, Win::MakePointParam(w.Left() + 5, w.Top() + 5));
  EXPECT_EQ(EditLine(), "");
  // The window loses the pointer while a key is held: the key comes up and types nothing.
  Win::SendMessageA(h, Win::WM_LBUTTONDOWN, 1, Win::MakePointParam(q.Left() + 5, q.Top() + 5));
  Win::SendMessageA(h, Win::WM_CANCELMODE, 0, 0);
  EXPECT_FALSE(dynamic_cast<TBlendedBitBtn&>(q).Down());
  Win::SendMessageA(h, Win::WM_LBUTTONUP, 0, Win::MakePointParam(q.Left() + 5, q.Top() + 5));
  EXPECT_EQ(EditLine(), "");
}

}  // namespace
}  // namespace EditaTest
