// The editor window as drawn: reference pictures of its states, and the geometry that has to
// hold pixel for pixel (the outline, the keys' faces, the frames, the screen code) at scale 1
// and on scaled screens.
#include <algorithm>
#include <cmath>

#include "TScript.h"
#include "look/Pictures.h"
#include "support/EditorHarness.h"
#include "support/Keys.h"

namespace EditaTest {
namespace {

using Cli_Lum00731::EditaTexto;
using LookTest::Distance;
using LookTest::InkOf;
using LookTest::TPicture;
using LookTest::TRgb;
using Frame = Win::THeadlessBackend::TFrame;
using TestKeys::kKeys;
using TestKeys::TKey;

constexpr TRgb kKeyFace{128, 128, 128};
constexpr TRgb kOutline{204, 91, 44};  // colour value 2907084
constexpr TRgb kBlack{0, 0, 0};
constexpr int kWidth = 751, kHeight = 458;

// Points of a key's face away from its caption or glyph: near each corner, inset by the
// corner's radius and two pixels, and the middle of each edge.
std::vector<Win::TPoint> FacePoints(const TKey& k) {
  const int inset = (std::min(k.Width, k.Height) / 4 + 1) / 2 + 2;
  const int right = k.Right() - 1, bottom = k.Bottom() - 1;
  return {{k.Left + inset, k.Top + inset},  {right - inset, k.Top + inset},
          {k.Left + inset, bottom - inset}, {right - inset, bottom - inset},
          {k.CentreX(), k.Top},             {k.CentreX(), bottom},
          {k.Left, k.CentreY()},            {right, k.CentreY()}};
}

// The pixels just outside the middle of each edge.
std::vector<Win::TPoint> OutsidePoints(const TKey& k) {
  return {{k.Left - 1, k.CentreY()}, {k.Right(), k.CentreY()}, {k.CentreX(), k.Top - 1}, {k.CentreX(), k.Bottom()}};
}

bool IsNavyInk(const TRgb& c) { return c.R < 100 && c.G < 100 && c.B > 100 && c.B - c.R > 60; }

int Luminance(const TRgb& c) { return (c.R * 3 + c.G * 6 + c.B) / 10; }

// A key's white caption, antialiased over its grey or black face: light and neutral, unlike the
// bluish panel showing at the key's rounded corners.
bool IsCaptionInk(const TRgb& c) { return c.R > 200 && std::abs(c.R - c.G) <= 6 && std::abs(c.G - c.B) <= 6; }

class WindowLookTest : public TEditorTest {
 protected:
  static String Observacao() { return FromUtf8("Observação: €5"); }

  // The window as EditaTexto shows it, once the queued input has been handled.
  TPicture Shown(const String& texto = Observacao()) {
    Frame frame;
    ThenCapture(frame);
    EditaTexto("", texto, 0, 0, 0);
    return TPicture::Of(frame);
  }

  // A window made by Open(), painted whole.
  TPicture Painted() {
    Form().InvalidateAll();
    Form().Update();
    return TPicture::Of(Form().Image());
  }

  void ThenPress(const std::string& name) {
    Then([name](Win::THeadlessBackend& b) {
      const auto at = TestPoints::CentreOf(*Screen->ActiveForm(), name);
      ASSERT_TRUE(at) << "no control named " << name;
      b.Push({Win::TInputEvent::TKind::PointerDown, Win::NullWindow, at->X, at->Y});
    });
  }
};

// -- Reference pictures --------------------------------------------------------------------

TEST_F(WindowLookTest, JustOpenedLooksAsItsReference) {
  const TPicture p = Shown();
  ASSERT_EQ(p.Width(), kWidth);
  ASSERT_EQ(p.Height(), kHeight);
  LookTest::ExpectMatchesReference("opened", p);
}

TEST_F(WindowLookTest, TypingWithCapsLockOnLooksAsItsReference) {
  ThenClick("sbtCapsLock");
  for (const char* key : {"sbtq", "sbtw", "sbte", "sbtEspaco", "sbtCCdil", "sbt4", "sbt2"}) ThenClick(key);
  ThenChars("abc");
  // Typed characters with no key-up show their key pressed for 100 ms; then it is back.
  Then([](Win::THeadlessBackend& b) { b.PushWait(100); });
  LookTest::ExpectMatchesReference("caps_lock_typed", Shown());
}

TEST_F(WindowLookTest, KeyHeldDownLooksAsItsReference) {
  ThenPress("sbtq");
  const TPicture p = Shown();
  LookTest::ExpectMatchesReference("key_held", p);
  // Held, the key's face takes its pressed colour (clWindowText) and its caption shows on it in
  // the pressed caption colour (clWindow).
  const TKey& q = TestKeys::Key("sbtq");
  for (const Win::TPoint& pt : FacePoints(q)) EXPECT_EQ(p.At(pt.X, pt.Y), kBlack);
  EXPECT_GT(InkOf(p, {q.Left + 6, q.Top + 6, q.Right() - 6, q.Bottom() - 6}, IsCaptionInk).Count, 20);
}

TEST_F(WindowLookTest, AHeldGlyphKeyShowsOnlyItsLineArtOverThePressedFace) {
  ThenPress("spdBackSpace");
  const TPicture p = Shown();
  // The glyph's grey background is left out: its box's corners show the black pressed face.
  const TKey& back = TestKeys::Key("spdBackSpace");
  const int gx = back.Left + (back.Width - 34) / 2, gy = back.Top + (back.Height - 34) / 2;
  for (const Win::TPoint& pt : {Win::TPoint{gx + 1, gy + 1}, {gx + 32, gy + 1}, {gx + 1, gy + 32}, {gx + 32, gy + 32}})
    EXPECT_EQ(p.At(pt.X, pt.Y), kBlack) << "at (" << pt.X << ", " << pt.Y << ")";
  EXPECT_GT(InkOf(p, {gx, gy, gx + 34, gy + 34}, IsCaptionInk).Count, 30);
}

// A physical key held shows its on-screen key as a press of the pointer does.
TEST_F(WindowLookTest, PhysicalQHeldLooksAsItsReference) {
  ThenEvents(Edita::KeyDownEvents("q"));
  const TPicture p = Shown();
  LookTest::ExpectMatchesReference("physical_q_held", p);
  const TKey& q = TestKeys::Key("sbtq");
  for (const Win::TPoint& pt : FacePoints(q)) EXPECT_EQ(p.At(pt.X, pt.Y), kBlack);
  for (const Win::TPoint& pt : FacePoints(TestKeys::Key("sbtw"))) EXPECT_EQ(p.At(pt.X, pt.Y), kKeyFace);
}

// Return closes the dialog as it goes down: the last frame, presented for the key-down before
// the window closes, shows the Enter key pressed.
TEST_F(WindowLookTest, PhysicalReturnHeldLooksAsItsReference) {
  Frame frame;
  ThenChars("Pedido 42");
  ThenWait(100);
  Then([&frame](Win::THeadlessBackend& b) {
    const Win::HWND window = b.TopWindow();
    // Delivered as the pump delivers the display's key-down, and the frame kept at once.
    Win::SendMessageA(window, Win::WM_KEYDOWN, Win::VK_RETURN, 1);
    ASSERT_NE(b.LastFrame(window), nullptr);
    frame = *b.LastFrame(window);
  });
  EXPECT_EQ(EditaTexto("", Observacao(), 0, 0, 0), Observacao() + "Pedido 42");
  const TPicture p = TPicture::Of(frame);
  LookTest::ExpectMatchesReference("physical_return_held", p);
  for (const Win::TPoint& pt : FacePoints(TestKeys::Key("sbtEnter"))) EXPECT_EQ(p.At(pt.X, pt.Y), kBlack);
}

// -- Geometry ------------------------------------------------------------------------------

TEST_F(WindowLookTest, OutlineIsTwoPixelsWideAlongAllFourEdges) {
  Open();
  const TPicture p = Painted();
  std::vector<std::string> wrong;
  const auto expect = [&](int x, int y, bool outline) {
    if ((p.At(x, y) == kOutline) != outline && wrong.size() < 5)
      wrong.push_back("(" + std::to_string(x) + ", " + std::to_string(y) + ") " + LookTest::Describe(p.At(x, y)));
  };
  for (int x = 0; x < kWidth; ++x)
    for (int d = 0; d < 2; ++d) expect(x, d, true), expect(x, kHeight - 1 - d, true);
  for (int y = 0; y < kHeight; ++y)
    for (int d = 0; d < 2; ++d) expect(d, y, true), expect(kWidth - 1 - d, y, true);
  for (int x = 2; x < kWidth - 2; ++x) expect(x, 2, false), expect(x, kHeight - 3, false);
  for (int y = 2; y < kHeight - 2; ++y) expect(2, y, false), expect(kWidth - 3, y, false);
  EXPECT_TRUE(wrong.empty()) << "pixels off the 2-pixel outline rule, first ones: " << ::testing::PrintToString(wrong);
}

TEST_F(WindowLookTest, EveryKeyFaceIsGrey128AtItsPlaceAndSize) {
  Open();
  const TPicture p = Painted();
  for (const TKey& k : kKeys) {
    SCOPED_TRACE(k.Name);
    for (const Win::TPoint& pt : FacePoints(k))
      EXPECT_EQ(p.At(pt.X, pt.Y), kKeyFace) << "face at (" << pt.X << ", " << pt.Y << ")";
    for (const Win::TPoint& pt : OutsidePoints(k))
      EXPECT_GT(Distance(p.At(pt.X, pt.Y), kKeyFace), 8) << "outside at (" << pt.X << ", " << pt.Y << ")";
    // The corners are rounded off.
    EXPECT_NE(p.At(k.Left, k.Top), kKeyFace);
    EXPECT_NE(p.At(k.Right() - 1, k.Bottom() - 1), kKeyFace);
  }
}

TEST_F(WindowLookTest, EnterKeySpansTheThirdToFifthRows) {
  Open();
  const TPicture p = Painted();
  const TKey& enter = TestKeys::Key("sbtEnter");
  const int last = enter.Bottom() - 1, middle = enter.CentreX();
  // A column clear of its caption, grey from the top of the third row to the bottom of the fifth.
  for (int y = enter.Top + 8; y <= last - 8; ++y) ASSERT_EQ(p.At(enter.Left + 8, y), kKeyFace) << "at y " << y;
  EXPECT_EQ(p.At(middle, enter.Top), kKeyFace);
  EXPECT_EQ(p.At(middle, last), kKeyFace);
  EXPECT_NE(p.At(middle, enter.Top - 1), kKeyFace);
  EXPECT_NE(p.At(middle, last + 1), kKeyFace);
}

TEST_F(WindowLookTest, KeyCaptionsAreCentredWhateverTheirLayoutAndSpacing) {
  Open();
  const TPicture p = Painted();
  // sbtCapsLock has a glyph-above layout and the four others a spacing of 20, all without a
  // glyph, so their captions sit in the middle like every other key's.
  for (const char* name : {"sbtCapsLock", "sbt7", "sbtu", "sbtj", "sbtn", "sbtShift", "sbt1"}) {
    SCOPED_TRACE(name);
    const TRect b = Control(name).BoundsRect();
    // Inside the face's rounded corners, where whatever lies behind the key shows.
    const LookTest::TInk ink = InkOf(p, {b.Left + 6, b.Top + 6, b.Right - 6, b.Bottom - 6}, IsCaptionInk);
    ASSERT_GT(ink.Count, 10);
    EXPECT_LE(std::abs((ink.Box.Left - b.Left) - (b.Right - ink.Box.Right)), 2);
    // Not pushed towards the bottom by the glyph-above layout.
    if (std::string(name) == "sbtCapsLock") {
      EXPECT_LE(std::abs((ink.Box.Top - b.Top) - (b.Bottom - ink.Box.Bottom)), 6);
    }
  }
}

TEST_F(WindowLookTest, ScreenCodeIsNavyInItsPlaceInTheBottomRightCorner) {
  Open();
  const TPicture p = Painted();
  const TRect place{678, 434, 678 + 49, 434 + 13};
  const LookTest::TInk inside = InkOf(p, place, IsNavyInk);
  EXPECT_GT(inside.Count, 40);
  int outside = 0;
  for (int y = place.Top - 6; y < place.Bottom + 6 && y < kHeight; ++y)
    for (int x = place.Left - 6; x < place.Right + 6; ++x)
      if (!place.Contains({x, y}) && IsNavyInk(p.At(x, y))) ++outside;
  EXPECT_EQ(outside, 0);
  // Sized to its text: the label ends where the text does.
  const TRect label = Control("lblCodTela").BoundsRect();
  EXPECT_LE(label.Right - inside.Box.Right, 2);
  EXPECT_LE(inside.Box.Left - label.Left, 2);
}

TEST_F(WindowLookTest, FramesAreRaisedRidgesInTheirPlaces) {
  Open();
  const TPicture p = Painted();
  struct TFramePlace {
    const char* Name;
    TRect Bounds;
  };
  for (const TFramePlace& f : {TFramePlace{"Bevel1", {15, 88, 15 + 717, 88 + 86}}, TFramePlace{"Bevel2", {15, 41, 15 + 717, 41 + 44}}}) {
    SCOPED_TRACE(f.Name);
    const TRect b = f.Bounds;
    EXPECT_EQ(Control(f.Name).BoundsRect(), b);
    const int midY = b.Top + b.Height() / 2;
    for (int x : {b.Left + 30, b.Left + b.Width() / 2, b.Right - 30}) {
      // Both lines differ from the panel inside them; outside, the panel runs on unbroken.
      for (int y : {b.Top, b.Top + 1}) EXPECT_GT(Distance(p.At(x, y), p.At(x, b.Top + 3)), 20) << x << "," << y;
      for (int y : {b.Bottom - 1, b.Bottom - 2}) EXPECT_GT(Distance(p.At(x, y), p.At(x, b.Bottom - 4)), 20) << x << "," << y;
      EXPECT_LE(Distance(p.At(x, b.Top - 1), p.At(x, b.Top - 2)), 4);
      EXPECT_LE(Distance(p.At(x, b.Bottom), p.At(x, b.Bottom + 1)), 4);
      // Raised: the outer line is lit at the top and shaded at the bottom, the inner the reverse.
      EXPECT_GT(Luminance(p.At(x, b.Top)), Luminance(p.At(x, b.Top + 1)));
      EXPECT_LT(Luminance(p.At(x, b.Bottom - 1)), Luminance(p.At(x, b.Bottom - 2)));
    }
    for (int x : {b.Left, b.Left + 1}) EXPECT_GT(Distance(p.At(x, midY), p.At(b.Left + 3, midY)), 20);
    for (int x : {b.Right - 1, b.Right - 2}) EXPECT_GT(Distance(p.At(x, midY), p.At(b.Right - 4, midY)), 20);
    EXPECT_LE(Distance(p.At(b.Left - 1, midY), p.At(b.Left - 2, midY)), 4);
    EXPECT_LE(Distance(p.At(b.Right, midY), p.At(b.Right + 1, midY)), 4);
  }
}

TEST_F(WindowLookTest, ExistingTextIsGreyedWithALightCopyOnePixelDownAndRight) {
  Open();
  Form().lblTextoOrig->SetCaption(Observacao());
  const TPicture p = Painted();
  const TRect area = Form().lblTextoOrig->BoundsRect();
  const auto dark = InkOf(p, area, [](const TRgb& c) { return Distance(c, {128, 128, 128}) <= 12; });
  const auto light = InkOf(p, area, [](const TRgb& c) { return c.R > 245 && c.G > 245 && c.B > 245; });
  ASSERT_GT(dark.Count, 40);
  ASSERT_GT(light.Count, 10);
  // The light copy shows beyond the grey text on the right and below; on the left and at the
  // top the grey text covers it.
  EXPECT_EQ(light.Box.Right - dark.Box.Right, 1);
  EXPECT_EQ(light.Box.Bottom - dark.Box.Bottom, 1);
  EXPECT_EQ(light.Box.Top - dark.Box.Top, 1);
}

TEST_F(WindowLookTest, EditLineShowsTheEndOfATextThatOutgrowsIt) {
  Open();
  std::string words;
  for (int i = 0; words.size() < 400; ++i) words += "palavra" + std::to_string(i) + " ";
  Type(words);
  const TRect area = Form().lblTexto->BoundsRect();
  const auto region = [&](const TPicture& p) {
    std::vector<TRgb> px;
    for (int y = area.Top; y < area.Bottom; ++y)
      for (int x = area.Left; x < area.Right; ++x) px.push_back(p.At(x, y));
    return px;
  };
  const auto before = region(Painted());
  Type("x");
  const auto afterTyping = region(Painted());
  EXPECT_TRUE(before != afterTyping) << "the character just typed is not in sight";
  // The beginning has scrolled away: changing it changes nothing shown.
  String changed = Form().lblTexto->Caption();
  changed.UniqueData()[0] = 'Z';
  Form().lblTexto->SetCaption(changed);
  EXPECT_TRUE(region(Painted()) == afterTyping) << "the start of the text is still in sight";
}

TEST_F(WindowLookTest, SixteenMebibytesOfExistingTextOpenDrawAndComeBackUnchanged) {
  const std::string unit = ToUtf8(Observacao()) + " ";
  String texto(std::size_t{16} << 20, ' ');
  char* bytes = texto.UniqueData();
  const String pattern = FromUtf8(unit);
  for (std::size_t i = 0; i < texto.Length(); ++i) bytes[i] = pattern[i % pattern.Length()];
  Frame frame;
  ThenCapture(frame);
  ThenClick("sbtEnter");
  const String result = EditaTexto("", texto, 0, 0, 0);
  EXPECT_TRUE(result == texto) << "came back with " << result.Length() << " bytes";
  const TPicture p = TPicture::Of(frame);
  EXPECT_GT(InkOf(p, {23, 47, 727, 80}, [](const TRgb& c) { return Distance(c, {128, 128, 128}) <= 12; }).Count, 100);
}

// -- Scaled screens ------------------------------------------------------------------------

TEST_F(WindowLookTest, AtScaleTwoTheFrameDoublesAndKeyFacesStayGrey128) {
  UseScreen({1280, 800, 2.0});
  const TPicture p = Shown();
  ASSERT_EQ(p.Width(), 1502);
  ASSERT_EQ(p.Height(), 916);
  for (const TKey& k : kKeys)
    for (const Win::TPoint& pt : FacePoints(k))
      for (int d : {0, 1})
        ASSERT_EQ(p.At(2 * pt.X + d, 2 * pt.Y + d), kKeyFace) << k.Name << " at logical (" << pt.X << ", " << pt.Y << ")";
  for (int d = 0; d < 4; ++d) EXPECT_EQ(p.At(700, d), kOutline);
  EXPECT_NE(p.At(700, 4), kOutline);
  LookTest::ExpectMatchesReference("opened_scale2", p);
}

TEST_F(WindowLookTest, AtScaleOneAndAHalfEdgesLandOnWholePixels) {
  UseScreen({1280, 800, 1.5});
  const TPicture p = Shown();
  ASSERT_EQ(p.Width(), 1127);
  ASSERT_EQ(p.Height(), 687);
  // The 2-pixel outline covers exactly three device pixels.
  for (int d = 0; d < 3; ++d) EXPECT_EQ(p.At(600, d), kOutline) << d;
  EXPECT_GT(Distance(p.At(600, 3), kOutline), 40);
  // A key's edges, on whole device pixels even where the logical edge falls mid-pixel: the
  // outermost device pixel is all face, the next one out all panel.
  const auto device = [](int logical) { return static_cast<int>(std::floor(logical * 1.5 + 0.5)); };
  for (const TKey& k : kKeys) {
    SCOPED_TRACE(k.Name);
    const int x0 = device(k.Left), y0 = device(k.Top);
    const int x1 = device(k.Right()) - 1, y1 = device(k.Bottom()) - 1;
    const int midX = device(k.CentreX()), midY = device(k.CentreY());
    EXPECT_EQ(p.At(x0, midY), kKeyFace);
    EXPECT_LE(Distance(p.At(x0 - 1, midY), p.At(x0 - 2, midY)), 3);
    EXPECT_EQ(p.At(x1, midY), kKeyFace);
    EXPECT_LE(Distance(p.At(x1 + 1, midY), p.At(x1 + 2, midY)), 3);
    EXPECT_EQ(p.At(midX, y0), kKeyFace);
    EXPECT_LE(Distance(p.At(midX, y0 - 1), p.At(midX, y0 - 2)), 3);
    EXPECT_EQ(p.At(midX, y1), kKeyFace);
    EXPECT_LE(Distance(p.At(midX, y1 + 1), p.At(midX, y1 + 2)), 3);
  }
}

}  // namespace
}  // namespace EditaTest
