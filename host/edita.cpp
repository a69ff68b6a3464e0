// edita: shows the text-entry dialog through the C interface edita.h (with its private entry
// point for the program, EditaProgram.h) and prints what the user typed.
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "CommandLine.h"
#include "EditaProgram.h"
#include "edita/Version.h"
#include "edita/edita.h"
#include "win/Backend.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EDITA_HAS_ASAN 1
#endif
#endif
#ifndef EDITA_HAS_ASAN
#define EDITA_HAS_ASAN 0
#endif

namespace {

// The longest edita waits, once its result is out, for the last announcement to be said.
constexpr int kFinishSpeechMs = 10'000;


// The exit statuses, as --help lists them.
enum TExitStatus : int {
  kExitEntered = 0,
  kExitLeft = 1,            // the exit key, Escape, or the system's close
  kExitBadUse = 2,          // an option, a script line or action, the display, the package
  kExitScriptLeftOpen = 3,  // the script ended with the dialog open (edita closed it)
  kExitDialogFailed = 4,
  kExitTimedOut = 5,
};

// The language the environment names for messages (LC_ALL, LC_MESSAGES, LANG, the first set),
// as LANGUAGE writes it: "pt_BR.UTF-8@x" is "pt_BR"; "" for none or the C locale.
std::string MessageLanguage() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    const std::string locale(value);
    const std::string language = locale.substr(0, locale.find_first_of(".@"));
    return language == "C" || language == "POSIX" ? "" : language;
  }
  return "";
}

// The process as the dialog expects to find it.
void PrepareProcess() {
  if (std::setlocale(LC_ALL, "") == nullptr) {
    // The locale named is not installed. Characters are still UTF-8 at the edges, and the
    // messages keep the language it names: the C locale would ignore LANGUAGE altogether.
    if (const char* language = std::getenv("LANGUAGE"); language == nullptr || *language == '\0')
      if (const std::string named = MessageLanguage(); !named.empty()) setenv("LANGUAGE", named.c_str(), 1);
    std::setlocale(LC_ALL, "C.UTF-8");
  }
  // The dialog's windows and the platform's diagnostics are edita's whatever the file is called.
  edita_set_application_name("edita");
  // With no session bus SDL would try to start one on the display (X11 autolaunch): a bus
  // daemon left running on a kiosk, and milliseconds before the window appears. An address
  // that fails at once keeps it from trying.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/edita-no-session-bus", 0);
}

// A command line edita cannot follow: the only message that points to --help.
int UsageError(const std::string& message) {
  std::cerr << "edita: " << message << "\n(edita --help lists the options)\n";
  return kExitBadUse;
}

// Anything else that keeps the dialog from being shown: the message names what failed.
int EnvironmentError(const std::string& message) {
  std::cerr << "edita: " << message << "\n";
  return kExitBadUse;
}

// Writes what edita prints on standard output and makes sure it went out: a result nobody can
// read (a full disk, a closed pipe) is a failure, never a success.
bool Print(const std::string& text) {
  errno = 0;
  std::cout << text << std::flush;
  if (std::cout) return true;
  const int cause = errno;
  std::cerr << "edita: cannot write the result to standard output"
            << (cause != 0 ? std::string(": ") + std::strerror(cause) : std::string()) << "\n";
  return false;
}

// A backend that shows no window with nothing to drive it would end the dialog at once, as if
// the user had left it: without a script that is a mistake of use, not an ending.
std::string UndrivenBackend(const Edita::TOptions& options) {
  if (options.Version || !options.ScriptPath.empty()) return "";
  const bool fromOption = options.Backend.has_value();
  const std::string name = fromOption ? *options.Backend : std::string(Win::BackendNameFromEnvironment());
  const Win::TBackendInfo* info = Win::FindBackend(name);
  if (info == nullptr || info->ShowsWindows) return "";
  return (fromOption ? "--backend " : "EDITA_BACKEND=") + name +
         " shows no window, so nothing could be typed: give --script FILE (or --script - for standard input) to "
         "drive it";
}

// The call as edita makes it: its option names in the messages, the backend chosen and started
// as the platform does, a script that must drive the headless backend and is told apart when it
// fails or runs out. The strings stay valid while options is used.
struct TCall {
  edita_options Options;
  EditaProgram::TProgramCall Program;
  std::string ScriptName;
  std::string ScriptText;
};

void PrepareCall(const Edita::TOptions& options, TCall& call) {
  edita_options_init(&call.Options);
  call.Program.TitleName = "--title";
  call.Program.TextName = "--text";
  call.Program.PlatformBackend = true;
  call.Options.flags = EDITA_SCRIPT_STRICT;
  call.Options.timeout_ms = options.TimeoutMs;
  if (options.Speak) call.Options.speech = "1";
  call.Options.speech_rate = options.SpeechRate;
  call.Options.speech_volume = options.SpeechVolume;
  if (options.HighContrast) call.Options.high_contrast = 1;
  if (!options.Parent.empty()) call.Options.parent = options.Parent.c_str();
  if (options.Backend) call.Options.backend = options.Backend->c_str();
  if (options.ScriptPath.empty()) return;
  if (options.ScriptPath == "-") {
    // Standard input is read once, here, and handed over as the script's text.
    call.ScriptName = "standard input";
    call.ScriptText.assign(std::istreambuf_iterator<char>(std::cin), {});
    call.Program.ScriptText = call.ScriptText.c_str();
  } else {
    call.ScriptName = options.ScriptPath;
  }
  call.Options.script = call.ScriptName.c_str();
}

// The exit status of a call that failed before the dialog opened, reported.
int StartFailure(edita_status status) {
  switch (status) {
    case EDITA_ERROR_ARGUMENT:
      // What the library finds wrong with the options edita passed on: a backend's name.
      return UsageError(edita_last_error());
    case EDITA_ERROR_ENCODING:
    case EDITA_ERROR_SCRIPT:
    case EDITA_ERROR_SCRIPT_BACKEND:
    case EDITA_ERROR_BACKEND:
    case EDITA_ERROR_PACKAGE:
    case EDITA_ERROR_NO_DISPLAY:
    // A dialog of another program is open on the display: this one is not shown beside it.
    case EDITA_ERROR_BUSY: return EnvironmentError(edita_last_error());
    default:
      std::cerr << "edita: " << edita_last_error() << "\n";
      return kExitDialogFailed;
  }
}

// Prints edita's version, then the package's version information when the package can be
// loaded; a wrong option is reported as it would be without --version.
int PrintVersion(const TCall& call, const Edita::TOptions& options) {
  edita_options check = call.Options;
  check.flags |= EDITA_CHECK_ONLY;
  const edita_status status =
      EditaProgram::EditText(options.Title.c_str(), options.Text.c_str(), &check, call.Program, nullptr, nullptr);
  if (status != EDITA_OK && status != EDITA_ERROR_PACKAGE) return StartFailure(status);
  std::string printed = std::string("edita ") + EDITA_VERSION + "\n";
  char* info = nullptr;
  if (status == EDITA_OK && edita_package_info(&info) == EDITA_OK) {
    printed += info;
    edita_free(info);
  }
  return Print(printed) ? kExitEntered : kExitBadUse;
}

// The exit status of each way a dialog that closed ended.
struct TEndingStatus {
  edita_ending Ending;
  TExitStatus Status;
};
constexpr TEndingStatus kEndingStatuses[] = {
    {EDITA_ENTERED, kExitEntered},
    {EDITA_LEFT, kExitLeft},
    {EDITA_CLOSED, kExitLeft},
    {EDITA_TIMED_OUT, kExitTimedOut},
};

int EndingStatus(edita_ending ending) {
  for (const TEndingStatus& row : kEndingStatuses)
    if (row.Ending == ending) return row.Status;
  return kExitDialogFailed;
}

// Ends edita with the status once the dialog has closed and its result is out.
int Exit(int status) {
#if defined(__SANITIZE_ADDRESS__) || EDITA_HAS_ASAN
  // Sanitizer builds unwind everything so the leak checker sees what the dialog left behind.
  edita_finish_speech(kFinishSpeechMs);
  edita_shutdown();
  return status;
#else
  // The result is out and flushed, the window destroyed: the person is waiting for the next
  // screen, and the process's exit releases the package, the display connection and the
  // fonts at once without running their teardown one by one. With speech on, the ending is
  // still being said: standard output is closed first, so a reader of the result has it all,
  // and the process lives until the voice is done (at most kFinishSpeechMs).
  std::cerr.flush();
  if (std::fclose(stdout) != 0 && status != kExitBadUse) {
    std::cerr << "edita: cannot write the result to standard output: " << std::strerror(errno) << "\n";
    status = kExitBadUse;
  }
  edita_finish_speech(kFinishSpeechMs);
  std::_Exit(status);
#endif
}

// Shows the dialog and prints its result; the exit status once it has closed.
int ShowDialog(const TCall& call, const Edita::TOptions& options) {
  char* result = nullptr;
  edita_ending ending = EDITA_CLOSED;
  const edita_status status =
      EditaProgram::EditText(options.Title.c_str(), options.Text.c_str(), &call.Options, call.Program, &result, &ending);
  switch (status) {
    case EDITA_OK: {
      const bool printed = Print(std::string(result) + "\n");
      edita_free(result);
      return Exit(printed ? EndingStatus(ending) : kExitBadUse);
    }
    case EDITA_ERROR_SCRIPT_ACTION:
      // The script stopped there and the dialog was closed: a failure, so nothing is printed.
      std::cerr << "edita: " << edita_last_error() << "\n";
      return Exit(kExitBadUse);
    case EDITA_SCRIPT_LEFT_OPEN: {
      const bool printed = Print("\n");
      std::cerr << "edita: " << edita_last_error() << "\n";
      return Exit(printed ? kExitScriptLeftOpen : kExitBadUse);
    }
    case EDITA_ERROR_DIALOG:
      std::cerr << "edita: " << edita_last_error() << "\n";
      return Exit(kExitDialogFailed);
    default: return StartFailure(status);
  }
}

}  // namespace

int main(int argc, char** argv) {
  PrepareProcess();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto read = Edita::ReadCommandLine(args);
  if (const auto* error = std::get_if<Edita::TUsageError>(&read)) return UsageError(error->Message);
  const Edita::TOptions& options = std::get<Edita::TOptions>(read);
  if (options.Help) return Print(Edita::HelpText()) ? kExitEntered : kExitBadUse;
  if (const std::string undriven = UndrivenBackend(options); !undriven.empty()) return UsageError(undriven);
  if (!options.WindowClass.empty()) edita_set_window_class(options.WindowClass.c_str());
  TCall call;
  PrepareCall(options, call);
  if (options.Version) return PrintVersion(call, options);
  return ShowDialog(call, options);
}
