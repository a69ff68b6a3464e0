// Colours and the graphics objects controls paint with: fonts, pens and brushes.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "vcl/Classes.h"

namespace Vcl {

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
  // Whether the pen draws at all: a clear pen and a pen of width 0 draw no outline.
  bool Visible() const { return FStyle != TPenStyle::psClear && FWidth > 0; }

  void Assign(const TPen& other);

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

  void Assign(const TBrush& other);

 private:
  TColor FColor = clWhite;
  TBrushStyle FStyle = TBrushStyle::bsSolid;
};

}  // namespace Vcl
