// A playback stream on the session's sound server (PulseAudio, or PipeWire's PulseAudio
// service) with a short buffer, so that sound written to it can be taken back: what is
// interrupted stops within the buffer's length instead of playing out.
#pragma once

#include <cstdint>
#include <string>

struct pa_simple;

namespace Edita::Speech {

class TPulseOutput {
 public:
  TPulseOutput() = default;
  ~TPulseOutput();
  TPulseOutput(const TPulseOutput&) = delete;
  TPulseOutput& operator=(const TPulseOutput&) = delete;

  // Connects a mono 16-bit stream at rate; false, with the server's reason in error, when no
  // server answers.
  bool Open(int rate, std::string& error);
  bool IsOpen() const { return FStream != nullptr; }
  // Blocks while the buffer is full: at most a buffer's length.
  bool Write(const short* samples, int count);
  // Drops what is buffered and not yet played.
  void Flush();
  // Waits until what is buffered has been played.
  void Drain();

  // How much the server may hold before it plays, in milliseconds.
  static constexpr int kBufferMs = 40;

 private:
  pa_simple* FStream = nullptr;
};

}  // namespace Edita::Speech
