// Writes the dialog's busy animation: an uncompressed 16-bit AVI of a block sliding along a bar.
// Usage: MakeShowAvi <output file>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string_view>
#include <vector>

namespace {

constexpr int kWidth = 145;
constexpr int kHeight = 5;
constexpr int kFrames = 31;
constexpr std::uint32_t kFramesPerSecond = 12;
constexpr std::uint32_t kMicroSecPerFrame = 83333;
constexpr std::uint32_t kRowBytes = (kWidth * 2 + 3) / 4 * 4;
constexpr std::uint32_t kFrameBytes = kRowBytes * kHeight;

constexpr std::uint32_t kAvifHasIndex = 0x10;
constexpr std::uint32_t kAviifKeyFrame = 0x10;

// The block is three segments with gaps, like a classic progress bar, and wraps around the end
// so the last frame leads smoothly back into the first.
constexpr int kSegment = 8;
constexpr int kGap = 2;
constexpr int kSegments = 3;
constexpr int kBlock = kSegments * kSegment + (kSegments - 1) * kGap;

constexpr std::uint16_t Rgb555(int r, int g, int b) {
  return static_cast<std::uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

constexpr std::uint16_t kBackground = Rgb555(232, 232, 232);
constexpr std::uint16_t kBlockColour = Rgb555(0, 88, 200);
constexpr std::uint16_t kBlockEdge = Rgb555(0, 56, 144);

class TWriter {
 public:
  void Bytes(std::string_view text) { FOut.insert(FOut.end(), text.begin(), text.end()); }

  void Zeros(std::size_t count) { FOut.insert(FOut.end(), count, 0); }

  void U16(std::uint32_t value) {
    FOut.push_back(static_cast<std::uint8_t>(value));
    FOut.push_back(static_cast<std::uint8_t>(value >> 8));
  }

  void U32(std::uint32_t value) {
    U16(value & 0xFFFF);
    U16(value >> 16);
  }

  // Starts a chunk (or a LIST/RIFF when form is given) and returns where its size goes.
  std::size_t Open(std::string_view id, std::string_view form = {}) {
    Bytes(id);
    const std::size_t sizeAt = FOut.size();
    U32(0);
    Bytes(form);
    return sizeAt;
  }

  void Close(std::size_t sizeAt) {
    const auto size = static_cast<std::uint32_t>(FOut.size() - sizeAt - 4);
    for (int i = 0; i < 4; ++i) FOut[sizeAt + i] = static_cast<std::uint8_t>(size >> (8 * i));
    if (FOut.size() % 2 != 0) FOut.push_back(0);
  }

  std::size_t Size() const { return FOut.size(); }
  const std::vector<std::uint8_t>& Data() const { return FOut; }

 private:
  std::vector<std::uint8_t> FOut;
};

// Top-down rows; the bottom row is darker so the bar reads as lit from above.
std::vector<std::uint16_t> RenderFrame(int frame) {
  std::vector<std::uint16_t> pixels(static_cast<std::size_t>(kWidth) * kHeight, kBackground);
  const int start = frame * kWidth / kFrames;
  for (int i = 0; i < kBlock; ++i) {
    if (i % (kSegment + kGap) >= kSegment) continue;
    const int x = (start + i) % kWidth;
    for (int y = 0; y < kHeight; ++y)
      pixels[static_cast<std::size_t>(y) * kWidth + x] = y == kHeight - 1 ? kBlockEdge : kBlockColour;
  }
  return pixels;
}

// The main AVI header: timing, frame count and size of the one stream.
void WriteMainHeader(TWriter& w) {
  const std::size_t avih = w.Open("avih");
  w.U32(kMicroSecPerFrame);
  w.U32(kFrameBytes * kFramesPerSecond);
  w.U32(0);  // padding granularity
  w.U32(kAvifHasIndex);
  w.U32(kFrames);
  w.U32(0);  // initial frames
  w.U32(1);  // streams
  w.U32(kFrameBytes);
  w.U32(kWidth);
  w.U32(kHeight);
  for (int i = 0; i < 4; ++i) w.U32(0);
  w.Close(avih);
}

// The video stream's header: uncompressed DIB frames at kFramesPerSecond.
void WriteStreamHeader(TWriter& w) {
  const std::size_t strh = w.Open("strh");
  w.Bytes("vids");
  w.Bytes("DIB ");
  w.U32(0);  // flags
  w.U16(0);  // priority
  w.U16(0);  // language
  w.U32(0);  // initial frames
  w.U32(1);  // scale
  w.U32(kFramesPerSecond);
  w.U32(0);  // start
  w.U32(kFrames);
  w.U32(kFrameBytes);
  w.U32(0xFFFFFFFF);  // quality: default
  w.U32(0);           // sample size: varies per chunk
  w.U16(0);
  w.U16(0);
  w.U16(kWidth);
  w.U16(kHeight);
  w.Close(strh);
}

// The stream's format: a BITMAPINFOHEADER of the frames.
void WriteStreamFormat(TWriter& w) {
  const std::size_t strf = w.Open("strf");
  w.U32(40);
  w.U32(kWidth);
  w.U32(kHeight);  // positive: rows bottom-up
  w.U16(1);
  w.U16(16);
  w.U32(0);  // BI_RGB, which at 16 bits means 5-5-5
  w.U32(kFrameBytes);
  w.U32(0);
  w.U32(0);
  w.U32(0);
  w.U32(0);
  w.Close(strf);
}

void WriteHeaders(TWriter& w) {
  const std::size_t hdrl = w.Open("LIST", "hdrl");
  WriteMainHeader(w);
  const std::size_t strl = w.Open("LIST", "strl");
  WriteStreamHeader(w);
  WriteStreamFormat(w);
  w.Close(strl);
  w.Close(hdrl);
}

// One frame's chunk: its rows bottom-up, each padded to four bytes.
void WriteFrame(TWriter& w, int frame) {
  const std::size_t chunk = w.Open("00db");
  const std::vector<std::uint16_t> pixels = RenderFrame(frame);
  for (int y = kHeight - 1; y >= 0; --y) {
    for (int x = 0; x < kWidth; ++x) w.U16(pixels[static_cast<std::size_t>(y) * kWidth + x]);
    w.Zeros(kRowBytes - kWidth * 2);
  }
  w.Close(chunk);
}

// The 'movi' list of all frames; returns where each frame's chunk starts, as the index counts.
std::vector<std::uint32_t> WriteFrames(TWriter& w) {
  const std::size_t movi = w.Open("LIST", "movi");
  // Index offsets count from the 'movi' form type, four bytes past the size field.
  const std::size_t moviBase = movi + 4;
  std::vector<std::uint32_t> offsets;
  for (int frame = 0; frame < kFrames; ++frame) {
    offsets.push_back(static_cast<std::uint32_t>(w.Size() - moviBase));
    WriteFrame(w, frame);
  }
  w.Close(movi);
  return offsets;
}

// Every frame is a key frame.
void WriteIndex(TWriter& w, const std::vector<std::uint32_t>& offsets) {
  const std::size_t idx1 = w.Open("idx1");
  for (std::uint32_t offset : offsets) {
    w.Bytes("00db");
    w.U32(kAviifKeyFrame);
    w.U32(offset);
    w.U32(kFrameBytes);
  }
  w.Close(idx1);
}

std::vector<std::uint8_t> BuildAvi() {
  TWriter w;
  const std::size_t riff = w.Open("RIFF", "AVI ");
  WriteHeaders(w);
  WriteIndex(w, WriteFrames(w));
  w.Close(riff);
  return w.Data();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: MakeShowAvi <output file>\n");
    return 2;
  }
  const std::vector<std::uint8_t> avi = BuildAvi();
  std::ofstream stream(argv[1], std::ios::binary | std::ios::trunc);
  stream.write(reinterpret_cast<const char*>(avi.data()), static_cast<std::streamsize>(avi.size()));
  if (!stream) {
    std::fprintf(stderr, "MakeShowAvi: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
