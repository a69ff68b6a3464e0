// Text measurement and drawing on the canvas.
#include <cairo.h>

#include "Graphics.h"

namespace Vcl {
namespace {

// The font is state of the cairo context, so measuring and drawing each call this first.
void SelectFont(cairo_t* cr, const TFont& font) {
  cairo_select_font_face(cr, font.Name().c_str(),
                         (font.Style() & fsItalic) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         (font.Style() & fsBold) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  // A negative height is used as the em size itself, a positive one is scaled down: -16 and 20
  // both give 16.
  cairo_set_font_size(cr, font.Height() < 0 ? -font.Height() : font.Height() * 0.8);
}

}  // namespace

int TCanvas::TextWidth(const String& text) {
  SelectFont(FCr, FFont);
  const std::string utf8 = ToUtf8(text);
  cairo_text_extents_t ext;
  cairo_text_extents(FCr, utf8.c_str(), &ext);
  // The advance, unlike the ink width, counts trailing spaces; adding 0.5 before the cast rounds
  // 41.6 to 42.
  return static_cast<int>(ext.x_advance + 0.5);
}

int TCanvas::TextHeight() {
  SelectFont(FCr, FFont);
  cairo_font_extents_t ext;
  cairo_font_extents(FCr, &ext);
  return static_cast<int>(ext.height + 0.5);
}

void TCanvas::DrawText(const String& text, const TRect& r, unsigned flags) {
  if (text.IsEmpty()) return;
  // Keeps the clip, font and colour set below from outlasting this call.
  cairo_save(FCr);
  cairo_rectangle(FCr, r.Left, r.Top, r.Width(), r.Height());
  cairo_clip(FCr);
  SelectFont(FCr, FFont);
  cairo_font_extents_t fe;
  cairo_font_extents(FCr, &fe);
  const std::string utf8 = ToUtf8(text.Left(4096));
  cairo_text_extents_t te;
  cairo_text_extents(FCr, utf8.c_str(), &te);
  double x = r.Left;
  // Text wider than the rectangle starts left of it and is clipped at both ends: width 100,
  // advance 140 gives Left - 20.
  if (flags & dtCenter) x = r.Left + (r.Width() - te.x_advance) / 2;
  SetSourceColor(FCr, FFont.Color());
  // cairo places text by its baseline, so the ascent brings the line's top to r.Top.
  cairo_move_to(FCr, x, r.Top + fe.ascent);
  cairo_show_text(FCr, utf8.c_str());
  cairo_restore(FCr);
}

}  // namespace Vcl
