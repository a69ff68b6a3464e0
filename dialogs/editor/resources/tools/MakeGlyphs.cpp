// Draws the text-entry dialog's button glyphs (normal and disabled) and writes them as BMP files.
// Usage: MakeGlyphs <output folder>
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Draws three icons with cairo, each on a normal and a disabled grey background, and saves them as
// six 34 by 34 BMP files. The main function pairs a file name with a painter and hands both to
// WriteGlyph. WriteGlyph prepares the background, white source and round pen, so a painter only
// issues paths in pixel coordinates and relies on that state. The finished surface is turned into
// BMP bytes in memory before the output file is opened.
constexpr int kSize = 34;
constexpr double kLineWidth = 2.0;
constexpr int kNormalGrey = 128;
constexpr int kDisabledGrey = 204;

using TPainter = std::function<void(cairo_t*)>;

void PaintBackspace(cairo_t* cr) {
  // Whole-pixel coordinates keep the 2 px horizontal and vertical edges crisp.
  cairo_move_to(cr, 5, 17);
  cairo_line_to(cr, 12, 9);
  cairo_line_to(cr, 29, 9);
  cairo_line_to(cr, 29, 25);
  cairo_line_to(cr, 12, 25);
  cairo_close_path(cr);
  cairo_stroke(cr);

  cairo_move_to(cr, 16.5, 13.5);
  cairo_line_to(cr, 23.5, 20.5);
  cairo_move_to(cr, 23.5, 13.5);
  cairo_line_to(cr, 16.5, 20.5);
  cairo_stroke(cr);
}

void PaintPencil(cairo_t* cr) {
  cairo_move_to(cr, 5, 28);
  cairo_line_to(cr, 29, 28);
  cairo_stroke(cr);

  // Drawn lying along +x from its point, then turned so the point sits at the lower left.
  constexpr double kLength = 22.0;
  constexpr double kHalfWidth = 3.5;
  constexpr double kCone = 6.5;
  constexpr double kFerrule = 4.5;
  constexpr double kLead = 2.5;
  cairo_save(cr);
  // The pencil's point becomes the origin. With y growing downwards, the negative angle turns +x
  // up and to the right, so the blunt end's centre lands near (22.6, 8.4).
  cairo_translate(cr, 7, 24);
  cairo_rotate(cr, -std::numbers::pi / 4);
  cairo_move_to(cr, 0, 0);
  cairo_line_to(cr, kCone, -kHalfWidth);
  cairo_line_to(cr, kLength, -kHalfWidth);
  cairo_line_to(cr, kLength, kHalfWidth);
  cairo_line_to(cr, kCone, kHalfWidth);
  cairo_close_path(cr);
  cairo_move_to(cr, kCone, -kHalfWidth);
  cairo_line_to(cr, kCone, kHalfWidth);
  cairo_move_to(cr, kLength - kFerrule, -kHalfWidth);
  cairo_line_to(cr, kLength - kFerrule, kHalfWidth);
  // Cairo keeps the path outside the saved state and transforms points as they are added, so the
  // outline stays rotated after the restore.
  cairo_restore(cr);
  cairo_stroke(cr);

  cairo_save(cr);
  cairo_translate(cr, 7, 24);
  cairo_rotate(cr, -std::numbers::pi / 4);
  cairo_move_to(cr, 0, 0);
  // The lead's half-width follows the cone's slope: 3.5 * 2.5 / 6.5 is about 1.35, so the filled
  // tip lies exactly on the cone's edges.
  cairo_line_to(cr, kLead, -kHalfWidth * kLead / kCone);
  cairo_line_to(cr, kLead, kHalfWidth * kLead / kCone);
  cairo_close_path(cr);
  cairo_restore(cr);
  cairo_fill(cr);
}

void PaintExit(cairo_t* cr) {
  cairo_arc(cr, 17, 17, 11, 0, 2 * std::numbers::pi);
  cairo_stroke(cr);

  cairo_move_to(cr, 23, 17);
  cairo_line_to(cr, 11, 17);
  cairo_stroke(cr);
  // The arrow head is one path through the shaft's left end, so its tip gets a round join.
  cairo_move_to(cr, 16, 12);
  cairo_line_to(cr, 11, 17);
  cairo_line_to(cr, 16, 22);
  cairo_stroke(cr);
}

void PutLe16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  PutLe16(out, value & 0xFFFF);
  PutLe16(out, value >> 16);
}

// The alpha byte is written as 0: 32-bit BI_RGB readers treat it as unused, and the dialog's
// decoder takes an all-zero alpha channel to mean opaque.
std::vector<std::uint8_t> EncodeBmp(cairo_surface_t* surface) {
  // The file header takes 14 bytes and the info header 40, so pixels start at 54. They take 34 *
  // 34 * 4 = 4624 bytes, 4678 in total. Four-byte pixels need no row padding.
  constexpr std::uint32_t kHeadersSize = 14 + 40;
  constexpr std::uint32_t kPixelBytes = kSize * kSize * 4;
  std::vector<std::uint8_t> out;
  out.reserve(kHeadersSize + kPixelBytes);
  out.push_back('B');
  out.push_back('M');
  PutLe32(out, kHeadersSize + kPixelBytes);
  PutLe32(out, 0);
  PutLe32(out, kHeadersSize);

  PutLe32(out, 40);
  PutLe32(out, kSize);
  PutLe32(out, kSize);  // positive: rows bottom-up
  PutLe16(out, 1);
  PutLe16(out, 32);
  PutLe32(out, 0);  // BI_RGB
  PutLe32(out, kPixelBytes);
  PutLe32(out, 2835);  // 72 dpi
  PutLe32(out, 2835);
  PutLe32(out, 0);
  PutLe32(out, 0);

  // Pending drawing must reach the pixel memory before it is read directly.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = kSize - 1; y >= 0; --y) {
    // The stride counts bytes, so it is applied before the cast to 32-bit pixels.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    for (int x = 0; x < kSize; ++x) {
      const std::uint32_t pixel = row[x];
      // RGB24 pixels are native 32-bit values with blue lowest, so shifting yields the blue,
      // green, red order BMP wants on any byte order.
      out.push_back(static_cast<std::uint8_t>(pixel));
      out.push_back(static_cast<std::uint8_t>(pixel >> 8));
      out.push_back(static_cast<std::uint8_t>(pixel >> 16));
      out.push_back(0);
    }
  }
  return out;
}

bool WriteGlyph(const std::filesystem::path& file, const TPainter& paint, int grey) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize);
  cairo_t* cr = cairo_create(surface);
  const double background = grey / 255.0;
  cairo_set_source_rgb(cr, background, background, background);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
  cairo_set_line_width(cr, kLineWidth);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  paint(cr);
  // Cairo errors stick to the context, so this one check also covers a failed surface or context
  // creation.
  const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  // The pixels belong to the surface, so encoding has to come before its destruction.
  const std::vector<std::uint8_t> bytes = drawn ? EncodeBmp(surface) : std::vector<std::uint8_t>{};
  cairo_surface_destroy(surface);
  if (!drawn) {
    std::fprintf(stderr, "MakeGlyphs: drawing %s failed\n", file.string().c_str());
    return false;
  }

  // Opening truncates the file, so a failed drawing returns earlier and leaves an existing one
  // untouched.
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!stream) {
    std::fprintf(stderr, "MakeGlyphs: cannot write %s\n", file.string().c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: MakeGlyphs <output folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  // A folder that cannot be made is reported by the first write that fails.
  std::error_code error;
  std::filesystem::create_directories(folder, error);

  struct TGlyph {
    const char* Name;
    TPainter Paint;
  };
  const TGlyph glyphs[] = {
      {"backspace", PaintBackspace},
      {"pencil", PaintPencil},
      {"exit", PaintExit},
  };
  bool ok = true;
  for (const TGlyph& glyph : glyphs) {
    // The call stands left of &&, so the remaining glyphs are still written after a failure.
    ok = WriteGlyph(folder / (std::string(glyph.Name) + ".bmp"), glyph.Paint, kNormalGrey) && ok;
    ok = WriteGlyph(folder / (std::string(glyph.Name) + "_disabled.bmp"), glyph.Paint, kDisabledGrey) && ok;
  }
  return ok ? 0 : 1;
}
