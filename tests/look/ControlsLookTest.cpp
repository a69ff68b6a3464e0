// The controls one at a time on a plain form: the key button's layout of glyph and caption and
// its states, shapes with their pens and corners, bevels, and labels sized to their text.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "dll/TBlendedBitBtn.h"
#include "dll/TBlendedShape.h"
#include "look/Pictures.h"
#include "vcl/TBevel.h"
#include "vcl/TForm.h"
#include "vcl/TLabel.h"
#include "vcl/TShape.h"

namespace LookTest {
namespace {

using namespace Vcl;
using Dll::TBlendedBitBtn;
using Dll::TBlendedShape;
using Dll::TButtonLayout;

constexpr TRgb kFace{128, 128, 128};

bool IsWhite(const TRgb& c) { return c.R > 200 && c.G > 200 && c.B > 200; }
bool IsRedInk(const TRgb& c) { return c.R - c.G > 60 && c.R - c.B > 60; }
bool IsBlueInk(const TRgb& c) { return c.B - c.R > 60 && c.B - c.G > 60; }

// A 12 x 12 picture: solid ink over a bottom row of grey 128, its background.
void MakeGlyph(TBitmap& bitmap, std::uint32_t ink) {
  std::vector<std::uint32_t> pixels(12 * 12, 0xFF000000u | ink);
  for (int x = 0; x < 12; ++x) pixels[11 * 12 + x] = 0xFF808080u;
  bitmap.SetPixels(12, 12, std::move(pixels));
}

class ControlsLookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FForm = std::make_unique<TForm>(nullptr);
    FForm->SetBounds(0, 0, 200, 140);
  }
  TPicture Painted() {
    FForm->InvalidateAll();
    FForm->Update();
    return TPicture::Of(FForm->Image());
  }
  template <class T>
  T& Add(int left, int top, int width, int height) {
    auto* c = new T(FForm.get());
    c->SetParent(FForm.get());
    c->SetBounds(left, top, width, height);
    return *c;
  }
  TBlendedBitBtn& Key() {
    TBlendedBitBtn& b = Add<TBlendedBitBtn>(10, 10, 160, 110);
    b.Brush().SetColor(clGray);
    b.Pen().SetStyle(TPenStyle::psClear);
    b.SetShape(TShapeType::stRoundRect);
    b.SetParentFont(false);
    b.Font().SetName("Arial");
    b.Font().SetHeight(-24);
    b.Font().SetColor(clRed);
    b.SetCaption("M");
    return b;
  }

  std::unique_ptr<TForm> FForm;
};

TEST_F(ControlsLookTest, KeyPlacesGlyphAndCaptionByLayoutAndSpacing) {
  constexpr int spacing = 12;
  for (TButtonLayout layout : {TButtonLayout::blGlyphLeft, TButtonLayout::blGlyphRight, TButtonLayout::blGlyphTop,
                               TButtonLayout::blGlyphBottom}) {
    SCOPED_TRACE(static_cast<int>(layout));
    SetUp();
    TBlendedBitBtn& b = Key();
    MakeGlyph(b.Glyph(), 0xFFFFFF);
    b.SetLayout(layout);
    b.SetSpacing(spacing);
    const TPicture p = Painted();
    const TRect area = b.BoundsRect();
    const TInk glyph = InkOf(p, area, IsWhite), caption = InkOf(p, area, IsRedInk);
    ASSERT_EQ(glyph.Count, 12 * 11);
    ASSERT_GT(caption.Count, 20);
    switch (layout) {
      case TButtonLayout::blGlyphLeft:
        EXPECT_GE(caption.Box.Left - glyph.Box.Right, spacing);
        EXPECT_LE(caption.Box.Left - glyph.Box.Right, spacing + 4);
        break;
      case TButtonLayout::blGlyphRight:
        EXPECT_GE(glyph.Box.Left - caption.Box.Right, spacing);
        EXPECT_LE(glyph.Box.Left - caption.Box.Right, spacing + 4);
        break;
      case TButtonLayout::blGlyphTop:
        EXPECT_GE(caption.Box.Top - glyph.Box.Bottom, spacing);
        EXPECT_LE(caption.Box.Top - glyph.Box.Bottom, spacing + 8);
        break;
      case TButtonLayout::blGlyphBottom:
        EXPECT_GE(glyph.Box.Top - caption.Box.Bottom, spacing);
        EXPECT_LE(glyph.Box.Top - caption.Box.Bottom, spacing + 8);
        break;
    }
    // Glyph and caption together sit in the middle of the face.
    const TRect both = Win::Union(glyph.Box, caption.Box);
    if (layout == TButtonLayout::blGlyphLeft || layout == TButtonLayout::blGlyphRight)
      EXPECT_LE(std::abs((both.Left - area.Left) - (area.Right - both.Right)), 3);
    else
      EXPECT_LE(std::abs((both.Top - area.Top) - (area.Bottom - both.Bottom)), 6);
  }
}

TEST_F(ControlsLookTest, KeyStatesTakeTheirOwnColoursAndGlyph) {
  TBlendedBitBtn& b = Key();
  MakeGlyph(b.Glyph(), 0xFFFFFF);
  MakeGlyph(b.GlyphDisabled(), 0x0000FF);
  b.SetDownColor(clBlack);
  b.SetDownFontColor(clWhite);
  b.SetDisabledColor(13421772);
  b.SetDisabledFontColor(clRed);
  b.Font().SetColor(clWhite);
  const Win::TPoint face{20, 20};

  EXPECT_EQ(Painted().At(face.X, face.Y), kFace);
  b.MouseDown({5, 5});
  TPicture p = Painted();
  EXPECT_EQ(p.At(face.X, face.Y), (TRgb{0, 0, 0}));
  b.MouseUp({5, 5}, false);
  EXPECT_EQ(Painted().At(face.X, face.Y), kFace);

  b.SetEnabled(false);
  p = Painted();
  EXPECT_EQ(p.At(face.X, face.Y), (TRgb{204, 204, 204}));
  EXPECT_GT(InkOf(p, b.BoundsRect(), IsRedInk).Count, 20) << "the disabled caption colour";
  EXPECT_EQ(InkOf(p, b.BoundsRect(), IsBlueInk).Count, 12 * 11) << "the disabled glyph";
}

TEST_F(ControlsLookTest, ShapePenIsDrawnInsideTheBoundsAndAClearPenFillsOnePixelShort) {
  TShape& framed = Add<TShape>(10, 10, 60, 40);
  framed.Pen().SetColor(clRed);
  framed.Pen().SetWidth(3);
  framed.Brush().SetColor(clWhite);
  TShape& clear = Add<TShape>(100, 10, 60, 40);
  clear.Pen().SetStyle(TPenStyle::psClear);
  clear.Brush().SetColor(clBlue);
  const TPicture p = Painted();
  const TRgb red{255, 0, 0}, white{255, 255, 255}, blue{0, 0, 255};
  for (int d = 0; d < 3; ++d) {
    EXPECT_EQ(p.At(10 + d, 30), red);
    EXPECT_EQ(p.At(69 - d, 30), red);
    EXPECT_EQ(p.At(40, 10 + d), red);
    EXPECT_EQ(p.At(40, 49 - d), red);
  }
  EXPECT_EQ(p.At(13, 30), white);
  EXPECT_EQ(p.At(66, 30), white);
  EXPECT_NE(p.At(70, 30), red);
  EXPECT_EQ(p.At(158, 30), blue);
  EXPECT_NE(p.At(159, 30), blue);
  EXPECT_EQ(p.At(130, 48), blue);
  EXPECT_NE(p.At(130, 49), blue);
}

// A shape and a blended shape share one geometry: with every pen both cover the same pixels,
// their fills the same ones. A pen that draws nothing, clear or 0 wide, leaves a shape one pixel
// short of its right and bottom edges; a pen that draws outlines it inside its bounds.
TEST_F(ControlsLookTest, ShapesAndBlendedShapesCoverTheSamePixelsWhateverThePen) {
  struct TPenCase {
    const char* Name;
    TPenStyle Style;
    int Width;
    bool Draws;
  };
  const TPenCase pens[] = {{"clear", TPenStyle::psClear, 1, false},
                           {"width 0", TPenStyle::psSolid, 0, false},
                           {"width 1", TPenStyle::psSolid, 1, true},
                           {"width 2", TPenStyle::psSolid, 2, true}};
  const TRgb background = Painted().At(0, 0);
  const auto painted = [&](const TRgb& c) { return c != background; };
  const auto filled = [](const TRgb& c) { return c == TRgb{0, 0, 255}; };
  for (TShapeType type : {TShapeType::stRectangle, TShapeType::stRoundRect, TShapeType::stCircle})
    for (const TPenCase& pen : pens) {
      SCOPED_TRACE(std::string(pen.Name) + ", shape " + std::to_string(static_cast<int>(type)));
      SetUp();
      TShape& shape = Add<TShape>(10, 10, 60, 40);
      TBlendedShape& blended = Add<TBlendedShape>(100, 10, 60, 40);
      blended.SetStartColor(clBlue);
      blended.SetEndColor(clBlue);
      for (TShape* s : {&shape, static_cast<TShape*>(&blended)}) {
        s->SetShape(type);
        s->Pen().SetStyle(pen.Style);
        s->Pen().SetWidth(pen.Width);
        s->Pen().SetColor(clRed);
        s->Brush().SetColor(clBlue);
      }
      const TPicture p = Painted();
      const auto relative = [](TInk ink, const TControl& c) {
        ink.Box = {ink.Box.Left - c.Left(), ink.Box.Top - c.Top(), ink.Box.Right - c.Left(), ink.Box.Bottom - c.Top()};
        return ink;
      };
      const TInk shapeArea = relative(InkOf(p, shape.BoundsRect(), painted), shape);
      const TInk blendedArea = relative(InkOf(p, blended.BoundsRect(), painted), blended);
      const TInk shapeFill = relative(InkOf(p, shape.BoundsRect(), filled), shape);
      const TInk blendedFill = relative(InkOf(p, blended.BoundsRect(), filled), blended);
      EXPECT_EQ(shapeArea.Box, blendedArea.Box);
      EXPECT_EQ(shapeArea.Count, blendedArea.Count);
      EXPECT_EQ(shapeFill.Box, blendedFill.Box);
      EXPECT_EQ(shapeFill.Count, blendedFill.Count);
      if (type == TShapeType::stRectangle) {
        EXPECT_EQ(shapeArea.Box, pen.Draws ? (TRect{0, 0, 60, 40}) : (TRect{0, 0, 59, 39}));
        EXPECT_EQ(shapeFill.Box, pen.Draws ? (TRect{pen.Width, pen.Width, 60 - pen.Width, 40 - pen.Width})
                                           : (TRect{0, 0, 59, 39}));
      }
    }
}

// What `paint` draws on a 300 x 200 picture at `scale`, the image first made by `background`:
// once straight on the image, which the canvas may write to itself, and once through a
// sub-surface of all of it, where the canvas leaves the drawing to cairo. The two have to be the
// same bit for bit; else where they first differ.
void ExpectTheSameStraightAndThroughCairo(double scale, const std::function<void(cairo_surface_t*)>& background,
                                          const std::function<void(cairo_t*)>& paint) {
  const int width = static_cast<int>(std::ceil(300 * scale)), height = static_cast<int>(std::ceil(200 * scale));
  const auto painted = [&](bool straight) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    background(image);
    cairo_surface_t* target =
        straight ? cairo_surface_reference(image) : cairo_surface_create_for_rectangle(image, 0, 0, width, height);
    cairo_t* cr = cairo_create(target);
    cairo_scale(cr, scale, scale);
    paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    cairo_surface_flush(image);
    const auto* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
      pixels.insert(pixels.end(), row, row + width);
    }
    cairo_surface_destroy(image);
    return pixels;
  };
  const std::vector<std::uint32_t> straight = painted(true), throughCairo = painted(false);
  ASSERT_EQ(straight.size(), throughCairo.size());
  const auto first = std::mismatch(straight.begin(), straight.end(), throughCairo.begin());
  const auto at = first.first - straight.begin();
  EXPECT_TRUE(first.first == straight.end()) << "first differing pixel (" << at % width << ", " << at / width
                                             << "): " << std::hex << *first.first << " instead of " << *first.second;
}

// A blended panel is painted in parts where the canvas writes to an image: the rows its corners
// leave whole, and each band of corners through a coverage mask. Whatever the scale, the size,
// the corners and the clip, that has to give, bit for bit, the pixels of one fill of its outline,
// which is how the canvas paints on a target it cannot write to itself (a sub-surface).
TEST_F(ControlsLookTest, ABlendPaintedInPartsIsOneFillOfItsOutline) {
  struct TBlendCase {
    const char* Name;
    double Scale;
    TRect Panel;
    int EllipseWidth, EllipseHeight;
    TRect Clip;
  };
  const TRect all{-10, -10, 300, 200};
  const TBlendCase cases[] = {
      {"the keyboard's panel, whole", 1, {3, 2, 249, 177}, 44, 44, all},
      {"whole, at scale 2", 2, {3, 2, 249, 177}, 44, 44, all},
      {"whole, at scale 3", 3, {30, 20, 110, 80}, 40, 30, all},
      {"odd corner radii", 1, {0, 0, 241, 131}, 61, 33, all},
      {"a clip through a corner", 1, {3, 2, 249, 177}, 44, 44, {10, 150, 120, 190}},
      {"a clip through the top corners", 2, {3, 2, 249, 177}, 60, 44, {0, 0, 300, 9}},
      {"a clip down one side", 3, {5, 7, 88, 61}, 27, 19, {0, 20, 11, 70}},
      {"corners meeting one above the other", 1, {10, 10, 190, 23}, 40, 30, all},
      {"corners meeting side by side", 2, {10, 10, 27, 120}, 40, 30, all},
      {"an ellipse", 1, {20, 20, 140, 90}, 120, 70, {40, 0, 200, 200}},
  };
  for (const TBlendCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectTheSameStraightAndThroughCairo(
        c.Scale,
        [](cairo_surface_t* image) {
          cairo_t* cr = cairo_create(image);
          cairo_set_source_rgb(cr, 0.2, 0.6, 0.3);
          cairo_paint(cr);
          cairo_destroy(cr);
        },
        [&](cairo_t* cr) {
          cairo_rectangle(cr, c.Clip.Left, c.Clip.Top, c.Clip.Width(), c.Clip.Height());
          cairo_clip(cr);
          TCanvas(cr).FillGradient(c.Panel, c.EllipseWidth, c.EllipseHeight, 0xF4E8DC, 0x5C2A10);
        });
  }
}

// A rounded face of one colour is written straight into an image the canvas paints on: the rows
// its outline covers whole set to the colour, each pixel of the others blended through the face's
// coverage. Over any background (partly transparent too), at any scale, size, corners and clip,
// that has to give, bit for bit, the pixels of cairo compositing the colour through the coverage,
// which is how the canvas paints on a target it cannot write to itself (a sub-surface).
TEST_F(ControlsLookTest, AFaceWrittenStraightIntoTheImageIsTheColourThroughItsCoverage) {
  struct TFaceCase {
    const char* Name;
    double Scale;
    TRect Face;
    int EllipseWidth, EllipseHeight;
    std::optional<TRect> Clip;
  };
  const TRect all{-10, -10, 300, 200};
  const TFaceCase cases[] = {
      {"a key, whole", 1, {16, 40, 73, 86}, 10, 10, all},
      {"a key at scale 2", 2, {16, 40, 73, 86}, 10, 10, all},
      {"a key at scale 1.25, clipped off whole pixels", 1.25, {16, 40, 73, 86}, 10, 10, all},
      {"a key at scale 3, odd corners", 3, {5, 7, 60, 41}, 13, 7, all},
      {"no clip at all", 1, {16, 40, 73, 86}, 10, 10, std::nullopt},
      {"a clip through a corner", 1, {16, 40, 73, 86}, 10, 10, {{10, 30, 22, 45}}},
      {"a clip across the middle", 2, {16, 40, 73, 86}, 12, 12, {{0, 55, 300, 70}}},
      {"a clip off the face", 1, {16, 40, 73, 86}, 10, 10, {{100, 100, 120, 120}}},
      {"corners meeting one above the other", 1, {10, 10, 190, 23}, 40, 30, all},
      {"an ellipse", 1, {20, 20, 140, 90}, 120, 70, all},
      {"past the image's edge", 1, {-20, 180, 40, 230}, 16, 16, all},
  };
  // A background whose colour and opacity change from pixel to pixel, so every blended pixel of
  // the edges mixes with a different one.
  const auto background = [](cairo_surface_t* image) {
    cairo_surface_flush(image);
    auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(image));
    const int stride = cairo_image_surface_get_stride(image) / 4;
    for (int y = 0; y < cairo_image_surface_get_height(image); ++y)
      for (int x = 0; x < cairo_image_surface_get_width(image); ++x) {
        const std::uint32_t a = (x * 7 + y * 3) % 3 == 0 ? 0x80 : 0xFF;
        const std::uint32_t r = (x * 5 + y) % (a + 1), g = (x + y * 9) % (a + 1), b = (x * 3 + y * 11) % (a + 1);
        data[static_cast<std::ptrdiff_t>(y) * stride + x] = a << 24 | r << 16 | g << 8 | b;
      }
    cairo_surface_mark_dirty(image);
  };
  for (const TFaceCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectTheSameStraightAndThroughCairo(c.Scale, background, [&](cairo_t* cr) {
      if (c.Clip) {
        cairo_rectangle(cr, c.Clip->Left, c.Clip->Top, c.Clip->Width(), c.Clip->Height());
        cairo_clip(cr);
      }
      TCanvas canvas(cr);
      canvas.Pen().SetStyle(TPenStyle::psClear);
      canvas.Brush().SetColor(static_cast<TColor>(0x2B7FD4));
      canvas.RoundRect(c.Face, c.EllipseWidth, c.EllipseHeight);
    });
  }
}

TEST_F(ControlsLookTest, RoundedShapesUseAQuarterOfTheShorterSideAsCornerEllipse) {
  TShape& s = Add<TShape>(10, 10, 80, 40);
  s.SetShape(TShapeType::stRoundRect);
  s.Pen().SetStyle(TPenStyle::psClear);
  s.Brush().SetColor(clBlue);
  TShape& e = Add<TShape>(100, 10, 80, 40);
  e.SetShape(TShapeType::stEllipse);
  e.Pen().SetStyle(TPenStyle::psClear);
  e.Brush().SetColor(clBlue);
  const TPicture p = Painted();
  const TRgb blue{0, 0, 255};
  // Corner ellipse 10 across: radius 5.
  EXPECT_NE(p.At(10, 10), blue);
  EXPECT_NE(p.At(11, 11), blue);
  EXPECT_EQ(p.At(15, 10), blue);
  EXPECT_EQ(p.At(10, 15), blue);
  EXPECT_EQ(p.At(12, 12), blue);
  EXPECT_EQ(p.At(140, 30), blue);
  EXPECT_NE(p.At(104, 14), blue);
}

TEST_F(ControlsLookTest, BevelFramesAreRidgesWhenRaisedAndGroovesWhenLowered) {
  const TRgb light{255, 255, 255}, shadow{128, 128, 128};
  for (TBevelStyle style : {TBevelStyle::bsRaised, TBevelStyle::bsLowered}) {
    SetUp();
    TBevel& b = Add<TBevel>(10, 10, 100, 50);
    b.SetShape(TBevelShape::bsFrame);
    b.SetStyle(style);
    const TPicture p = Painted();
    const bool raised = style == TBevelStyle::bsRaised;
    SCOPED_TRACE(raised ? "raised" : "lowered");
    EXPECT_EQ(p.At(50, 10), raised ? light : shadow);
    EXPECT_EQ(p.At(50, 11), raised ? shadow : light);
    EXPECT_EQ(p.At(10, 30), raised ? light : shadow);
    EXPECT_EQ(p.At(11, 30), raised ? shadow : light);
    EXPECT_EQ(p.At(50, 59), raised ? shadow : light);
    EXPECT_EQ(p.At(50, 58), raised ? light : shadow);
    EXPECT_EQ(p.At(109, 30), raised ? shadow : light);
    EXPECT_EQ(p.At(108, 30), raised ? light : shadow);
    EXPECT_NE(p.At(50, 12), light);
    EXPECT_NE(p.At(50, 12), shadow);
  }
}

TEST_F(ControlsLookTest, AutoSizedLabelsFitTheirText) {
  TLabel& left = Add<TLabel>(10, 10, 5, 5);
  left.SetParentFont(false);
  left.Font().SetName("Tahoma");
  left.Font().SetHeight(-11);
  left.SetCaption("Lum00731");
  TLabel& right = Add<TLabel>(10, 40, 150, 5);
  right.SetAlignment(TAlignment::taRightJustify);
  right.Font().Assign(left.Font());
  right.SetCaption("Lum00731");
  TLabel& wrapped = Add<TLabel>(10, 70, 60, 5);
  wrapped.SetWordWrap(true);
  wrapped.Font().Assign(left.Font());
  wrapped.SetCaption("Lum00731 Lum00731 Lum00731");

  const int width = left.Width(), height = left.Height();
  EXPECT_GT(width, 30);
  EXPECT_GE(height, 11);
  EXPECT_EQ(right.BoundsRect(), (TRect{160 - width, 40, 160, 40 + height}));
  EXPECT_EQ(wrapped.Width(), 60);
  EXPECT_EQ(wrapped.Height(), 3 * height);
  // The text fills its label: ink reaches close to each side, none falls outside.
  left.Font().SetColor(clBlack);
  const TPicture p = Painted();
  const auto dark = [](const TRgb& c) { return c.R < 120 && c.G < 120 && c.B < 120; };
  const TInk inside = InkOf(p, left.BoundsRect(), dark);
  EXPECT_LE(inside.Box.Left - left.Left(), 2);
  EXPECT_LE(left.BoundsRect().Right - inside.Box.Right, 2);
  EXPECT_EQ(InkOf(p, {0, 0, 200, 38}, dark).Count, inside.Count);
}

TEST_F(ControlsLookTest, AnOpaqueLabelFillsItsColourAndATransparentOneLeavesWhatIsBeneath) {
  TShape& back = Add<TShape>(0, 0, 200, 140);
  back.Pen().SetStyle(TPenStyle::psClear);
  back.Brush().SetColor(clBlue);
  TLabel& opaque = Add<TLabel>(10, 10, 60, 20);
  opaque.SetAutoSize(false);
  opaque.SetColor(clYellow);
  TLabel& transparent = Add<TLabel>(100, 10, 60, 20);
  transparent.SetAutoSize(false);
  transparent.SetTransparent(true);
  transparent.SetColor(clYellow);
  const TPicture p = Painted();
  EXPECT_EQ(p.At(40, 20), (TRgb{255, 255, 0}));
  EXPECT_EQ(p.At(130, 20), (TRgb{0, 0, 255}));
}

}  // namespace
}  // namespace LookTest
