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

// How much sound espeak-ng makes before it asks whether to go on: the longest an interruption
// waits.
constexpr int kBufferMs = 60;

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

bool AudioOutputPresent() {
  const char* server = std::getenv("PULSE_SERVER");
  if (server != nullptr && *server != '\0') return true;
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run != nullptr && *run != '\0')
    if (Exists(std::string(run) + "/pulse/native") || Exists(std::string(run) + "/pipewire-0")) return true;
  glob_t found{};
  const bool card = glob("/dev/snd/pcmC*D*p", 0, nullptr, &found) == 0 && found.gl_pathc > 0;
  globfree(&found);
  return card;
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
  const bool recording = !FRecordPath.empty();
  {
    std::lock_guard lock(FMutex);
    if (!recording) {
      FQueue.clear();
      if (FBusy) FCancel = true;
    }
    FQueue.push_back({std::string(textUtf8), std::string(voice)});
  }
  FWake.notify_one();
  // Recording, the last announcement waits for the record to be complete, so a program that
  // ends right after the dialog leaves it whole. Playing, nothing ever waits.
  if (recording && kind == Vcl::TAnnouncementKind::Ended) {
    std::unique_lock lock(FMutex);
    FIdle.wait(lock, [this] { return FQueue.empty() && !FBusy; });
  }
}

void TSpeechModule::Finish(int timeoutMs) {
  if (!FWorker.joinable()) return;
  std::unique_lock lock(FMutex);
  FIdle.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)), [this] { return FQueue.empty() && !FBusy; });
}

void TSpeechModule::ReportNotes() {
  std::vector<std::string> notes;
  {
    std::lock_guard lock(FMutex);
    notes.swap(FNotes);
  }
  for (const std::string& note : notes) Win::Diagnostic(note);
}

bool TSpeechModule::Sound(const short*, int count) {
  FSamples += count;
  return FCancel.load();
}

void TSpeechModule::Run() {
  // Synthesis yields to the message loop where both want a processor: a key's frame comes first.
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kNice);
  const bool recording = !FRecordPath.empty();
  const int rate = espeak_Initialize(recording ? AUDIO_OUTPUT_SYNCHRONOUS : AUDIO_OUTPUT_SYNCH_PLAYBACK, kBufferMs,
                                     nullptr, 0);
  bool working = rate > 0;
  if (working) {
    espeak_SetSynthCallback(&SynthCallback);
  } else {
    std::lock_guard lock(FMutex);
    FNotes.push_back("speech: espeak-ng could not start (its data or the audio output is missing): nothing is said");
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
      FCancel = false;
    }
    if (!working) continue;
    if (next.Voice != voice) {
      if (espeak_SetVoiceByName(next.Voice.c_str()) != EE_OK) {
        std::lock_guard lock(FMutex);
        FNotes.push_back("speech: espeak-ng has no voice '" + next.Voice + "': the default voice speaks");
      }
      voice = next.Voice;
    }
    FSamples = 0;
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
    if (recording) {
      if (std::FILE* f = std::fopen(FRecordPath.c_str(), "a")) {
        std::fprintf(f, "%s\t%s\t%ld\n", next.Voice.c_str(), next.Text.c_str(), FSamples);
        std::fclose(f);
      }
    }
  }
  if (working) espeak_Terminate();
}

}  // namespace Edita::Speech

extern "C" __attribute__((visibility("default"))) Vcl::TAccessibilityModule* EditaCreateSpeechModule() {
  return new Edita::Speech::TSpeechModule;
}
