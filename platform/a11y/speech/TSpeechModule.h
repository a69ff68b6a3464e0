// Speech output: the dialog's announcements said by espeak-ng through the default audio output,
// on a thread of its own beside the message loop. The module libedita_speech.so, loaded only
// when speech is asked for.
//
// Supports: a newer announcement interrupting the one being said (and dropping any not yet
// begun); a voice a call (the dialog's language or the speech option's voice name); a lone
// character said by its name (espeak-ng's character mode).
// Does not: queue announcements for later, nor retry an audio output that failed. No audio
// output is one note on the diagnostics, and then silence.
//
// EDITA_SPEECH_RECORD=FILE synthesises every announcement in full into memory, one after the
// other, none dropped, instead of playing it, and appends "VOICE<TAB>TEXT<TAB>SAMPLES" to FILE
// for each once it is synthesised; an ending waits until all are written. For tests.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vcl/Accessibility.h"

namespace Edita::Speech {

class TSpeechModule : public Vcl::TAccessibilityModule {
 public:
  TSpeechModule();
  ~TSpeechModule() override;

  void Announce(std::string_view textUtf8, std::string_view voice, Vcl::TAnnouncementKind kind) override;

  void Finish(int timeoutMs) override;

  // Called by the synthesiser for each piece of sound; true aborts the utterance.
  bool Sound(const short* samples, int count);

 private:
  struct TUtterance {
    std::string Text;
    std::string Voice;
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
  bool FStop = false;
  std::atomic<bool> FCancel{false};
  long FSamples = 0;  // of the utterance being recorded
  std::vector<std::string> FNotes;  // from the thread, for the diagnostics on the GUI thread
  std::thread FWorker;
};

// True where a sound server or a sound card's playback device is there to play to.
bool AudioOutputPresent();

}  // namespace Edita::Speech
