/*
 * Turns colours, fonts, pens, brushes and bitmaps into cairo drawing. A colour goes through
 * ColorToRGB and SetSourceColor to the context. The setters of the graphics objects call Changed
 * only when the value differs, while Assign and SetPixels call it each time. A bitmap's bytes are
 * decoded into pixels it owns, and a cairo surface over them is made at the first draw. The canvas
 * reads its own pen and brush at each call, so they must be set before the shape is drawn.
 */
#include "Graphics.h"

#include <cairo.h>

#include <array>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "BmpCodec.h"
#include "Resources.h"

namespace Vcl {

// -- Colours -------------------------------------------------------------------------------

std::uint32_t ColorToRGB(TColor color) {
  // A system colour carries this flag with an index in its low byte; other values are the colour
  // itself, with red in the low byte and blue in the third.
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

std::span<const TIdent> ColorIdents() {
  // The array is static so that the returned span stays valid. clLtGray and clDkGray repeat the
  // values of clSilver and clGray and stand after them, so a search by value that takes the first
  // match finds the older pair. The count must grow with the list, or it does not compile.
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

void SetSourceColor(cairo_t* cr, TColor color) {
  const std::uint32_t rgb = ColorToRGB(color);
  // Red is the low byte and cairo wants parts from 0 to 1: 0xC8D0D4 gives red 0xD4 / 255 = 0.83,
  // then green 0.82 and blue 0.78.
  cairo_set_source_rgb(cr, (rgb & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                       ((rgb >> 16) & 0xFF) / 255.0);
}

// -- Graphics objects ----------------------------------------------------------------------

namespace {

constexpr TIdent kFontStyleIdents[] = {
    {"fsBold", fsBold}, {"fsItalic", fsItalic}, {"fsUnderline", fsUnderline}, {"fsStrikeOut", fsStrikeOut}};
constexpr TIdent kCharsetIdents[] = {
    {"ANSI_CHARSET", ANSI_CHARSET}, {"DEFAULT_CHARSET", DEFAULT_CHARSET}, {"SYMBOL_CHARSET", 2},
    {"OEM_CHARSET", 255}};
constexpr TIdent kPenStyleIdents[] = {
    {"psSolid", 0}, {"psDash", 1}, {"psDot", 2}, {"psDashDot", 3}, {"psDashDotDot", 4},
    {"psClear", 5}, {"psInsideFrame", 6}};
constexpr TIdent kBrushStyleIdents[] = {{"bsSolid", 0}, {"bsClear", 1}};

}  // namespace

const TClassInfo& TGraphicsObject::StaticClass() {
  // Built at the first call, so a derived class can point to its base's information whatever order
  // the files are initialised in.
  static const TClassInfo info{"TGraphicsObject", &TPersistent::StaticClass(), nullptr, {}};
  return info;
}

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
// Points at 96 pixels an inch, with the sign turned, since a size in points is kept as a negative
// height. Size 8 is stored as -11 (10.67 rounded) and reads back as 8.25, rounded to 8. Only
// FHeight is stored, so the last of SetSize and SetHeight wins.
int TFont::Size() const { return static_cast<int>(std::lround(-FHeight * 72.0 / 96.0)); }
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
// Copies the fields directly rather than through the setters, so Changed runs once, after the font
// is complete, and also when nothing differed.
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
  // Refused before anything is stored, so the pen keeps its old width; 0 is allowed and draws no
  // outline.
  if (v < 0) throw EInvalidOperation("pen width " + std::to_string(v) + " is negative");
  if (v == FWidth) return;
  FWidth = v;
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

// -- Bitmaps -------------------------------------------------------------------------------

const TClassInfo& TBitmap::StaticClass() {
  static const TClassInfo info{"TBitmap", &TGraphicsObject::StaticClass(), nullptr, {}};
  return info;
}

TBitmap::~TBitmap() {
  // The surface points into FPixels, which is freed only after this body, so the surface goes
  // first.
  if (FSurface) cairo_surface_destroy(FSurface);
}

// The pixels must be width times height values, in rows from the top without padding, as Surface
// reads them. The old surface points into the old pixels and is dropped before they are replaced;
// Changed comes last, when size and pixels agree.
void TBitmap::SetPixels(int width, int height, std::vector<std::uint32_t> pixels) {
  if (FSurface) {
    cairo_surface_destroy(FSurface);
    FSurface = nullptr;
  }
  FWidth = width;
  FHeight = height;
  FPixels = std::move(pixels);
  Changed();
}

void TBitmap::LoadFromBmp(std::span<const std::uint8_t> bytes, std::string_view what) {
  TDecodedBitmap decoded = DecodeBmp(bytes, what);
  SetPixels(decoded.Width, decoded.Height, std::move(decoded.Pixels));
}

void TBitmap::LoadFromResourceName(std::string_view name) {
  const auto found = FindResource(name, "BITMAP");
  // Thrown before SetPixels, so the bitmap keeps the picture it had.
  if (!found) throw EResNotFound("bitmap resource '" + std::string(name) + "' not found");
  LoadFromBmp(found->Bytes, name);
}

// Made on first use and kept until the pixels change; null for an empty bitmap. The bitmap owns
// it, so callers must not destroy it. The format expects colours already multiplied by alpha, and
// a row is width times 4 bytes: 16 pixels take 64.
cairo_surface_t* TBitmap::Surface() const {
  if (FSurface == nullptr && !Empty())
    FSurface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(FPixels.data())),
        CAIRO_FORMAT_ARGB32, FWidth, FHeight, FWidth * 4);
  return FSurface;
}

// -- Canvas --------------------------------------------------------------------------------

TCanvas::TCanvas(cairo_t* cr) : FCr(cr) {}

void TCanvas::FillRect(const TRect& r) {
  if (FBrush.Style() == TBrushStyle::bsClear || r.IsEmpty()) return;
  SetSourceColor(FCr, FBrush.Color());
  cairo_rectangle(FCr, r.Left, r.Top, r.Width(), r.Height());
  cairo_fill(FCr);
}

void TCanvas::Rectangle(const TRect& r) {
  FillRect(r);
  if (FPen.Style() == TPenStyle::psClear || FPen.Width() == 0) return;
  const double w = FPen.Width();
  SetSourceColor(FCr, FPen.Color());
  cairo_set_line_width(FCr, w);
  // A stroke lies half on each side of its path, so the path is moved in by half the pen: 75 wide
  // with a pen of 1 runs from 0.5 to 74.5 and covers 0 to 75, nothing outside the rectangle.
  cairo_rectangle(FCr, r.Left + w / 2, r.Top + w / 2, r.Width() - w, r.Height() - w);
  cairo_stroke(FCr);
}

void TCanvas::RoundRect(const TRect& r, int ellipseWidth, int ellipseHeight) {
  const double rx = ellipseWidth / 2.0, ry = ellipseHeight / 2.0;
  const auto path = [&](double inset) {
    const double x0 = r.Left + inset, y0 = r.Top + inset, x1 = r.Right - inset, y1 = r.Bottom - inset;
    // The radius shrinks with the inset, so the stroke's outer edge meets the filled corner: an
    // ellipse of 6 and a pen of 1 give 3 - 0.5 = 2.5. Half the side is the limit, so that opposite
    // corners cannot overlap.
    const double ax = std::max(0.0, std::min(rx - inset, (x1 - x0) / 2));
    const double ay = std::max(0.0, std::min(ry - inset, (y1 - y0) / 2));
    cairo_new_path(FCr);
    // Square corners also keep a zero out of cairo_scale, which would put the context in an error
    // state.
    if (ax <= 0 || ay <= 0) {
      cairo_rectangle(FCr, x0, y0, x1 - x0, y1 - y0);
      return;
    }
    // Draws a unit circle's quarter stretched to the two radii. The scale is undone before
    // stroking, so the pen stays evenly wide; the path itself survives cairo_restore.
    const auto corner = [&](double cx, double cy, double a1, double a2) {
      cairo_save(FCr);
      cairo_translate(FCr, cx, cy);
      cairo_scale(FCr, ax, ay);
      cairo_arc(FCr, 0, 0, 1, a1, a2);
      cairo_restore(FCr);
    };
    // Clockwise from the top right; cairo_arc joins each corner to the last with a straight line,
    // which makes the edges.
    corner(x1 - ax, y0 + ay, -std::numbers::pi / 2, 0);
    corner(x1 - ax, y1 - ay, 0, std::numbers::pi / 2);
    corner(x0 + ax, y1 - ay, std::numbers::pi / 2, std::numbers::pi);
    corner(x0 + ax, y0 + ay, std::numbers::pi, 3 * std::numbers::pi / 2);
    cairo_close_path(FCr);
  };
  if (FBrush.Style() != TBrushStyle::bsClear) {
    path(0);
    SetSourceColor(FCr, FBrush.Color());
    cairo_fill(FCr);
  }
  if (FPen.Style() != TPenStyle::psClear && FPen.Width() > 0) {
    const double w = FPen.Width();
    // cairo_fill has consumed the first path, so the outline builds its own.
    path(w / 2);
    SetSourceColor(FCr, FPen.Color());
    cairo_set_line_width(FCr, w);
    cairo_stroke(FCr);
  }
}

void TCanvas::Draw(int x, int y, const TBitmap& bitmap) {
  cairo_surface_t* s = bitmap.Surface();
  if (s == nullptr) return;
  cairo_set_source_surface(FCr, s, x, y);
  // Outside the bitmap the source is transparent, so painting everything changes only the bitmap's
  // own area.
  cairo_paint(FCr);
}

void TCanvas::Line(int x1, int y1, int x2, int y2, TColor color) {
  SetSourceColor(FCr, color);
  cairo_set_line_width(FCr, 1);
  // The half pixel puts the line on pixel centres: at y = 0 it covers exactly row 0 instead of
  // blurring over two.
  cairo_move_to(FCr, x1 + 0.5, y1 + 0.5);
  cairo_line_to(FCr, x2 + 0.5, y2 + 0.5);
  cairo_stroke(FCr);
}

}  // namespace Vcl
