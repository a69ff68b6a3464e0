// Speech output: the dialog's announcements said by espeak-ng on a thread of its own beside the
// message loop, played through a short stream of the session's sound server (TPulseOutput) so
// that a newer announcement cuts the one being heard at once. The module libedita_speech.so,
// loaded only when speech is asked for.
//
// Supports: a newer announcement cutting the one being said within the stream's buffer
// (TPulseOutput::kBufferMs); a key's echo that is never dropped: a burst of keys shortens the
// echoes before the last (each still begun, kEchoMs at least, the last four kept) and the last
// is said whole; warnings and hints queued behind what is being said, so a countdown says every
// number; a voice, a rate and a volume; a lone character said by its name (espeak-ng's
// character mode). Where no sound server answers but a sound card is there, espeak-ng plays to
// it itself, and an announcement then plays to its end.
// Does not: retry an audio output that failed. No audio output (a sound server named that does
// not answer, with no sound card, too) is one note on the diagnostics, and then silence.
//
// EDITA_SPEECH_RECORD=FILE synthesises every announcement in full into memory, one after the
// other, none dropped, instead of playing it, and appends "VOICE<TAB>TEXT<TAB>SAMPLES" to FILE
// for each once it is synthesised; an ending waits until all are written. For tests.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TPulseOutput.h"
#include "vcl/Accessibility.h"

namespace Edita::Speech {

class TSpeechModule : public Vcl::TAccessibilityModule {
 public:
  TSpeechModule();
  ~TSpeechModule() override;

  void Announce(std::string_view textUtf8, std::string_view voice, Vcl::TAnnouncementKind kind) override;
  void SetSpeechParameters(const Vcl::TSpeechParameters& parameters) override;

  void Finish(int timeoutMs) override;

  // Called by the synthesiser for each piece of sound; true aborts the utterance.
  bool Sound(const short* samples, int count);

 private:
  struct TUtterance {
    std::string Text;
    std::string Voice;
    Vcl::TAnnouncementKind Kind = Vcl::TAnnouncementKind::Key;
  };
  void Run();
  void Speak(const TUtterance& utterance);
  void ReportNotes();

  std::string FRecordPath;  // EDITA_SPEECH_RECORD, or "" to play
  bool FSilent = false;     // no audio output: nothing is said
  std::mutex FMutex;
  std::condition_variable FWake;
  std::condition_variable FIdle;
  std::deque<TUtterance> FQueue;
  bool FBusy = false;  // an utterance is being said
  Vcl::TAnnouncementKind FSaying = Vcl::TAnnouncementKind::Key;  // its kind, while FBusy
  bool FStop = false;
  std::atomic<bool> FCancel{false};
  std::atomic<long> FCutAt{-1};        // the sample count at which the utterance is cut, or -1
  std::atomic<long> FSamples{0};       // of the utterance being said
  Vcl::TSpeechParameters FParameters;  // under FMutex; applied before the next utterance
  bool FParametersChanged = false;
  int FRate = 22050;
  std::unique_ptr<TPulseOutput> FOutput;  // playing through the sound server
  std::vector<std::string> FNotes;  // from the thread, for the diagnostics on the GUI thread
  std::thread FWorker;
};

// True where a sound server or a sound card's playback device is there to play to.
bool AudioOutputPresent();

}  // namespace Edita::Speech
