// Colours, fonts, pens, brushes, bitmaps and the canvas controls paint on (cairo underneath).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "vcl/Classes.h"
#include "win/WinTypes.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace Vcl {

using Win::TPoint;
using Win::TRect;

// A colour is 0x00BBGGRR, or a system colour (clSystemColor | index).
using TColor = std::int32_t;
inline constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000);
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clBtnShadow = clSystemColor | 16;
inline constexpr TColor clGrayText = clSystemColor | 17;
inline constexpr TColor clBtnText = clSystemColor | 18;
inline constexpr TColor clBtnHighlight = clSystemColor | 20;
inline constexpr TColor clNone = 0x1FFFFFFF;

// 0x00BBGGRR for any colour, system colours resolved to the platform's classic scheme.
std::uint32_t ColorToRGB(TColor color);
std::span<const TIdent> ColorIdents();

#define VCL_PROP_COLOR(Cls, Name, Setter) VCL_PROP_INT_IDENTS(Cls, Name, Setter, ::Vcl::ColorIdents())

// Something a control owns and repaints itself for when it changes.
class TGraphicsObject : public TPersistent {
  VCL_CLASS(TGraphicsObject)

 public:
  std::function<void()> OnChange;

 protected:
  void Changed() {
    if (OnChange) OnChange();
  }
};

enum TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = std::uint8_t;
inline constexpr int ANSI_CHARSET = 0;
inline constexpr int DEFAULT_CHARSET = 1;

class TFont : public TGraphicsObject {
  VCL_CLASS(TFont)

 public:
  const String& Name() const { return FName; }
  void SetName(const String& v);
  // Negative: the character (em) height in pixels; positive: the cell height.
  int Height() const { return FHeight; }
  void SetHeight(int v);
  // Points at 96 pixels per inch.
  int Size() const;
  void SetSize(int points);
  TColor Color() const { return FColor; }
  void SetColor(TColor v);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles v);
  int Charset() const { return FCharset; }
  void SetCharset(int v);

  void Assign(const TFont& other);

 private:
  String FName = "MS Sans Serif";
  int FHeight = -11;
  TColor FColor = clWindowText;
  TFontStyles FStyle = 0;
  int FCharset = DEFAULT_CHARSET;
};

enum class TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };

class TPen : public TGraphicsObject {
  VCL_CLASS(TPen)

 public:
  TColor Color() const { return FColor; }
  void SetColor(TColor v);
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle v);
  int Width() const { return FWidth; }
  void SetWidth(int v);

 private:
  TColor FColor = clBlack;
  TPenStyle FStyle = TPenStyle::psSolid;
  int FWidth = 1;
};

enum class TBrushStyle { bsSolid, bsClear };

class TBrush : public TGraphicsObject {
  VCL_CLASS(TBrush)

 public:
  TColor Color() const { return FColor; }
  void SetColor(TColor v);
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle v);

 private:
  TColor FColor = clWhite;
  TBrushStyle FStyle = TBrushStyle::bsSolid;
};

// A picture held as opaque-or-premultiplied ARGB32 pixels, loaded from a BMP resource.
class TBitmap : public TGraphicsObject {
  VCL_CLASS(TBitmap)

 public:
  ~TBitmap() override;
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Empty() const { return FWidth == 0 || FHeight == 0; }
  std::uint32_t Pixel(int x, int y) const { return FPixels[static_cast<std::size_t>(y) * FWidth + x]; }

  // Reads a bitmap resource of any loaded module; EResNotFound when there is none.
  void LoadFromResourceName(std::string_view name);
  void LoadFromBmp(std::span<const std::uint8_t> bytes, std::string_view what);
  void SetPixels(int width, int height, std::vector<std::uint32_t> pixels);

  // A cairo surface over the pixels, made on first use.
  cairo_surface_t* Surface() const;

 private:
  int FWidth = 0;
  int FHeight = 0;
  std::vector<std::uint32_t> FPixels;
  mutable cairo_surface_t* FSurface = nullptr;
};

// Text drawing flags.
enum TTextFlag : unsigned {
  dtLeft = 0,
  dtCenter = 1,
  dtRight = 2,
  dtWordBreak = 0x10,
  dtSingleLine = 0x20,
  dtNoClip = 0x100,
  dtShowEnd = 0x10000,  // when the text overflows, show its last lines instead of its first
};

// Drawing on a form's surface, in logical (96-dpi) pixels; the scale is applied underneath.
class TCanvas {
 public:
  explicit TCanvas(cairo_t* cr);
  cairo_t* Handle() const { return FCr; }

  TFont& Font() { return FFont; }
  TPen& Pen() { return FPen; }
  TBrush& Brush() { return FBrush; }

  void FillRect(const TRect& r);
  // Outline with the pen (inside the rectangle), fill with the brush.
  void Rectangle(const TRect& r);
  void RoundRect(const TRect& r, int ellipseWidth, int ellipseHeight);
  void Draw(int x, int y, const TBitmap& bitmap);
  void Line(int x1, int y1, int x2, int y2, TColor color);  // one pixel wide
  void Ellipse(const TRect& r);
  // The shape of RoundRect (a plain rectangle when the ellipse is empty), filled with a blend
  // from top at the top edge to bottom at the bottom edge; no outline.
  void FillGradient(const TRect& r, int ellipseWidth, int ellipseHeight, TColor top, TColor bottom);
  // Draws line art on a flat background: the bottom-left pixel's colour is left out, and
  // pixels between it and the picture's ink become partly transparent, so antialiased strokes
  // keep their soft edges on whatever lies beneath. Other pictures are drawn with the
  // bottom-left colour simply keyed out.
  void DrawGlyph(int x, int y, const TBitmap& bitmap);

  int TextWidth(const String& text);
  int TextHeight();
  // The box DrawText fills with these flags: r's top left, as wide as the widest line and as
  // tall as all the lines (r's width is where dtWordBreak wraps). Measures the whole text.
  TRect TextRect(const String& text, const TRect& r, unsigned flags);
  // Text in the canvas font, clipped to r, laid out by flags. Drawing cost is bounded by what
  // fits in r, whatever the text's length.
  void DrawText(const String& text, const TRect& r, unsigned flags);

 private:
  cairo_t* FCr;
  TFont FFont;
  TPen FPen;
  TBrush FBrush;
};

void SetSourceColor(cairo_t* cr, TColor color);

}  // namespace Vcl
