// Pictures for the look tests: frames of a form or of the headless backend as RGB pixels, read
// from and written to PNG, compared with a tolerance, and checked against reference images.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vcl/TCanvas.h"
#include "win/Backend.h"
#include "win/THeadlessBackend.h"

typedef struct _cairo_surface cairo_surface_t;

namespace LookTest {

struct TRgb {
  int R = 0, G = 0, B = 0;
  friend bool operator==(const TRgb&, const TRgb&) = default;
};

std::string Describe(const TRgb& c);
// Every channel within tolerance of the other colour's.
bool Near(const TRgb& a, const TRgb& b, int tolerance);
int Distance(const TRgb& a, const TRgb& b);  // the largest channel difference

// An opaque picture; (0, 0) is the top left pixel.
class TPicture {
 public:
  TPicture() = default;
  TPicture(int width, int height, TRgb fill = {});
  static TPicture Of(const Win::TImageView& image);
  static TPicture Of(const Win::THeadlessBackend::TFrame& frame);
  // An empty picture when the file does not exist; throws when it is not a PNG.
  static TPicture ReadPng(const std::string& path);
  void WritePng(const std::string& path) const;

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Empty() const { return FWidth == 0; }
  TRgb At(int x, int y) const;

 private:
  int FWidth = 0;
  int FHeight = 0;
  std::vector<std::uint32_t> FPixels;  // 0xFFRRGGBB, cairo's ARGB32 for opaque pixels
};

// A white picture to draw on with a canvas, in logical pixels at the given scale.
class TDrawing {
 public:
  TDrawing(int width, int height, double scale = 1.0);
  ~TDrawing();
  TDrawing(const TDrawing&) = delete;
  TDrawing& operator=(const TDrawing&) = delete;
  Vcl::TCanvas& Canvas() { return *FCanvas; }
  TPicture Picture() const;

 private:
  cairo_surface_t* FSurface;
  cairo_t* FCr;
  std::unique_ptr<Vcl::TCanvas> FCanvas;
};

// The pixels of a picture that pass a test (the ink), counted, and the box around them.
struct TInk {
  int Count = 0;
  Win::TRect Box;  // empty when there is no ink
};
TInk InkOf(const TPicture& picture, const Win::TRect& area, const std::function<bool(const TRgb&)>& isInk);

// Compares actual with the reference picture tests/look/reference/NAME.png: each channel within
// 8, apart from a handful of pixels. On a mismatch the actual picture is written beside the
// reference as NAME_err.png and the first differing pixel is reported. EDITA_UPDATE_REFERENCES=1
// rewrites the reference instead.
void ExpectMatchesReference(const std::string& name, const TPicture& actual);

}  // namespace LookTest
