/*
 * Turns colours into plain RGB values and describes fonts, pens and brushes as classes whose
 * properties can be found by name. Each StaticClass builds its description on the first call and
 * links it to the parent's. The resource reader looks properties up there, turns identifiers into
 * numbers with the ident tables, and stores values through the setters listed. A setter calls
 * Changed() when its value differs from the stored one.
 */
#include "vcl/GraphicsObjects.h"

#include <array>
#include <cmath>
#include <string>

namespace Vcl {

// -- Colours -------------------------------------------------------------------------------

std::uint32_t ColorToRGB(TColor color) {
  // All bits of clSystemColor must be set for the low byte to count as a system colour index; an
  // index not in the list gives black. Results hold red in the lowest byte: 0xC8D0D4 is red 0xD4 =
  // 212, green 208, blue 200.
  if ((color & clSystemColor) == clSystemColor) {
    // The classic scheme the window was designed against.
    switch (color & 0xFF) {
      case 5: return 0xFFFFFF;   // clWindow
      case 8: return 0x000000;   // clWindowText
      case 15: return 0xC8D0D4;  // clBtnFace (212, 208, 200)
      case 16: return 0x808080;  // clBtnShadow
      case 17: return 0x808080;  // clGrayText
      case 18: return 0x000000;  // clBtnText
      case 20: return 0xFFFFFF;  // clBtnHighlight
      default: return 0x000000;
    }
  }
  return static_cast<std::uint32_t>(color) & 0xFFFFFF;
}

// Two names may share a value: clLtGray stands after clSilver, so a search by value from the front
// finds clSilver. The span points at static storage and stays valid after the call.
std::span<const TIdent> ColorIdents() {
  static constexpr std::array<TIdent, 27> idents{{
      {"clBlack", clBlack},         {"clMaroon", clMaroon},
      {"clGreen", clGreen},         {"clOlive", clOlive},
      {"clNavy", clNavy},           {"clPurple", clPurple},
      {"clTeal", clTeal},           {"clGray", clGray},
      {"clSilver", clSilver},       {"clRed", clRed},
      {"clLime", clLime},           {"clYellow", clYellow},
      {"clBlue", clBlue},           {"clFuchsia", clFuchsia},
      {"clAqua", clAqua},           {"clWhite", clWhite},
      {"clWindow", clWindow},       {"clWindowText", clWindowText},
      {"clBtnFace", clBtnFace},     {"clBtnShadow", clBtnShadow},
      {"clGrayText", clGrayText},   {"clBtnText", clBtnText},
      {"clBtnHighlight", clBtnHighlight}, {"clNone", clNone},
      {"clLtGray", clSilver},       {"clDkGray", clGray},
      {"clMedGray", 0xA4A0A0},
  }};
  return idents;
}

// -- Graphics objects ----------------------------------------------------------------------

namespace {

// The reader ORs these values together for a set such as [fsBold, fsItalic], so each needs bits of
// its own.
constexpr TIdent kFontStyleIdents[] = {
    {"fsBold", fsBold}, {"fsItalic", fsItalic}, {"fsUnderline", fsUnderline}, {"fsStrikeOut", fsStrikeOut}};
constexpr TIdent kCharsetIdents[] = {
    {"ANSI_CHARSET", ANSI_CHARSET}, {"DEFAULT_CHARSET", DEFAULT_CHARSET}, {"SYMBOL_CHARSET", 2},
    {"OEM_CHARSET", 255}};
constexpr TIdent kPenStyleIdents[] = {
    {"psSolid", TPenStyle::psSolid},           {"psDash", TPenStyle::psDash},
    {"psDot", TPenStyle::psDot},               {"psDashDot", TPenStyle::psDashDot},
    {"psDashDotDot", TPenStyle::psDashDotDot}, {"psClear", TPenStyle::psClear},
    {"psInsideFrame", TPenStyle::psInsideFrame}};
constexpr TIdent kBrushStyleIdents[] = {{"bsSolid", TBrushStyle::bsSolid},
                                        {"bsClear", TBrushStyle::bsClear}};

}  // namespace

const TClassInfo& TGraphicsObject::StaticClass() {
  static const TClassInfo info{"TGraphicsObject", &TPersistent::StaticClass(), nullptr, {}};
  return info;
}

// Height and Size both write FHeight, so when a resource sets both, the later one wins.
const TClassInfo& TFont::StaticClass() {
  static const TClassInfo info{
      "TFont", &TGraphicsObject::StaticClass(), nullptr,
      {
          VCL_PROP_STR(TFont, Name, SetName),
          VCL_PROP_INT(TFont, Height, SetHeight),
          VCL_PROP_INT(TFont, Size, SetSize),
          VCL_PROP_COLOR(TFont, Color, SetColor),
          VCL_PROP_SET(TFont, Style, SetStyle, TFontStyles, kFontStyleIdents),
          VCL_PROP_INT_IDENTS(TFont, Charset, SetCharset, kCharsetIdents),
      }};
  return info;
}

void TFont::SetName(const String& v) {
  if (v == FName) return;
  FName = v;
  Changed();
}
void TFont::SetHeight(int v) {
  if (v == FHeight) return;
  FHeight = v;
  Changed();
}
// A point is 1/72 inch and a pixel is taken as 1/96. A negative height gives a positive size, with
// halves rounded away from zero: -11 gives 8.25 and so 8, -14 gives 10.5 and so 11.
int TFont::Size() const { return static_cast<int>(std::lround(-FHeight * 72.0 / 96.0)); }
// Whole sizes read back unchanged: 8 points make 10.67, stored as -11, which Size() reports as 8.
// A height may not survive the round trip: -14 reads as 11, and setting 11 stores -15.
void TFont::SetSize(int points) { SetHeight(-static_cast<int>(std::lround(points * 96.0 / 72.0))); }
void TFont::SetColor(TColor v) {
  if (v == FColor) return;
  FColor = v;
  Changed();
}
void TFont::SetStyle(TFontStyles v) {
  if (v == FStyle) return;
  FStyle = v;
  Changed();
}
void TFont::SetCharset(int v) {
  if (v == FCharset) return;
  FCharset = v;
  Changed();
}
// Copies the fields directly rather than through the setters, so several differences cause one
// Changed() instead of one each. It is called even when nothing differs.
void TFont::Assign(const TFont& o) {
  FName = o.FName;
  FHeight = o.FHeight;
  FColor = o.FColor;
  FStyle = o.FStyle;
  FCharset = o.FCharset;
  Changed();
}

const TClassInfo& TPen::StaticClass() {
  static const TClassInfo info{
      "TPen", &TGraphicsObject::StaticClass(), nullptr,
      {
          VCL_PROP_COLOR(TPen, Color, SetColor),
          VCL_PROP_ENUM(TPen, Style, SetStyle, TPenStyle, kPenStyleIdents),
          VCL_PROP_INT(TPen, Width, SetWidth),
      }};
  return info;
}
void TPen::SetColor(TColor v) {
  if (v == FColor) return;
  FColor = v;
  Changed();
}
void TPen::SetStyle(TPenStyle v) {
  if (v == FStyle) return;
  FStyle = v;
  Changed();
}
void TPen::SetWidth(int v) {
  // Checked before anything is stored, so a refused width leaves the pen as it was. Zero is
  // accepted.
  if (v < 0) throw EInvalidOperation("pen width " + std::to_string(v) + " is negative");
  if (v == FWidth) return;
  FWidth = v;
  Changed();
}
void TPen::Assign(const TPen& o) {
  FColor = o.FColor;
  FStyle = o.FStyle;
  FWidth = o.FWidth;
  Changed();
}

const TClassInfo& TBrush::StaticClass() {
  static const TClassInfo info{
      "TBrush", &TGraphicsObject::StaticClass(), nullptr,
      {
          VCL_PROP_COLOR(TBrush, Color, SetColor),
          VCL_PROP_ENUM(TBrush, Style, SetStyle, TBrushStyle, kBrushStyleIdents),
      }};
  return info;
}
void TBrush::SetColor(TColor v) {
  if (v == FColor) return;
  FColor = v;
  Changed();
}
void TBrush::SetStyle(TBrushStyle v) {
  if (v == FStyle) return;
  FStyle = v;
  Changed();
}
void TBrush::Assign(const TBrush& o) {
  FColor = o.FColor;
  FStyle = o.FStyle;
  Changed();
}

}  // namespace Vcl
