#include "TSpeechModule.h"

#include <espeak-ng/speak_lib.h>
#include <glob.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "win/Application.h"

namespace Edita::Speech {

namespace {

// How much sound espeak-ng makes before it asks whether to go on: with the stream's buffer,
// the longest an interruption waits.
constexpr int kBufferMs = 20;

// How long a key's echo plays at least before the next key's cuts it: long enough to tell one
// letter from another.
constexpr int kEchoMs = 120;

// The silence after a cut, so that the next announcement is heard as a new word, not run into
// the cut one's last syllable.
constexpr int kAfterCutMs = 25;

// How many echoes a burst keeps waiting; older ones are dropped (each was begun or is cut).
constexpr std::size_t kEchoesKept = 4;

// How much lower the synthesiser's thread runs than the message loop's.
constexpr int kNice = 10;

TSpeechModule* gModule = nullptr;  // the one the synthesiser's callback reaches

int SynthCallback(short* samples, int count, espeak_EVENT*) {
  return gModule != nullptr && gModule->Sound(samples, count) ? 1 : 0;
}

bool Exists(const std::string& path) { return !path.empty() && access(path.c_str(), F_OK) == 0; }

// The one code point of text, or 0 when it has none or more than one.
wchar_t LoneCharacter(std::string_view text) {
  std::mbstate_t state{};
  wchar_t c = 0;
  const std::size_t n = std::mbrtowc(&c, text.data(), text.size(), &state);
  if (n == 0 || n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) return 0;
  return n == text.size() ? c : 0;
}

}  // namespace

namespace {

// A sound card's playback device, for espeak-ng to play to itself.
bool PlaybackDevicePresent() {
  glob_t found{};
  const bool card = glob("/dev/snd/pcmC*D*p", 0, nullptr, &found) == 0 && found.gl_pathc > 0;
  globfree(&found);
  return card;
}

}  // namespace

bool AudioOutputPresent() {
  const char* server = std::getenv("PULSE_SERVER");
  if (server != nullptr && *server != '\0') return true;
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run != nullptr && *run != '\0')
    if (Exists(std::string(run) + "/pulse/native") || Exists(std::string(run) + "/pipewire-0")) return true;
  return PlaybackDevicePresent();
}

TSpeechModule::TSpeechModule() {
  if (const char* record = std::getenv("EDITA_SPEECH_RECORD"); record != nullptr) FRecordPath = record;
  if (FRecordPath.empty() && !AudioOutputPresent()) {
    FSilent = true;
    Win::Diagnostic("speech: no audio output (no sound server, no playback device in /dev/snd): nothing is said");
    return;
  }
  gModule = this;
  FWorker = std::thread([this] { Run(); });
}

TSpeechModule::~TSpeechModule() {
  if (!FWorker.joinable()) return;
  {
    std::lock_guard lock(FMutex);
    FStop = true;
    FQueue.clear();
  }
  FCancel = true;
  FWake.notify_all();
  FWorker.join();
  gModule = nullptr;
}

void TSpeechModule::Announce(std::string_view textUtf8, std::string_view voice, Vcl::TAnnouncementKind kind) {
  if (FSilent || textUtf8.empty()) return;
  ReportNotes();
  using Kind = Vcl::TAnnouncementKind;
  const bool recording = !FRecordPath.empty();
  {
    std::lock_guard lock(FMutex);
    if (!recording) {
      if (kind == Kind::Key) {
        // Echoes wait their turn, shortened; anything else waiting is stale.
        std::erase_if(FQueue, [](const TUtterance& u) { return u.Kind != Kind::Key; });
        while (FQueue.size() >= kEchoesKept) FQueue.pop_front();
        if (FBusy && FSaying == Kind::Key)
          FCutAt = static_cast<long>(FRate) * kEchoMs / 1000;
        else if (FBusy)
          FCancel = true;
      } else if (kind == Kind::Hint ||
                 (kind == Kind::Warning && FBusy && FSaying == Kind::Warning)) {
        // Said after what is being said; a count never cuts its own warning.
      } else {
        FQueue.clear();
        if (FBusy) FCancel = true;
      }
      // A hint waiting is dropped by anything newer.
      std::erase_if(FQueue, [](const TUtterance& u) { return u.Kind == Kind::Hint; });
    }
    FQueue.push_back({std::string(textUtf8), std::string(voice), kind});
  }
  FWake.notify_one();
  // Recording, the last announcement waits for the record to be complete, so a program that
  // ends right after the dialog leaves it whole. Playing, nothing ever waits.
  if (recording && kind == Kind::Ended) {
    std::unique_lock lock(FMutex);
    FIdle.wait(lock, [this] { return FQueue.empty() && !FBusy; });
  }
}

void TSpeechModule::SetSpeechParameters(const Vcl::TSpeechParameters& parameters) {
  std::lock_guard lock(FMutex);
  FParameters = parameters;
  FParametersChanged = true;
}

void TSpeechModule::Finish(int timeoutMs) {
  if (!FWorker.joinable()) return;
  {
    std::unique_lock lock(FMutex);
    FIdle.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                   [this] { return FQueue.empty() && !FBusy; });
  }
  // What the worker found after the last announcement (an output that would not open, with a
  // dialog that ended first) is still said.
  ReportNotes();
}

void TSpeechModule::ReportNotes() {
  std::vector<std::string> notes;
  {
    std::lock_guard lock(FMutex);
    notes.swap(FNotes);
  }
  for (const std::string& note : notes) Win::Diagnostic(note);
}

bool TSpeechModule::Sound(const short* samples, int count) {
  if (FOutput && !FCancel) {
    // In pieces, so a cut is seen between them while the stream's buffer is full.
    const int piece = FRate * kBufferMs / 1000;
    for (int at = 0; at < count && !FCancel; at += piece) {
      const int n = std::min(piece, count - at);
      const long cut = FCutAt.load();
      if (cut >= 0 && FSamples >= cut) return true;
      if (!FOutput->Write(samples + at, n)) return true;
      FSamples += n;
    }
  } else {
    FSamples += count;
  }
  const long cut = FCutAt.load();
  return FCancel.load() || (cut >= 0 && FSamples >= cut);
}

void TSpeechModule::Run() {
  // Synthesis yields to the message loop where both want a processor: a key's frame comes first.
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kNice);
  const bool recording = !FRecordPath.empty();
  // Playing, the sound server's stream is ours, so an utterance can be taken back; without a
  // server, espeak-ng plays to the sound card itself.
  int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, kBufferMs, nullptr, 0);
  bool working = rate > 0;
  std::string note = "speech: espeak-ng could not start (its data or the audio output is missing): nothing is said";
  if (working && !recording) {
    std::string why;
    auto output = std::make_unique<TPulseOutput>();
    if (output->Open(rate, why)) {
      FOutput = std::move(output);
    } else if (PlaybackDevicePresent()) {
      espeak_Terminate();
      rate = espeak_Initialize(AUDIO_OUTPUT_SYNCH_PLAYBACK, kBufferMs, nullptr, 0);
      working = rate > 0;
    } else {
      // A server named (PULSE_SERVER, or its socket left behind) that is gone, and no card.
      espeak_Terminate();
      working = false;
      note = "speech: the sound server did not answer (" + why +
             ") and there is no playback device in /dev/snd: nothing is said";
    }
  }
  if (rate > 0) FRate = rate;
  if (working) {
    espeak_SetSynthCallback(&SynthCallback);
  } else {
    std::lock_guard lock(FMutex);
    FNotes.push_back(note);
  }
  std::string voice;
  for (;;) {
    TUtterance next;
    {
      std::unique_lock lock(FMutex);
      FBusy = false;
      FIdle.notify_all();
      FWake.wait(lock, [this] { return FStop || !FQueue.empty(); });
      if (FStop) break;
      next = std::move(FQueue.front());
      FQueue.pop_front();
      FBusy = true;
      FSaying = next.Kind;
      FCancel = false;
      FCutAt = -1;
      FSamples = 0;
      if (FParametersChanged && working) {
        FParametersChanged = false;
        if (FParameters.Rate > 0) espeak_SetParameter(espeakRATE, FParameters.Rate, 0);
        if (FParameters.Volume > 0) espeak_SetParameter(espeakVOLUME, FParameters.Volume, 0);
      }
    }
    if (!working) continue;
    if (next.Voice != voice) {
      if (espeak_SetVoiceByName(next.Voice.c_str()) != EE_OK) {
        std::lock_guard lock(FMutex);
        FNotes.push_back("speech: espeak-ng has no voice '" + next.Voice + "': the default voice speaks");
      }
      voice = next.Voice;
    }
    espeak_ERROR status = EE_OK;
    if (const wchar_t c = LoneCharacter(next.Text); c != 0)
      status = espeak_Char(c);
    else
      status = espeak_Synth(next.Text.c_str(), next.Text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                            nullptr);
    if (status == EE_INTERNAL_ERROR && !recording) {
      // The audio output would not open: say so once, and stay silent.
      working = false;
      std::lock_guard lock(FMutex);
      FNotes.push_back("speech: the audio output could not be opened: nothing is said");
    }
    if (FOutput) {
      // Cut: what the stream still holds is dropped. Said to its end: played out before the
      // next, unless one is already waiting.
      bool waiting = false;
      {
        std::lock_guard lock(FMutex);
        waiting = !FQueue.empty();
      }
      if (FCancel || FCutAt >= 0) {
        FOutput->Flush();
        const std::vector<short> silence(static_cast<std::size_t>(FRate * kAfterCutMs / 1000), 0);
        FOutput->Write(silence.data(), static_cast<int>(silence.size()));
      } else if (!waiting) {
        FOutput->Drain();
      }
    }
    if (recording) {
      if (std::FILE* f = std::fopen(FRecordPath.c_str(), "a")) {
        std::fprintf(f, "%s\t%s\t%ld\n", next.Voice.c_str(), next.Text.c_str(), FSamples.load());
        std::fclose(f);
      }
    }
  }
  FOutput.reset();
  if (working) espeak_Terminate();
}

}  // namespace Edita::Speech

extern "C" __attribute__((visibility("default"))) Vcl::TAccessibilityModule* EditaCreateSpeechModule() {
  return new Edita::Speech::TSpeechModule;
}
