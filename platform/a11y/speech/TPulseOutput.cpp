// The speech module's own playback stream: a target length of kBufferMs, so a flush leaves at
// most that much to be heard.
#include "TPulseOutput.h"

#include <pulse/error.h>
#include <pulse/simple.h>

namespace Edita::Speech {

// Freeing the stream does not play out what it still holds; a tail that must be heard needs Drain
// first.
TPulseOutput::~TPulseOutput() {
  if (FStream != nullptr) pa_simple_free(FStream);
}

bool TPulseOutput::Open(int rate, std::string& error) {
  const pa_sample_spec format{PA_SAMPLE_S16NE, static_cast<std::uint32_t>(rate), 1};
  // Microseconds to bytes: at 22050 Hz, 40 ms is 882 samples of two bytes, so 1764.
  const auto bytes = static_cast<std::uint32_t>(pa_usec_to_bytes(kBufferMs * 1000ULL, &format));
  pa_buffer_attr attr{};
  // The all-ones value leaves a field to the server's default; only the target length is set here.
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.tlength = bytes;
  attr.prebuf = static_cast<std::uint32_t>(-1);
  attr.minreq = static_cast<std::uint32_t>(-1);
  attr.fragsize = static_cast<std::uint32_t>(-1);
  int code = 0;
  FStream = pa_simple_new(nullptr, "edita", PA_STREAM_PLAYBACK, nullptr, "speech", &format, nullptr,
                          &attr, &code);
  if (FStream == nullptr) error = pa_strerror(code);
  return FStream != nullptr;
}

bool TPulseOutput::Write(const short* samples, int count) {
  // An empty write never reaches the library, which rejects a zero length; it succeeds if the
  // stream is open.
  if (FStream == nullptr || count <= 0) return FStream != nullptr;
  int code = 0;
  return pa_simple_write(FStream, samples, static_cast<std::size_t>(count) * sizeof(short),
                         &code) == 0;
}

void TPulseOutput::Flush() {
  int code = 0;
  if (FStream != nullptr) pa_simple_flush(FStream, &code);
}

// Blocks the calling thread, so the speech worker drains only when no utterance is queued.
void TPulseOutput::Drain() {
  int code = 0;
  if (FStream != nullptr) pa_simple_drain(FStream, &code);
}

}  // namespace Edita::Speech
