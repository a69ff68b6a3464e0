// The C interface of edita.h and the edita program's entry point (EditaProgram.h): the package
// loaded by name and kept, the backend chosen per call, and every failure, exceptions included,
// answered with a status and a message.
#include "edita/edita.h"

#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "EditaProgram.h"
#include "EditorEntries.h"
#include "OptionsInit.h"
#include "TScriptFeeder.h"
#include "edita/Version.h"
#include "vcl/Accessibility.h"
#include "vcl/Exceptions.h"
#include "vcl/Packages.h"
#include "vcl/String.h"
#include "win/Application.h"
#include "win/Backend.h"
#include "win/THeadlessBackend.h"
#include "win/Windows.h"

namespace EditaApi {
namespace {

constexpr const char* kPackage = "PKG_LUM00731";

// The dialog's endings as this interface answers them: a status, and on EDITA_OK the ending.
struct TEndingAnswer {
  EditorEntries::TEnding Dialog;
  edita_status Status;
  edita_ending Ending;
};
constexpr TEndingAnswer kEndingAnswers[] = {
    {EditorEntries::TEnding::Entered, EDITA_OK, EDITA_ENTERED},
    {EditorEntries::TEnding::Left, EDITA_OK, EDITA_LEFT},
    {EditorEntries::TEnding::Closed, EDITA_OK, EDITA_CLOSED},
    {EditorEntries::TEnding::TimedOut, EDITA_OK, EDITA_TIMED_OUT},
    // Another dialog was open (a call from inside the modal loop the runtime let through).
    {EditorEntries::TEnding::NotShown, EDITA_ERROR_BUSY, EDITA_CLOSED},
};
static_assert(std::size(kEndingAnswers) == EditorEntries::kEndingCount, "every ending of the dialog is answered");

const TEndingAnswer* FindEndingAnswer(EditorEntries::TEnding ending) {
  for (const TEndingAnswer& answer : kEndingAnswers)
    if (answer.Dialog == ending) return &answer;
  return nullptr;
}

// A call's failure, thrown inside and answered at the interface.
struct TFailure {
  edita_status Status;
  std::string Message;
};

// The process's state, the GUI thread's alone; plain values, so nothing of it runs at exit.
Vcl::HMODULE package = nullptr;
const EditorEntries::TEntries* entries = nullptr;
// The backend a call created and made the process's, compared by address only: a host may have
// replaced it since.
const Win::TBackend* ownBackend = nullptr;
// Set while a call runs, so a second one (a signal handler, another thread) is refused.
std::atomic<bool> inCall{false};

thread_local std::string lastError;
// A fixed message that stands for lastError when set: what a busy call says, which it says
// without allocating. Trivially destructible, so its first use registers no destructor.
thread_local const char* lastFixedError = nullptr;
constexpr const char* kBusyMessage = "a dialog is open in this process";

edita_status Answer(edita_status status, const char* message) noexcept {
  lastFixedError = nullptr;
  try {
    lastError = message;
  } catch (...) {
    lastError.clear();  // no memory for the message: an empty one rather than none
  }
  return status;
}

// Runs body and answers with its status: EDITA_OK, or the failure it threw.
template <typename F>
edita_status Run(F&& body) noexcept {
  try {
    body();
    return Answer(EDITA_OK, "");
  } catch (const TFailure& f) {
    return Answer(f.Status, f.Message.c_str());
  } catch (const std::bad_alloc&) {
    return Answer(EDITA_ERROR_NO_MEMORY, "out of memory");
  } catch (const Win::EDisplayBusy& e) {
    return Answer(EDITA_ERROR_BUSY, e.what());
  } catch (const std::exception& e) {
    try {
      return Answer(EDITA_ERROR_DIALOG, (std::string("the dialog failed: ") + e.what()).c_str());
    } catch (...) {
      return Answer(EDITA_ERROR_NO_MEMORY, "out of memory");
    }
  } catch (...) {
    return Answer(EDITA_ERROR_DIALOG, "the dialog failed: an exception of a kind this library does not know");
  }
}

// One call at a time. The check comes before anything that could allocate or throw, for the
// call may come from a signal handler that interrupted the open dialog: an atomic exchange,
// then a fixed message. An instance that did not enter frees nothing.
class TCallGuard {
 public:
  TCallGuard() noexcept : FEntered(!inCall.exchange(true)) {
    // Touched here, on the thread that runs the dialog, so that a signal handler on it finds the
    // thread's block of this library's thread-local storage already there.
    if (FEntered) lastFixedError = nullptr;
  }
  ~TCallGuard() {
    if (FEntered) inCall = false;
  }
  TCallGuard(const TCallGuard&) = delete;
  TCallGuard& operator=(const TCallGuard&) = delete;

  bool Entered() const noexcept { return FEntered; }

 private:
  bool FEntered;
};

// The answer to a call refused by TCallGuard: no memory, no exception.
edita_status Busy() noexcept {
  lastFixedError = kBusyMessage;
  return EDITA_ERROR_BUSY;
}

struct TOptions {
  std::string Backend;
  std::optional<std::string> Script;
  std::optional<std::string> ScriptText;
  std::string TitleName = "the title";
  std::string TextName = "the text";
  std::int32_t TimeoutMs = 0;
  std::optional<std::string> Speech;  // none: EDITA_SPEECH decides
  int SpeechRate = 0;                 // 0: EDITA_SPEECH_RATE decides
  int SpeechVolume = 0;               // 0: EDITA_SPEECH_VOLUME decides
  int HighContrast = 0;               // 1 on, -1 off, 0: EDITA_HIGH_CONTRAST decides
  unsigned Flags = 0;                 // EDITA_CHECK_ONLY, EDITA_SCRIPT_STRICT
  bool PlatformBackend = false;       // the edita program's choice of backend
  std::string Parent;                 // the host's window; empty: none
  int CloseFd = -1;                   // watched for the window system's close; -1 none
  bool Has(unsigned flag) const { return (Flags & flag) != 0; }
};

// "", "0", "1" or a voice name as espeak-ng spells them ("pt-br", "en-us", "en+f3").
bool ValidSpeech(const std::string& value) {
  if (value.size() > 40) return false;
  for (const char c : value)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '+' && c != '_') return false;
  return true;
}

// A value as a message shows it: between quotes, its control and non-ASCII bytes in hex.
std::string Quoted(const std::string& value) {
  std::string shown = "'";
  for (const char c : value.substr(0, 60)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      shown += hex;
    }
  }
  return shown + (value.size() > 60 ? "...'" : "'");
}

TOptions ReadOptions(const edita_options* options, const EditaProgram::TProgramCall& call) {
  TOptions read;
  if (call.TitleName != nullptr) read.TitleName = call.TitleName;
  if (call.TextName != nullptr) read.TextName = call.TextName;
  read.PlatformBackend = call.PlatformBackend;
  if (call.ScriptText != nullptr) {
    read.ScriptText = call.ScriptText;
    read.Script = "the script";
  }
  if (options == nullptr) return read;
  // A field exists for this caller when the size it was compiled with reaches past it.
  const auto has = [options](std::size_t offset, std::size_t size) { return options->size >= offset + size; };
#define EDITA_HAS(field) has(offsetof(edita_options, field), sizeof(options->field))
  if (!EDITA_HAS(backend))
    throw TFailure{EDITA_ERROR_ARGUMENT, "the options' size is " + std::to_string(options->size) +
                                             ": set it with edita_options_init"};
  if (options->backend != nullptr) read.Backend = options->backend;
  // A script the program read names the file it came from.
  if (EDITA_HAS(script) && options->script != nullptr) read.Script = options->script;
  if (EDITA_HAS(timeout_ms)) {
    if (options->timeout_ms < 0)
      throw TFailure{EDITA_ERROR_ARGUMENT,
                     "the option timeout_ms is " + std::to_string(options->timeout_ms) + ": 0 (none) or more"};
    read.TimeoutMs = options->timeout_ms;
  }
  if (EDITA_HAS(speech) && options->speech != nullptr) {
    read.Speech = options->speech;
    if (!ValidSpeech(*read.Speech))
      throw TFailure{EDITA_ERROR_ARGUMENT, "the option speech is " + Quoted(*read.Speech) +
                                               ": \"0\" (off), \"1\" (on) or an espeak-ng voice name (up to 40 "
                                               "letters, digits, '-', '+' and '_')"};
  }
  // A number in [low, high], or 0 for the environment's choice.
  const auto ranged = [](const char* name, int value, int low, int high) {
    if (value != 0 && (value < low || value > high))
      throw TFailure{EDITA_ERROR_ARGUMENT, std::string("the option ") + name + " is " + std::to_string(value) +
                                               ": 0 (the environment's) or " + std::to_string(low) + " to " +
                                               std::to_string(high)};
    return value;
  };
  // The fields added after flags come together, past the first layout's end: the first layout's
  // padding after flags (where speech_rate lies) is no field a caller of it set.
  const bool added = EDITA_HAS(high_contrast);
  if (added) read.SpeechRate = ranged("speech_rate", options->speech_rate, 80, 450);
  if (added) read.SpeechVolume = ranged("speech_volume", options->speech_volume, 1, 200);
  if (added) {
    if (options->high_contrast < -1 || options->high_contrast > 1)
      throw TFailure{EDITA_ERROR_ARGUMENT, "the option high_contrast is " + std::to_string(options->high_contrast) +
                                               ": 1 (on), -1 (off) or 0 (EDITA_HIGH_CONTRAST decides)"};
    read.HighContrast = options->high_contrast;
  }
  // The reserved bits, once the edita program's, are not read.
  if (EDITA_HAS(flags))
    read.Flags = options->flags & (EDITA_CHECK_ONLY | EDITA_SCRIPT_STRICT | EDITA_CLOSE_ON_FD);
  if (EDITA_HAS(flags) && (options->flags & EDITA_CLOSE_ON_FD) != 0) {
    if (!EDITA_HAS(close_fd) || options->close_fd < 0)
      throw TFailure{EDITA_ERROR_ARGUMENT,
                     "the flag EDITA_CLOSE_ON_FD names no descriptor (close_fd is " +
                         (EDITA_HAS(close_fd) ? std::to_string(options->close_fd)
                                              : std::string("past the options' size")) +
                         ")"};
    read.CloseFd = options->close_fd;
  }
  if (EDITA_HAS(parent) && options->parent != nullptr) {
    read.Parent = options->parent;
    for (const char c : read.Parent)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
        throw TFailure{EDITA_ERROR_ARGUMENT, "the option parent is " + Quoted(read.Parent) +
                                                 ": an X window id or an exported Wayland handle"};
  }
#undef EDITA_HAS
  return read;
}

Vcl::String FromUtf8(const char* utf8, const std::string& what) {
  try {
    return Vcl::FromUtf8Strict(utf8 != nullptr ? utf8 : "", what);
  } catch (const Vcl::EConvertError& e) {
    throw TFailure{EDITA_ERROR_ENCODING, e.what()};
  }
}

// The runtime's own package search, taken afresh, for the time of one load; the process's search
// path, which a host may have set for packages of its own, is put back after it.
class TPackagePathScope {
 public:
  TPackagePathScope() : FSaved(Vcl::PackagePath()) { Vcl::SetPackagePath(Vcl::DefaultPackagePath()); }
  ~TPackagePathScope() { Vcl::SetPackagePath(std::move(FSaved)); }
  TPackagePathScope(const TPackagePathScope&) = delete;
  TPackagePathScope& operator=(const TPackagePathScope&) = delete;

 private:
  std::vector<std::string> FSaved;
};

// Loads the package once, through the runtime's own search taken afresh, so that a change of
// EDITA_PACKAGE_PATH counts after edita_shutdown.
void LoadDialog() {
  if (package != nullptr) return;
  Vcl::HMODULE loaded = nullptr;
  try {
    const TPackagePathScope path;
    loaded = Vcl::LoadPackage(kPackage);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    throw TFailure{EDITA_ERROR_PACKAGE, e.what()};
  }
  // The package's table of entry points, of the version this library knows and long enough for
  // every entry it calls.
  const auto get = reinterpret_cast<EditorEntries::TGetEntries>(Vcl::GetProcAddress(loaded, EditorEntries::kExport));
  const EditorEntries::TEntries* found = get != nullptr ? get() : nullptr;
  std::string wrong;
  if (get == nullptr)
    wrong = std::string("does not export ") + EditorEntries::kExport;
  else if (found == nullptr || found->Version != EditorEntries::kVersion ||
           found->Size < offsetof(EditorEntries::TEntries, EditText) + sizeof found->EditText || found->EditText == nullptr)
    wrong = "offers entry points of version " + (found != nullptr ? std::to_string(found->Version) : std::string("none")) +
            ", not " + std::to_string(EditorEntries::kVersion);
  if (!wrong.empty()) {
    const std::string file = Vcl::PackageFileName(loaded);
    Vcl::UnloadPackage(loaded);
    throw TFailure{EDITA_ERROR_PACKAGE, "the package " + file + " " + wrong};
  }
  package = loaded;
  entries = found;
}

void MakeCurrent(std::unique_ptr<Win::TBackend> backend) {
  ownBackend = backend.get();
  Win::SetBackend(std::move(backend));
}

// Creates the backend from its row of the table: the cause of a failure reaches the host
// without the advice to the edita program that Win::CreateBackend adds to it.
std::unique_ptr<Win::TBackend> CreateBackend(const Win::TBackendInfo& info) {
  try {
    return info.Create();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    throw TFailure{EDITA_ERROR_NO_DISPLAY, "the backend '" + std::string(info.Name) + "' cannot start: " + e.what()};
  }
}

// Creates the backend as the platform does for its own programs, with the platform's words and
// advice when it cannot start.
std::unique_ptr<Win::TBackend> CreatePlatformBackend(const Win::TBackendInfo& info) {
  try {
    return Win::CreateBackend(info.Name);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const Win::EBackendUnavailable& e) {
    throw TFailure{EDITA_ERROR_NO_DISPLAY, e.what()};
  } catch (const std::exception& e) {
    throw TFailure{info.ShowsWindows ? EDITA_ERROR_BACKEND : EDITA_ERROR_NO_DISPLAY, e.what()};
  }
}

// Creates the default backend as the platform does (a WAYLAND_DISPLAY naming no compositor
// falls back to DISPLAY's X server); the host's words unless it asked for the platform's.
std::unique_ptr<Win::TBackend> CreateDefaultBackend(bool platform) {
  try {
    return Win::CreateDefaultBackend();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const Win::EBackendUnavailable& e) {
    throw TFailure{EDITA_ERROR_NO_DISPLAY, platform ? std::string(e.what())
                                                    : "the backend '" + std::string(Win::DefaultBackendName()) +
                                                          "' cannot start: " + e.what()};
  } catch (const std::exception& e) {
    throw TFailure{platform ? EDITA_ERROR_BACKEND : EDITA_ERROR_NO_DISPLAY, e.what()};
  }
}

// The backend the options name, else EDITA_BACKEND's ("" for neither), checked against the
// table before anything else happens.
std::string NamedBackend(const TOptions& options) {
  const bool fromOption = !options.Backend.empty();
  const std::string name = fromOption ? options.Backend : std::string(Win::BackendNameFromEnvironment());
  if (name.empty() || Win::FindBackend(name) != nullptr) return name;
  if (options.PlatformBackend)
    throw TFailure{EDITA_ERROR_ARGUMENT, "unknown backend '" + name + "': choose " + Win::BackendNameList()};
  throw TFailure{EDITA_ERROR_ARGUMENT, std::string(fromOption ? "the option backend" : "EDITA_BACKEND") +
                                           " names no backend: '" + name + "'; choose " + Win::BackendNameList("'")};
}

// Makes the backend named (else the one in use, else the default) the process's, keeping the
// current one when it is that backend already.
void UseBackend(std::string name, bool platform) {
  if (name.empty()) {
    if (Win::HasBackend()) return;
    // Nobody could type into a dialog nobody sees: no display is an error, never a silent
    // headless run.
    if (!Win::DisplayReachable())
      throw TFailure{EDITA_ERROR_NO_DISPLAY,
                     platform ? "no display is reachable: neither DISPLAY nor WAYLAND_DISPLAY names one and there is "
                                "no DRM device; use --backend headless to run without one"
                              : "no display is reachable: neither DISPLAY nor WAYLAND_DISPLAY names one and there is "
                                "no DRM device (the backend \"headless\" runs without one)"};
    MakeCurrent(CreateDefaultBackend(platform));
    return;
  }
  const Win::TBackendInfo* info = Win::FindBackend(name);
  if (Win::HasBackend() && Win::CurrentBackend().Name() == name) return;
  MakeCurrent(platform ? CreatePlatformBackend(*info) : CreateBackend(*info));
}

// The host's window the call's windows are modal to, the window system's for the call alone.
class TParentScope {
 public:
  explicit TParentScope(const std::string& parent) { Win::SetParentWindow(parent); }
  ~TParentScope() { Win::SetParentWindow({}); }
  TParentScope(const TParentScope&) = delete;
  TParentScope& operator=(const TParentScope&) = delete;
};

// The descriptor the caller watches for a close, the window system's for the call alone; none
// given leaves the one set (a dialog begun sets its own).
class TCloseScope {
 public:
  explicit TCloseScope(int fd) : FSet(fd >= 0) {
    if (FSet) Win::SetCloseDescriptor(fd);
  }
  ~TCloseScope() {
    if (FSet) Win::SetCloseDescriptor(-1);
  }
  TCloseScope(const TCloseScope&) = delete;
  TCloseScope& operator=(const TCloseScope&) = delete;

 private:
  bool FSet;
};

// The script's actions, from its text when the caller read it, else from the file; a bad line is
// reported before anything is shown.
std::vector<Edita::TAction> ReadScript(const std::string& path, const std::optional<std::string>& given) {
  std::string text;
  if (given) {
    text = *given;
  } else {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw TFailure{EDITA_ERROR_SCRIPT, "cannot read the script '" + path + "'"};
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  try {
    return Edita::ParseScript(text);
  } catch (const Edita::EScriptError& e) {
    throw TFailure{EDITA_ERROR_SCRIPT, path + ":" + std::to_string(e.Line) + ": " + e.what()};
  }
}

// A headless backend of its own for one scripted call, the process's while the call runs.
class TScriptedBackend {
 public:
  TScriptedBackend(std::vector<Edita::TAction> actions, const std::string& name, const std::string& backend,
                   bool strict) {
    // Strict, a backend named by the option or EDITA_BACKEND must be the headless one; none
    // named is the headless one.
    const std::string chosen = backend.empty() ? std::string("headless") : backend;
    if (strict && chosen != "headless")
      throw TFailure{EDITA_ERROR_SCRIPT_BACKEND, "a script drives the backend 'headless', not '" + chosen + "'"};
    FFeeder.emplace(std::move(actions), name);
    std::unique_ptr<Win::TBackend> created = CreateBackend(*Win::FindBackend("headless"));
    auto* headless = dynamic_cast<Win::THeadlessBackend*>(created.get());
    if (headless == nullptr) throw TFailure{EDITA_ERROR_DIALOG, "the backend 'headless' takes no script"};
    headless->SetFeeder([this](Win::THeadlessBackend& b) { FFeeder->Feed(b); });
    FPreviousOwn = ownBackend;
    ownBackend = nullptr;  // never released by edita_shutdown: it goes with the call
    FPrevious = Win::ExchangeBackend(std::move(created));
    FInstalled = true;
  }
  // The process gets back the backend it had, the host's or one an earlier call made.
  ~TScriptedBackend() {
    if (!FInstalled) return;
    Win::ExchangeBackend(std::move(FPrevious));
    ownBackend = FPreviousOwn;
  }
  TScriptedBackend(const TScriptedBackend&) = delete;
  TScriptedBackend& operator=(const TScriptedBackend&) = delete;

  const std::string& Failure() const { return FFeeder->Failure(); }
  bool RanOut() const { return FFeeder->RanOut(); }

 private:
  std::optional<TScriptFeeder> FFeeder;
  std::unique_ptr<Win::TBackend> FPrevious;
  const Win::TBackend* FPreviousOwn = nullptr;
  bool FInstalled = false;
};

// The package's information, one item a line, as `edita --version` prints it.
std::string PackageDescription(Vcl::HMODULE loaded) {
  const Vcl::TPackageInfo& info = Vcl::GetPackageInfo(loaded);
  std::ostringstream out;
  out << info.Name << " (" << Vcl::PackageFileName(loaded) << ")\n";
  if (info.Version) {
    char lang[64];
    std::snprintf(lang, sizeof lang, "language 0x%04X, code page %u", info.Version->Language,
                  static_cast<unsigned>(info.Version->CodePage));
    out << "  " << lang << "\n";
    for (const Vcl::TVersionString& s : info.Version->Strings)
      out << "  " << s.Key << ": " << Vcl::ToUtf8(Vcl::String(s.Value)) << "\n";
  }
  out << "  requires:";
  for (const char* r : info.Requires) out << " " << r;
  out << "\n  contains:";
  for (const Vcl::TModuleInfo& m : info.Contains) out << " " << m.Name;
  out << "\n";
  return out.str();
}

char* CopyOut(const std::string& text) {
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy == nullptr) throw std::bad_alloc();
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace
}  // namespace EditaApi

using namespace EditaApi;

namespace EditaApi {
namespace {

// The dialog of a call whose options were read, once it holds the process's one call.
void ShowDialog(const char* title, const char* text, const TOptions& chosen, char** result,
                edita_ending* ending) {
  // A script implies the headless backend unless the call is strict about it.
  const bool strict = chosen.Has(EDITA_SCRIPT_STRICT);
  const std::string backend = chosen.Script && !strict ? chosen.Backend : NamedBackend(chosen);
  if (chosen.Script && !strict && !backend.empty() && backend != "headless")
    throw TFailure{EDITA_ERROR_ARGUMENT, "a script drives the backend 'headless', not '" + backend + "'"};
  const Vcl::String titulo = FromUtf8(title, chosen.TitleName);
  const Vcl::String texto = FromUtf8(text, chosen.TextName);
  std::vector<Edita::TAction> actions;
  if (chosen.Script) actions = ReadScript(*chosen.Script, chosen.ScriptText);
  LoadDialog();
  if (chosen.Has(EDITA_CHECK_ONLY)) return;
  std::optional<TScriptedBackend> scripted;
  if (chosen.Script)
    scripted.emplace(std::move(actions), *chosen.Script, backend, strict);
  else
    UseBackend(backend, chosen.PlatformBackend);

  // The host's window, for this call only; an X id checked before anything is shown.
  const std::string_view shownOn = Win::CurrentBackend().Name();
  if (!chosen.Parent.empty() && (shownOn == "x11" || shownOn == "sdl") &&
      !Win::XWindowIdOf(chosen.Parent))
    throw TFailure{EDITA_ERROR_ARGUMENT, "the option parent is " + Quoted(chosen.Parent) +
                                             ": not an X window id (0x2a00004 or decimal)"};
  const TParentScope parent(chosen.Parent);
  const TCloseScope closing(chosen.CloseFd);
  Vcl::Accessibility().SetSpeechOption(chosen.Speech ? chosen.Speech->c_str() : nullptr);
  Vcl::Accessibility().SetSpeechParameters({chosen.SpeechRate, chosen.SpeechVolume});
  Vcl::Accessibility().SetHighContrastOption(chosen.HighContrast);
  auto ended = static_cast<EditorEntries::TEnding>(-1);
  const Vcl::String returned = entries->EditText(titulo, texto, chosen.TimeoutMs, &ended);
  if (scripted && !scripted->Failure().empty())
    throw TFailure{strict ? EDITA_ERROR_SCRIPT_ACTION : EDITA_ERROR_SCRIPT, scripted->Failure()};
  if (scripted && strict && scripted->RanOut())
    throw TFailure{EDITA_SCRIPT_LEFT_OPEN, "the script ended with the dialog open; it was closed"};
  const TEndingAnswer* answer = FindEndingAnswer(ended);
  if (answer == nullptr)
    throw TFailure{EDITA_ERROR_DIALOG, "the dialog ended in a way this library does not know (" +
                                           std::to_string(static_cast<std::int32_t>(ended)) + ")"};
  if (answer->Status == EDITA_ERROR_BUSY) throw TFailure{EDITA_ERROR_BUSY, kBusyMessage};
  if (result != nullptr) *result = CopyOut(Vcl::ToUtf8(returned));
  if (ending != nullptr) *ending = answer->Ending;
}

// The call of edita_edit_text once it holds the process's one call.
edita_status EditTextEntered(const char* title, const char* text, const edita_options* options,
                             const EditaProgram::TProgramCall& program, char** result,
                             edita_ending* ending) {
  // Everything that can be wrong with the call is found before the package loads.
  return Run([&] { ShowDialog(title, text, ReadOptions(options, program), result, ending); });
}

// The signals a thread raises by its own faults, which stay unblocked on the dialog's thread:
// every other one is the host's, and reaches a thread of the host's.
sigset_t HostSignals() {
  sigset_t set;
  sigfillset(&set);
  for (const int own : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT})
    sigdelset(&set, own);
  return set;
}

// A descriptor of the kernel's counters, closed with its owner.
class TEventFd {
 public:
  TEventFd() : FFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (FFd < 0)
      throw TFailure{EDITA_ERROR_DIALOG,
                     std::string("cannot make a descriptor: ") + std::strerror(errno)};
  }
  ~TEventFd() { close(FFd); }
  TEventFd(const TEventFd&) = delete;
  TEventFd& operator=(const TEventFd&) = delete;

  int Fd() const noexcept { return FFd; }
  // Async-signal-safe: one write.
  void Signal() const noexcept {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(FFd, &one, sizeof one);
  }

 private:
  int FFd;
};

}  // namespace
}  // namespace EditaApi

// A dialog on a thread of its own: what it was asked, the descriptors that say it ended and ask
// it to end, and its answer, which the thread writes before it signals the first.
struct edita_dialog {
  std::string Title, Text;
  bool HasTitle = false, HasText = false;
  EditaApi::TOptions Options;  // read and checked by edita_begin
  EditaApi::TEventFd Ended;
  EditaApi::TEventFd Cancel;
  std::thread Thread;
  edita_status Status = EDITA_ERROR_DIALOG;
  std::string Message;
  char* Result = nullptr;
  edita_ending Ending = EDITA_CLOSED;

  explicit edita_dialog(EditaApi::TOptions options) : Options(std::move(options)) {}

  // The dialog's thread: the blocking call, with the window system's close asked for by Cancel.
  void Run() noexcept {
    Win::SetCloseDescriptor(Cancel.Fd());
    Status = EditaApi::Run([this] {
      EditaApi::ShowDialog(HasTitle ? Title.c_str() : nullptr, HasText ? Text.c_str() : nullptr, Options,
                           &Result, &Ending);
    });
    Win::SetCloseDescriptor(-1);
    try {
      Message = edita_last_error();
    } catch (...) {
      Message.clear();
    }
    Ended.Signal();
  }
};

edita_status EditaProgram::EditText(const char* title, const char* text,
                                    const edita_options* options, const TProgramCall& program,
                                    char** result, edita_ending* ending) {
  if (result != nullptr) *result = nullptr;
  const TCallGuard call;
  if (!call.Entered()) return Busy();
  return EditTextEntered(title, text, options, program, result, ending);
}

namespace EditaInterface {

void InitOptions(edita_options* options, std::size_t size) {
  if (options == nullptr) return;
  // The caller's struct is only `size` bytes long: a program built against an earlier layout
  // has no room for the fields added since.
  edita_options defaults{};
  defaults.close_fd = -1;  // no descriptor: 0 is one
  std::memcpy(static_cast<void*>(options), &defaults, size);
  options->size = size;
}

}  // namespace EditaInterface

extern "C" {

edita_status edita_edit_text(const char* title, const char* text, const edita_options* options, char** result,
                             edita_ending* ending) {
  return EditaProgram::EditText(title, text, options, EditaProgram::TProgramCall{}, result, ending);
}

edita_status edita_begin(const char* title, const char* text, const edita_options* options,
                         edita_dialog** dialog) {
  if (dialog != nullptr) *dialog = nullptr;
  // Held from here to edita_end, across threads: not a TCallGuard's scope.
  if (inCall.exchange(true)) return Busy();
  lastFixedError = nullptr;
  std::unique_ptr<edita_dialog> made;
  const edita_status status = Run([&] {
    if (dialog == nullptr) throw TFailure{EDITA_ERROR_ARGUMENT, "dialog may not be NULL"};
    // What can be wrong with the arguments is said here, before there is a thread.
    TOptions chosen = ReadOptions(options, EditaProgram::TProgramCall{});
    if (chosen.CloseFd >= 0)
      throw TFailure{EDITA_ERROR_ARGUMENT,
                     "the flag EDITA_CLOSE_ON_FD is for edita_edit_text: edita_cancel ends a "
                     "dialog begun"};
    if (!chosen.Script || chosen.Has(EDITA_SCRIPT_STRICT)) NamedBackend(chosen);
    FromUtf8(title, chosen.TitleName);
    FromUtf8(text, chosen.TextName);
    made = std::make_unique<edita_dialog>(std::move(chosen));
    made->HasTitle = title != nullptr;
    made->HasText = text != nullptr;
    if (title != nullptr) made->Title = title;
    if (text != nullptr) made->Text = text;
    // The thread starts with the host's signals blocked, so none reaches it even as it starts.
    const sigset_t host = HostSignals();
    sigset_t saved;
    pthread_sigmask(SIG_BLOCK, &host, &saved);
    try {
      made->Thread = std::thread([d = made.get()] { d->Run(); });
    } catch (const std::system_error& e) {
      pthread_sigmask(SIG_SETMASK, &saved, nullptr);
      throw TFailure{EDITA_ERROR_DIALOG,
                     std::string("cannot start the dialog's thread: ") + e.what()};
    }
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  });
  if (status != EDITA_OK) {
    inCall = false;
    return status;
  }
  *dialog = made.release();
  return EDITA_OK;
}

int edita_fd(const edita_dialog* dialog) { return dialog != nullptr ? dialog->Ended.Fd() : -1; }

edita_status edita_cancel(edita_dialog* dialog) {
  if (dialog == nullptr) return EDITA_ERROR_ARGUMENT;
  dialog->Cancel.Signal();
  return EDITA_OK;
}

edita_status edita_end(edita_dialog* dialog, char** result, edita_ending* ending) {
  if (result != nullptr) *result = nullptr;
  if (dialog == nullptr) return Answer(EDITA_ERROR_ARGUMENT, "dialog may not be NULL");
  const std::unique_ptr<edita_dialog> owned(dialog);
  if (owned->Thread.joinable()) owned->Thread.join();
  inCall = false;
  const edita_status status = Answer(owned->Status, owned->Message.c_str());
  if (status == EDITA_OK) {
    if (result != nullptr)
      *result = owned->Result;
    else
      std::free(owned->Result);
    if (ending != nullptr) *ending = owned->Ending;
  }
  return status;
}

edita_status edita_package_info(char** info) {
  if (info != nullptr) *info = nullptr;
  const TCallGuard call;
  if (!call.Entered()) return Busy();
  return Run([&] {
    if (info == nullptr) throw TFailure{EDITA_ERROR_ARGUMENT, "info may not be NULL"};
    LoadDialog();
    *info = CopyOut(PackageDescription(package));
  });
}

edita_status edita_set_application_name(const char* name) {
  const TCallGuard call;
  if (!call.Entered()) return Busy();
  return Run([&] {
    if (name == nullptr) throw TFailure{EDITA_ERROR_ARGUMENT, "the application name may not be NULL"};
    Win::SetApplicationName(name);
  });
}

edita_status edita_set_window_class(const char* window_class) {
  const TCallGuard call;
  if (!call.Entered()) return Busy();
  return Run([&] {
    if (window_class == nullptr)
      throw TFailure{EDITA_ERROR_ARGUMENT, "the window class may not be NULL"};
    Win::SetWindowClass(window_class);
  });
}

void edita_free(char* text) { std::free(text); }

const char* edita_last_error(void) { return lastFixedError != nullptr ? lastFixedError : lastError.c_str(); }

const char* edita_version(void) { return EDITA_VERSION; }

edita_status edita_finish_speech(int timeout_ms) {
  const TCallGuard call;
  if (!call.Entered()) return Busy();
  return Run([timeout_ms] {
    Vcl::Accessibility().Finish(timeout_ms);
  });
}

edita_status edita_shutdown(void) {
  const TCallGuard call;
  if (!call.Entered()) return Busy();
  return Run([] {
    if (package != nullptr) {
      Vcl::HMODULE loaded = package;
      package = nullptr;
      entries = nullptr;
      try {
        Vcl::UnloadPackage(loaded);
      } catch (const std::bad_alloc&) {
        throw;
      } catch (const std::exception& e) {
        throw TFailure{EDITA_ERROR_PACKAGE, e.what()};
      }
    }
    if (ownBackend != nullptr && Win::HasBackend() && &Win::CurrentBackend() == ownBackend) Win::SetBackend(nullptr);
    ownBackend = nullptr;
  });
}

}  // extern "C"
