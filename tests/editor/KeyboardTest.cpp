// Every key of the on-screen keyboard: where it is, what it shows and what a press does.
#include "support/EditorHarness.h"

namespace EditaTest {
namespace {

class KeyboardTest : public TEditorTest {};

struct TKey {
  const char* Name;
  const char* Lower;  // typed with caps lock and shift off; null for a key that types nothing
  const char* Upper;  // typed with caps lock on
  int Left, Top, Width, Height;
};

// The keyboard as the user sees it, row by row.
const TKey kKeys[] = {
    {"sbt1", "1", "1", 16, 186, 57, 46},      {"sbt2", "2", "2", 76, 186, 57, 46},
    {"sbt3", "3", "3", 136, 186, 57, 46},     {"sbt4", "4", "4", 196, 186, 57, 46},
    {"sbt5", "5", "5", 256, 186, 57, 46},     {"sbt6", "6", "6", 316, 186, 57, 46},
    {"sbt7", "7", "7", 376, 186, 57, 46},     {"sbt8", "8", "8", 436, 186, 57, 46},
    {"sbt9", "9", "9", 496, 186, 57, 46},     {"sbt0", "0", "0", 556, 186, 58, 46},
    {"sbtFiltro", nullptr, nullptr, 617, 186, 57, 46}, {"spdBackSpace", nullptr, nullptr, 677, 186, 57, 46},
    {"sbtq", "q", "Q", 16, 236, 57, 46},      {"sbtw", "w", "W", 76, 236, 57, 46},
    {"sbte", "e", "E", 136, 236, 57, 46},     {"sbtr", "r", "R", 196, 236, 57, 46},
    {"sbtt", "t", "T", 256, 236, 57, 46},     {"sbty", "y", "Y", 316, 236, 57, 46},
    {"sbtu", "u", "U", 376, 236, 57, 46},     {"sbti", "i", "I", 436, 236, 57, 46},
    {"sbto", "o", "O", 496, 236, 57, 46},     {"sbtp", "p", "P", 556, 236, 57, 46},
    {"sbt_", "_", "_", 616, 236, 57, 46},     {"sbtCorrigir", nullptr, nullptr, 676, 236, 57, 46},
    {"sbta", "a", "A", 16, 286, 57, 46},      {"sbts", "s", "S", 76, 286, 57, 46},
    {"sbtd", "d", "D", 136, 286, 57, 46},     {"sbtf", "f", "F", 196, 286, 57, 46},
    {"sbtg", "g", "G", 256, 286, 57, 46},     {"sbth", "h", "H", 316, 286, 57, 46},
    {"sbtj", "j", "J", 376, 286, 57, 46},     {"sbtk", "k", "K", 436, 286, 57, 46},
    {"sbtl", "l", "L", 496, 286, 57, 46},     {"sbtCCdil", "\xE7", "\xC7", 556, 286, 57, 46},
    {"sbtEnter", nullptr, nullptr, 616, 284, 118, 147},
    {"sbtz", "z", "Z", 16, 336, 57, 46},      {"sbtx", "x", "X", 76, 336, 57, 46},
    {"sbtc", "c", "C", 136, 336, 57, 46},     {"sbtv", "v", "V", 196, 336, 57, 46},
    {"sbtb", "b", "B", 256, 336, 57, 46},     {"sbtn", "n", "N", 316, 336, 57, 46},
    {"sbtm", "m", "M", 376, 336, 57, 46},     {"sbtVirgula", ",", ",", 436, 336, 57, 46},
    {"sbtPonto", ".", ".", 496, 336, 57, 46}, {"sbtBarraD", "/", "/", 556, 336, 57, 46},
    {"sbtSair", nullptr, nullptr, 16, 385, 57, 46}, {"sbtShift", nullptr, nullptr, 76, 385, 116, 46},
    {"sbtEspaco", " ", " ", 196, 385, 297, 46}, {"sbtCapsLock", nullptr, nullptr, 496, 385, 117, 46},
};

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
    EXPECT_EQ(c.BoundsRect(), (TRect{k.Left, k.Top, k.Left + k.Width, k.Top + k.Height}));
    for (const TKey& other : kKeys) {
      if (&other == &k) continue;
      EXPECT_TRUE(Win::Intersect(c.BoundsRect(), Control(other.Name).BoundsRect()).IsEmpty()) << other.Name;
    }
  }
}

TEST_F(KeyboardTest, EveryCharacterKeyTypesInBothCases) {
  for (const TKey& k : kKeys) {
    if (k.Lower == nullptr) continue;
    SCOPED_TRACE(k.Name);
    TfrmEdiTexto& f = Open();
    Click("sbtShift");  // disarm: lower case
    Click(k.Name);
    Click("sbtCapsLock");
    Click(k.Name);
    EXPECT_EQ(EditLine(), std::string(k.Lower) + k.Upper);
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

TEST_F(KeyboardTest, ResourceCaptionsAreLowerCaseBeforePreparation) {
  // A window straight from its resource, before InicializaForm relabels it.
  std::unique_ptr<TfrmEdiTexto> f(new TfrmEdiTexto(nullptr));
  for (const TKey& k : kKeys) {
    if (k.Lower == nullptr || k.Name == std::string("sbtEspaco")) continue;
    auto* key = dynamic_cast<TControl*>(f->FindComponent(k.Name));
    ASSERT_NE(key, nullptr) << k.Name;
    EXPECT_EQ(key->Caption(), k.Lower) << k.Name;
  }
  EXPECT_EQ(f->lblTitulo->Caption(), "Editor de texto");
  EXPECT_EQ(f->lblCodTela->Caption(), "Lum00731");
  EXPECT_EQ(f->lblTexto->Caption(), "");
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
