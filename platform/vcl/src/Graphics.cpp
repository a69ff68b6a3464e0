#include "vcl/Graphics.h"

#include <cairo.h>

#include <array>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <numbers>

#include "vcl/BmpCodec.h"
#include "vcl/Resources.h"

namespace Vcl {

// -- Colours -------------------------------------------------------------------------------

std::uint32_t ColorToRGB(TColor color) {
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
  if (FSurface) cairo_surface_destroy(FSurface);
}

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
  if (!found) throw EResNotFound("bitmap resource '" + std::string(name) + "' not found");
  LoadFromBmp(found->Bytes, name);
}

cairo_surface_t* TBitmap::Surface() const {
  if (FSurface == nullptr && !Empty())
    FSurface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(FPixels.data())),
        CAIRO_FORMAT_ARGB32, FWidth, FHeight, FWidth * 4);
  return FSurface;
}

// -- Canvas --------------------------------------------------------------------------------

namespace {

// A rectangle in user space whose edges lie on whole device pixels. Fills made on it are crisp
// at any scale, and shapes that share an edge in logical pixels still meet without a gap.
struct TBox {
  double X0, Y0, X1, Y1;
  double Width() const { return X1 - X0; }
  double Height() const { return Y1 - Y0; }
  bool Empty() const { return X1 <= X0 || Y1 <= Y0; }
};

TBox Snap(cairo_t* cr, double x0, double y0, double x1, double y1) {
  cairo_user_to_device(cr, &x0, &y0);
  cairo_user_to_device(cr, &x1, &y1);
  x0 = std::floor(x0 + 0.5);
  y0 = std::floor(y0 + 0.5);
  x1 = std::floor(x1 + 0.5);
  y1 = std::floor(y1 + 0.5);
  cairo_device_to_user(cr, &x0, &y0);
  cairo_device_to_user(cr, &x1, &y1);
  return {x0, y0, x1, y1};
}

TBox Snap(cairo_t* cr, const TRect& r) { return Snap(cr, r.Left, r.Top, r.Right, r.Bottom); }

// A rectangle with elliptic corners of radii rx, ry (capped at half the sides).
void RoundRectPath(cairo_t* cr, const TBox& b, double rx, double ry) {
  const double ax = std::max(0.0, std::min(rx, b.Width() / 2));
  const double ay = std::max(0.0, std::min(ry, b.Height() / 2));
  if (ax <= 0 || ay <= 0) {
    cairo_rectangle(cr, b.X0, b.Y0, b.Width(), b.Height());
    return;
  }
  const auto corner = [&](double cx, double cy, double a1, double a2) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, ax, ay);
    cairo_arc(cr, 0, 0, 1, a1, a2);
    cairo_restore(cr);
  };
  constexpr double pi = std::numbers::pi;
  cairo_new_sub_path(cr);
  corner(b.X1 - ax, b.Y0 + ay, -pi / 2, 0);
  corner(b.X1 - ax, b.Y1 - ay, 0, pi / 2);
  corner(b.X0 + ax, b.Y1 - ay, pi / 2, pi);
  corner(b.X0 + ax, b.Y0 + ay, pi, 3 * pi / 2);
  cairo_close_path(cr);
}

// Keys are drawn again and again at the same few sizes: the coverage of each rounded face is
// rasterised once, at whole device pixels, and filled through from then on. Both cover
// exactly the same pixels, as they are rasterised at the same whole-pixel offsets.
struct TShapeKey {
  int Width, Height;  // device pixels
  long Rx, Ry;        // corner radii in 1/64 device pixel
  auto operator<=>(const TShapeKey&) const = default;
};

class TShapeCache {
 public:
  ~TShapeCache() { Clear(); }
  cairo_surface_t* Find(const TShapeKey& key) const {
    const auto it = FShapes.find(key);
    return it == FShapes.end() ? nullptr : it->second;
  }
  void Add(const TShapeKey& key, cairo_surface_t* surface) {
    // A bound, not an eviction policy: the window uses a handful of key sizes.
    if (FShapes.size() >= 64) Clear();
    FShapes.emplace(key, surface);
  }

 private:
  void Clear() {
    for (auto& [key, surface] : FShapes) cairo_surface_destroy(surface);
    FShapes.clear();
  }
  std::map<TShapeKey, cairo_surface_t*> FShapes;
};

TShapeCache& ShapeCache() {
  static TShapeCache cache;
  return cache;
}

// Where the control's own edges fall on whole device pixels (not at odd positions at scale
// 1.5), and the canvas is only scaled and translated, the device box of b.
bool DeviceBox(cairo_t* cr, const TRect& r, const TBox& b, double& x, double& y, int& w, int& h, double& sx,
               double& sy) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0) return false;
  double rx0 = r.Left, ry0 = r.Top, rx1 = r.Right, ry1 = r.Bottom;
  cairo_user_to_device(cr, &rx0, &ry0);
  cairo_user_to_device(cr, &rx1, &ry1);
  const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-6; };
  if (!whole(rx0) || !whole(ry0) || !whole(rx1) || !whole(ry1)) return false;
  double x0 = b.X0, y0 = b.Y0, x1 = b.X1, y1 = b.Y1;
  cairo_user_to_device(cr, &x0, &y0);
  cairo_user_to_device(cr, &x1, &y1);
  x = std::round(x0), y = std::round(y0);
  w = static_cast<int>(std::lround(x1 - x0)), h = static_cast<int>(std::lround(y1 - y0));
  sx = m.xx, sy = m.yy;
  return w > 0 && h > 0 && w <= 4096 && h <= 4096;
}

// Fills b, with rounded corners, in the colour: through a cached coverage mask where it can.
void FillRoundRect(cairo_t* cr, const TRect& r, const TBox& b, double rx, double ry, TColor color) {
  SetSourceColor(cr, color);
  double x, y, sx, sy;
  int w, h;
  if (!DeviceBox(cr, r, b, x, y, w, h, sx, sy)) {
    cairo_new_path(cr);
    RoundRectPath(cr, b, rx, ry);
    cairo_fill(cr);
    return;
  }
  const TShapeKey key{w, h, std::lround(rx * sx * 64), std::lround(ry * sy * 64)};
  cairo_surface_t* mask = ShapeCache().Find(key);
  if (mask == nullptr) {
    mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* mc = cairo_create(mask);
    cairo_scale(mc, sx, sy);
    RoundRectPath(mc, {0, 0, w / sx, h / sy}, rx, ry);
    cairo_fill(mc);
    cairo_destroy(mc);
    cairo_surface_flush(mask);
    ShapeCache().Add(key, mask);
  }
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_mask_surface(cr, mask, x, y);
  cairo_restore(cr);
}

bool PenVisible(const TPen& pen) { return pen.Style() != TPenStyle::psClear && pen.Width() > 0; }

bool PenDashed(const TPen& pen) {
  return pen.Style() == TPenStyle::psDash || pen.Style() == TPenStyle::psDot ||
         pen.Style() == TPenStyle::psDashDot || pen.Style() == TPenStyle::psDashDotDot;
}

// Dashes scale with the pen, as the classic platform's wide dashed pens do.
void SetDash(cairo_t* cr, const TPen& pen) {
  const double w = pen.Width();
  switch (pen.Style()) {
    case TPenStyle::psDash: {
      const double d[] = {6 * w, 2 * w};
      cairo_set_dash(cr, d, 2, 0);
      break;
    }
    case TPenStyle::psDot: {
      const double d[] = {w, w};
      cairo_set_dash(cr, d, 2, 0);
      break;
    }
    case TPenStyle::psDashDot: {
      const double d[] = {6 * w, 2 * w, w, 2 * w};
      cairo_set_dash(cr, d, 4, 0);
      break;
    }
    case TPenStyle::psDashDotDot: {
      const double d[] = {6 * w, 2 * w, w, 2 * w, w, 2 * w};
      cairo_set_dash(cr, d, 6, 0);
      break;
    }
    default:
      cairo_set_dash(cr, nullptr, 0, 0);
      break;
  }
}

// The pen's outline of a rounded rectangle, inside r. A solid pen is filled as the ring
// between the outer shape and the inner one, so its straight edges are as crisp as a fill.
void Outline(cairo_t* cr, const TPen& pen, const TRect& r, double rx, double ry) {
  const double w = pen.Width();
  SetSourceColor(cr, pen.Color());
  cairo_new_path(cr);
  if (PenDashed(pen)) {
    const TBox b = Snap(cr, r);
    RoundRectPath(cr, {b.X0 + w / 2, b.Y0 + w / 2, b.X1 - w / 2, b.Y1 - w / 2}, rx - w / 2, ry - w / 2);
    cairo_set_line_width(cr, w);
    SetDash(cr, pen);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    return;
  }
  const TBox outer = Snap(cr, r);
  const TBox inner = Snap(cr, r.Left + w, r.Top + w, r.Right - w, r.Bottom - w);
  RoundRectPath(cr, outer, rx, ry);
  if (!inner.Empty()) RoundRectPath(cr, inner, rx - w, ry - w);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_fill(cr);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

// Paints surface (w x h pixels) over the logical rectangle at x, y; scaled with a smoothing
// filter when the form is scaled, its edges kept sharp.
void PaintSurface(cairo_t* cr, cairo_surface_t* surface, int x, int y, int w, int h) {
  const TBox b = Snap(cr, x, y, x + w, y + h);
  if (b.Empty()) return;
  cairo_save(cr);
  cairo_translate(cr, b.X0, b.Y0);
  cairo_scale(cr, b.Width() / w, b.Height() / h);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_pattern_t* source = cairo_get_source(cr);
  cairo_pattern_set_filter(source, CAIRO_FILTER_GOOD);
  cairo_pattern_set_extend(source, CAIRO_EXTEND_PAD);
  cairo_new_path(cr);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_fill(cr);
  cairo_restore(cr);
}

struct TRgb {
  double R, G, B;
};

TRgb Channels(std::uint32_t argb) {
  return {static_cast<double>((argb >> 16) & 0xFF), static_cast<double>((argb >> 8) & 0xFF),
          static_cast<double>(argb & 0xFF)};
}

// An opaque top-to-bottom blend over the whole of the clip [x0, x1) x [y0, y1) (user space) is
// the same colour along each device row. When the clip falls on whole device pixels of an image
// surface, one column of the blend is rendered by cairo itself (so every colour is the one the
// full fill would give) and each row of the clip is set to its colour. False when the case
// does not apply; the caller then fills as usual.
bool FillRowsOfVerticalBlend(cairo_t* cr, cairo_pattern_t* blend, double x0, double y0, double x1, double y1) {
  cairo_surface_t* target = cairo_get_target(cr);
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  const cairo_format_t format = cairo_image_surface_get_format(target);
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return false;
  cairo_matrix_t ctm;
  cairo_get_matrix(cr, &ctm);
  if (ctm.xy != 0 || ctm.yx != 0 || ctm.xx <= 0 || ctm.yy <= 0) return false;
  double offsetX = 0, offsetY = 0;
  cairo_surface_get_device_offset(target, &offsetX, &offsetY);
  if (offsetX != 0 || offsetY != 0) return false;
  cairo_user_to_device(cr, &x0, &y0);
  cairo_user_to_device(cr, &x1, &y1);
  const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-9; };
  if (!whole(x0) || !whole(y0) || !whole(x1) || !whole(y1)) return false;
  const int width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
  const int left = std::max(0, static_cast<int>(std::lround(x0))), right = std::min(width, static_cast<int>(std::lround(x1)));
  const int top = std::max(0, static_cast<int>(std::lround(y0))), bottom = std::min(height, static_cast<int>(std::lround(y1)));
  if (left >= right || top >= bottom) return true;

  cairo_surface_t* column = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, bottom - top);
  if (cairo_surface_status(column) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(column);
    return false;
  }
  // The column's pixel (0, j) is the device pixel (left, top + j), under the same transform.
  cairo_surface_set_device_offset(column, -left, -top);
  cairo_t* c = cairo_create(column);
  cairo_set_matrix(c, &ctm);
  cairo_set_source(c, blend);
  cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
  cairo_paint(c);
  cairo_destroy(c);
  cairo_surface_flush(column);

  cairo_surface_flush(target);
  unsigned char* pixels = cairo_image_surface_get_data(target);
  const int stride = cairo_image_surface_get_stride(target);
  const unsigned char* colours = cairo_image_surface_get_data(column);
  const int columnStride = cairo_image_surface_get_stride(column);
  for (int y = top; y < bottom; ++y) {
    std::uint32_t colour;
    std::memcpy(&colour, colours + static_cast<std::size_t>(y - top) * columnStride, sizeof colour);
    auto* row = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::size_t>(y) * stride);
    std::fill(row + left, row + right, colour);
  }
  cairo_surface_mark_dirty_rectangle(target, left, top, right - left, bottom - top);
  cairo_surface_destroy(column);
  return true;
}

// How far off the straight blend from background to ink a pixel may lie and still count as an
// antialiased edge of line art (per channel, out of 255).
constexpr double kLineArtTolerance = 24;

}  // namespace

TCanvas::TCanvas(cairo_t* cr) : FCr(cr) {}

void TCanvas::FillRect(const TRect& r) {
  if (FBrush.Style() == TBrushStyle::bsClear || r.IsEmpty()) return;
  const TBox b = Snap(FCr, r);
  if (b.Empty()) return;
  SetSourceColor(FCr, FBrush.Color());
  cairo_new_path(FCr);
  cairo_rectangle(FCr, b.X0, b.Y0, b.Width(), b.Height());
  cairo_fill(FCr);
}

void TCanvas::Rectangle(const TRect& r) { RoundRect(r, 0, 0); }

void TCanvas::RoundRect(const TRect& r, int ellipseWidth, int ellipseHeight) {
  if (r.IsEmpty()) return;
  const double rx = ellipseWidth / 2.0, ry = ellipseHeight / 2.0;
  if (FBrush.Style() != TBrushStyle::bsClear) {
    const TBox b = Snap(FCr, r);
    if (!b.Empty()) FillRoundRect(FCr, r, b, rx, ry, FBrush.Color());
  }
  if (PenVisible(FPen)) Outline(FCr, FPen, r, rx, ry);
}

void TCanvas::Ellipse(const TRect& r) { RoundRect(r, r.Width(), r.Height()); }

void TCanvas::FillGradient(const TRect& r, int ellipseWidth, int ellipseHeight, TColor top, TColor bottom) {
  const TBox b = Snap(FCr, r);
  if (b.Empty()) return;
  const std::uint32_t a = ColorToRGB(top), z = ColorToRGB(bottom);
  cairo_pattern_t* blend = cairo_pattern_create_linear(0, b.Y0, 0, b.Y1);
  cairo_pattern_add_color_stop_rgb(blend, 0, (a & 0xFF) / 255.0, ((a >> 8) & 0xFF) / 255.0, ((a >> 16) & 0xFF) / 255.0);
  cairo_pattern_add_color_stop_rgb(blend, 1, (z & 0xFF) / 255.0, ((z >> 8) & 0xFF) / 255.0, ((z >> 16) & 0xFF) / 255.0);
  cairo_new_path(FCr);
  // Where what is being painted lies clear of the rounded corners, the panel is a plain
  // rectangle there: the same pixels without rasterising the outline over the whole panel.
  const double rx = std::max(0.0, std::min(ellipseWidth / 2.0, b.Width() / 2));
  const double ry = std::max(0.0, std::min(ellipseHeight / 2.0, b.Height() / 2));
  double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
  cairo_clip_extents(FCr, &cx0, &cy0, &cx1, &cy1);
  const bool inside = cx0 >= b.X0 && cx1 <= b.X1 && cy0 >= b.Y0 && cy1 <= b.Y1;
  const bool clearOfCorners = (cx0 >= b.X0 + rx && cx1 <= b.X1 - rx) || (cy0 >= b.Y0 + ry && cy1 <= b.Y1 - ry);
  if (inside && clearOfCorners && FillRowsOfVerticalBlend(FCr, blend, cx0, cy0, cx1, cy1)) {
    cairo_pattern_destroy(blend);
    return;
  }
  if (inside && clearOfCorners)
    cairo_rectangle(FCr, b.X0, b.Y0, b.Width(), b.Height());
  else
    RoundRectPath(FCr, b, ellipseWidth / 2.0, ellipseHeight / 2.0);
  cairo_set_source(FCr, blend);
  cairo_fill(FCr);
  cairo_pattern_destroy(blend);
}

void TCanvas::Draw(int x, int y, const TBitmap& bitmap) {
  cairo_surface_t* s = bitmap.Surface();
  if (s == nullptr) return;
  PaintSurface(FCr, s, x, y, bitmap.Width(), bitmap.Height());
}

void TCanvas::DrawGlyph(int x, int y, const TBitmap& bitmap) {
  if (bitmap.Empty()) return;
  const int w = bitmap.Width(), h = bitmap.Height();
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      if ((bitmap.Pixel(i, j) >> 24) != 0xFF) {
        // A picture with transparency of its own needs no background taken out.
        Draw(x, y, bitmap);
        return;
      }

  const std::uint32_t background = bitmap.Pixel(0, h - 1) & 0xFFFFFF;
  const TRgb bg = Channels(background);
  // The ink is the colour farthest from the background.
  TRgb ink = bg;
  double reach = 0;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      const TRgb p = Channels(bitmap.Pixel(i, j));
      const double d = (p.R - bg.R) * (p.R - bg.R) + (p.G - bg.G) * (p.G - bg.G) + (p.B - bg.B) * (p.B - bg.B);
      if (d > reach) reach = d, ink = p;
    }
  bool lineArt = reach > 0;
  const auto coverage = [&](const TRgb& p) {
    return ((p.R - bg.R) * (ink.R - bg.R) + (p.G - bg.G) * (ink.G - bg.G) + (p.B - bg.B) * (ink.B - bg.B)) / reach;
  };
  for (int j = 0; j < h && lineArt; ++j)
    for (int i = 0; i < w && lineArt; ++i) {
      const TRgb p = Channels(bitmap.Pixel(i, j));
      const double t = coverage(p);
      lineArt = std::abs(bg.R + t * (ink.R - bg.R) - p.R) <= kLineArtTolerance &&
                std::abs(bg.G + t * (ink.G - bg.G) - p.G) <= kLineArtTolerance &&
                std::abs(bg.B + t * (ink.B - bg.B) - p.B) <= kLineArtTolerance;
    }

  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    throw EOutOfResources("cannot make a " + std::to_string(w) + " x " + std::to_string(h) + " glyph image");
  }
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  const auto premultiplied = [](double channel, double alpha) {
    return static_cast<std::uint32_t>(std::lround(channel * alpha));
  };
  for (int j = 0; j < h; ++j) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(j) * stride);
    for (int i = 0; i < w; ++i) {
      const std::uint32_t p = bitmap.Pixel(i, j);
      if (lineArt) {
        const double a = std::clamp(coverage(Channels(p)), 0.0, 1.0);
        row[i] = static_cast<std::uint32_t>(std::lround(a * 255)) << 24 | premultiplied(ink.R, a) << 16 |
                 premultiplied(ink.G, a) << 8 | premultiplied(ink.B, a);
      } else {
        row[i] = (p & 0xFFFFFF) == background ? 0 : p;
      }
    }
  }
  cairo_surface_mark_dirty(s);
  PaintSurface(FCr, s, x, y, w, h);
  cairo_surface_destroy(s);
}

void TCanvas::Line(int x1, int y1, int x2, int y2, TColor color) {
  SetSourceColor(FCr, color);
  cairo_new_path(FCr);
  if (x1 == x2 || y1 == y2) {
    // Both end pixels included, on whole device pixels.
    const TBox b = Snap(FCr, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1);
    cairo_rectangle(FCr, b.X0, b.Y0, b.Width(), b.Height());
    cairo_fill(FCr);
    return;
  }
  cairo_set_line_width(FCr, 1);
  cairo_move_to(FCr, x1 + 0.5, y1 + 0.5);
  cairo_line_to(FCr, x2 + 0.5, y2 + 0.5);
  cairo_stroke(FCr);
}

}  // namespace Vcl
