#include "vcl/Accessibility.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <string>

#include "IdleWork.h"
#include "TAccessibilityStatusQuery.h"
#include "vcl/TForm.h"
#include "win/Application.h"
#include "win/LoadModule.h"
#include "win/Windows.h"

namespace Vcl {

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

bool On(const std::string& value) { return !value.empty() && value != "0"; }

// A session bus is named, and where it names a socket file that file is there (a program may
// name one that fails at once, to keep libraries from starting a bus).
bool SessionBusNamed() {
  const std::string address = Env("DBUS_SESSION_BUS_ADDRESS");
  if (address.empty()) return false;
  constexpr std::string_view kPath = "unix:path=";
  if (address.rfind(kPath, 0) != 0) return true;
  const std::string path = address.substr(kPath.size(), address.find_first_of(",;") - kPath.size());
  return access(path.c_str(), F_OK) == 0;
}

// The real time, whatever clock the backend keeps: the bus is outside the dialog.
std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// How long the bus has to answer before the screen readers count as off: long enough for a
// loaded desktop, short enough that a bus that never answers stops waking a backend that
// polls (sdl) early in the dialog.
constexpr std::int64_t kBusPatienceMs = 5000;

}  // namespace

TAccessibility& Accessibility() {
  static TAccessibility& hub = *new TAccessibility;
  return hub;
}

TAccessibility::TAccessibility() {
  const std::string a11y = Env("EDITA_A11Y");
  FScreenReadersForced = On(a11y);
  if (FScreenReadersForced)
    FScreenReaders = TScreenReaders::On;
  else if (a11y.empty() && SessionBusNamed())
    FScreenReaders = TScreenReaders::Asking;
}

TAccessibility::~TAccessibility() { delete FQuery; }

void TAccessibility::SetSpeechOption(const char* value) {
  FSpeechOptionSet = value != nullptr;
  FSpeechOption = value != nullptr ? value : "";
}

bool TAccessibility::SpeechRequested() const {
  if (FSpeechOn >= 0) return FSpeechOn == 1;
  return On(FSpeechOptionSet ? FSpeechOption : Env("EDITA_SPEECH"));
}

void TAccessibility::SetSpeechOn(bool on) { FSpeechOn = on ? 1 : 0; }

namespace {

// A whole number in [low, high] from the environment, or 0 (espeak-ng's own) when unset; a
// value outside is a note naming it.
int EnvNumber(const char* name, int low, int high) {
  const std::string value = Env(name);
  if (value.empty()) return 0;
  char* end = nullptr;
  const long n = std::strtol(value.c_str(), &end, 10);
  if (end != nullptr && *end == '\0' && n >= low && n <= high) return static_cast<int>(n);
  Win::Diagnostic(std::string(name) + " is not a whole number from " + std::to_string(low) + " to " +
                  std::to_string(high) + ": '" + value.substr(0, 40) + "'; espeak-ng's own is used");
  return 0;
}

}  // namespace

void TAccessibility::SetSpeechParameters(const TSpeechParameters& parameters) {
  FSpeechParameters = parameters;
  FSpeechParametersSet = true;
  if (FSpeech != nullptr) FSpeech->SetSpeechParameters(SpeechParameters());
}

bool TAccessibility::HighContrast() const {
  if (FHighContrastOption != 0) return FHighContrastOption > 0;
  const std::string value = Env("EDITA_HIGH_CONTRAST");
  if (value.empty() || value == "0") return false;
  if (value == "1") return true;
  static bool noted = false;
  if (!noted) {
    noted = true;
    Win::Diagnostic("EDITA_HIGH_CONTRAST is neither 1 nor 0: '" + value.substr(0, 40) + "'; the usual look is shown");
  }
  return false;
}

TSpeechParameters TAccessibility::SpeechParameters() const {
  TSpeechParameters p = FSpeechParameters;
  if (!FSpeechParametersSet || p.Rate == 0) p.Rate = EnvNumber("EDITA_SPEECH_RATE", 80, 450);
  if (!FSpeechParametersSet || p.Volume == 0) p.Volume = EnvNumber("EDITA_SPEECH_VOLUME", 1, 200);
  return p;
}

std::string TAccessibility::VoiceOverride() const {
  const std::string value = FSpeechOptionSet ? FSpeechOption : Env("EDITA_SPEECH");
  if (!On(value) || value == "1") return "";
  bool name = value.size() <= 40;
  for (const char c : value)
    name = name && (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '_');
  if (name) return value;
  static bool noted = false;
  if (!noted) {
    noted = true;
    std::string shown;
    for (const char c : value.substr(0, 60)) shown += c >= 0x20 && c < 0x7F ? c : '?';
    Win::Diagnostic("EDITA_SPEECH names no espeak-ng voice: '" + shown +
                    "' (up to 40 letters, digits, '-', '+' and '_'): the captions' language speaks");
  }
  return "";
}

bool TAccessibility::Requested() {
  return SpeechRequested() || FScreenReaders != TScreenReaders::Off || !FModules.empty();
}

TAccessibilityModule* TAccessibility::Load(const char* title, const char* file, const char* entry,
                                           bool quiet) {
  using TCreate = TAccessibilityModule* (*)();
  TCreate create = nullptr;
  try {
    create = reinterpret_cast<TCreate>(Win::LoadModule(file, entry));
  } catch (const Win::EModuleMissing& missing) {
    if (!quiet)
      Win::Diagnostic(std::string("cannot load the ") + title + " module: " + missing.what());
    return nullptr;
  } catch (const std::exception& error) {
    Win::Diagnostic(std::string("cannot load the ") + title + " module: " + error.what());
    return nullptr;
  }
  TAccessibilityModule* module = create();  // null: the module can do nothing here
  if (module != nullptr) FModules.push_back(module);
  return module;
}

void TAccessibility::LoadAtSpi(bool quiet) {
  if (FAtSpiTried) return;
  FAtSpiTried = true;
  TAccessibilityModule* module =
      Load("AT-SPI", "libedita_atspi.so", "EditaCreateAtSpiModule", quiet);
  if (module == nullptr) return;
  // The forms already on the screen, for a module loaded once the bus has answered.
  for (const TWeakRef<TForm>& shown : FShown)
    if (TForm* form = shown.Get(); form != nullptr && form->Showing()) module->FormShown(*form);
}

const std::vector<TAccessibilityModule*>& TAccessibility::Modules() {
  if (!FSpeechTried && SpeechRequested()) {
    FSpeechTried = true;
    FSpeech = Load("speech", "libedita_speech.so", "EditaCreateSpeechModule", false);
    if (FSpeech != nullptr) FSpeech->SetSpeechParameters(SpeechParameters());
  }
  if (FScreenReadersForced) LoadAtSpi(false);
  return FModules;
}

// Asked once the first frame is out (idle work), on a socket of our own that the modal loop
// waits on: the bus costs the dialog's opening nothing, and a bus that never answers only
// leaves the screen readers off.
void TAccessibility::AskTheBus() {
  FQuery = new TAccessibilityStatusQuery;
  if (FQuery->Start(Env("DBUS_SESSION_BUS_ADDRESS")) != TAccessibilityStatusQuery::TAnswer::Asking)
    return Answered(false);
  FQueryDeadlineMs = NowMs() + kBusPatienceMs;
  auto at = std::make_shared<std::size_t>(0);
  Win::SetWaitSource({[this, at](std::vector<pollfd>& descriptors, int& timeoutMs) {
                        *at = descriptors.size();
                        descriptors.push_back({FQuery->Descriptor(), FQuery->Events(), 0});
                        // Woken in time to give up on a bus that says nothing.
                        const auto left =
                            static_cast<int>(std::max<std::int64_t>(FQueryDeadlineMs - NowMs(), 0));
                        if (timeoutMs < 0 || left < timeoutMs) timeoutMs = left;
                      },
                      [this, at](std::span<const pollfd> descriptors) {
                        if (FQuery == nullptr) return;
                        const auto answer = *at < descriptors.size()
                                                ? FQuery->Advance(descriptors[*at].revents)
                                                : FQuery->Advance(0);
                        if (answer != TAccessibilityStatusQuery::TAnswer::Asking)
                          Answered(answer == TAccessibilityStatusQuery::TAnswer::Enabled);
                        else if (NowMs() >= FQueryDeadlineMs)
                          Answered(false);
                      }});
}

void TAccessibility::Answered(bool enabled) {
  Win::SetWaitSource({});
  delete FQuery;
  FQuery = nullptr;
  FScreenReaders = enabled ? TScreenReaders::On : TScreenReaders::Off;
  // Where the session has a bus but not the bridge, nothing is said about it.
  if (enabled) LoadAtSpi(true);
}

void TAccessibility::FormShown(TForm& form) {
  std::erase_if(FShown, [&](const TWeakRef<TForm>& shown) {
    return shown.Get() == nullptr || shown.Get() == &form;
  });
  FShown.emplace_back(&form);
  if (FScreenReaders == TScreenReaders::Asking && !FBusAsked) {
    FBusAsked = true;
    DeferUntilIdle([this] {
      AskTheBus();
      return false;
    });
  }
  for (TAccessibilityModule* m : Modules()) m->FormShown(form);
}

void TAccessibility::FormHidden(TForm& form) {
  std::erase_if(FShown, [&](const TWeakRef<TForm>& shown) {
    return shown.Get() == nullptr || shown.Get() == &form;
  });
  for (TAccessibilityModule* m : FModules) m->FormHidden(form);
}

void TAccessibility::TextChanged(TControl& control, const String& before) {
  for (TAccessibilityModule* m : FModules) m->TextChanged(control, before);
}

void TAccessibility::Pressed(TControl& control, bool down) {
  for (TAccessibilityModule* m : FModules) m->Pressed(control, down);
}

void TAccessibility::CheckedChanged(TControl& control) {
  for (TAccessibilityModule* m : FModules) m->CheckedChanged(control);
}

bool TAccessibility::KeyInput(TForm& form, const TKeyInput& key) {
  for (TAccessibilityModule* m : FModules)
    if (m->KeyInput(form, key)) return true;
  return false;
}

void TAccessibility::Announce(std::string_view textUtf8, std::string_view voice, TAnnouncementKind kind) {
  Modules();
  // A warning is for screen readers too: they hear nothing else of a count in the title line.
  if (kind == TAnnouncementKind::Warning)
    for (TAccessibilityModule* m : FModules)
      if (m != FSpeech) m->Announce(textUtf8, voice, kind);
  if (FSpeech == nullptr || !SpeechRequested()) return;
  const std::string override = VoiceOverride();
  FSpeech->Announce(textUtf8, override.empty() ? voice : std::string_view(override), kind);
}

void TAccessibility::AddModule(TAccessibilityModule& module) { FModules.push_back(&module); }

void TAccessibility::RemoveModule(TAccessibilityModule& module) { std::erase(FModules, &module); }

void TAccessibility::Finish(int timeoutMs) {
  for (TAccessibilityModule* m : FModules) m->Finish(timeoutMs);
}

}  // namespace Vcl
