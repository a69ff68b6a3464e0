// edita: shows the text-entry dialog through the C interface edita.h and prints what the user
// typed.
#include <clocale>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "CommandLine.h"
#include "edita/edita.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EDITA_HAS_ASAN 1
#endif
#endif
#ifndef EDITA_HAS_ASAN
#define EDITA_HAS_ASAN 0
#endif

namespace {

// The exit statuses, as --help lists them.
enum TExitStatus : int {
  kExitDone = 0,
  kExitDialogFailed = 1,
  kExitBadUse = 2,          // an option, a script line, the package, the backend
  kExitScriptLeftOpen = 3,  // the script ended with the dialog open (edita closed it)
};

// The process as the dialog expects to find it.
void PrepareProcess() {
  std::setlocale(LC_ALL, "");
  // The dialog's windows and the platform's diagnostics are edita's whatever the file is called.
  edita_set_application_name("edita");
  // With no session bus SDL would try to start one on the display (X11 autolaunch): a bus
  // daemon left running on a kiosk, and milliseconds before the window appears. An address
  // that fails at once keeps it from trying.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/edita-no-session-bus", 0);
}

int UsageError(const std::string& message) {
  std::cerr << "edita: " << message << "\n(edita --help lists the options)\n";
  return kExitBadUse;
}

// The call as edita makes it: its option names in the messages, the backend chosen and started
// as the platform does, the package found in the runtime's folders, a script that must drive the
// headless backend and is told apart when it fails or runs out. The strings stay valid while
// options is used.
struct TCall {
  edita_options Options;
  std::string ScriptName;
  std::string ScriptText;
};

void PrepareCall(const Edita::TOptions& options, TCall& call) {
  edita_options_init(&call.Options);
  call.Options.title_name = "--title";
  call.Options.text_name = "--text";
  call.Options.flags = EDITA_SCRIPT_STRICT | EDITA_PLATFORM_BACKEND | EDITA_RUNTIME_PACKAGE_PATH;
  if (options.Backend) call.Options.backend = options.Backend->c_str();
  if (options.ScriptPath.empty()) return;
  if (options.ScriptPath == "-") {
    // Standard input is read once, here, and handed over as the script's text.
    call.ScriptName = "standard input";
    call.ScriptText.assign(std::istreambuf_iterator<char>(std::cin), {});
    call.Options.script_text = call.ScriptText.c_str();
  } else {
    call.ScriptName = options.ScriptPath;
  }
  call.Options.script = call.ScriptName.c_str();
}

// The exit status of a call that failed before the dialog opened, reported.
int StartFailure(edita_status status) {
  switch (status) {
    case EDITA_ERROR_ARGUMENT:
    case EDITA_ERROR_ENCODING:
    case EDITA_ERROR_SCRIPT: return UsageError(edita_last_error());
    case EDITA_ERROR_SCRIPT_BACKEND:
      return UsageError("--script drives the headless backend: add --backend headless");
    case EDITA_ERROR_BACKEND:
      std::cerr << "edita: " << edita_last_error() << "\nedita: without a display, use --backend headless\n";
      return kExitBadUse;
    case EDITA_ERROR_PACKAGE:
    case EDITA_ERROR_NO_DISPLAY:
      std::cerr << "edita: " << edita_last_error() << "\n";
      return kExitBadUse;
    default:
      std::cerr << "edita: " << edita_last_error() << "\n";
      return kExitDialogFailed;
  }
}

// Prints the package's version information; the call is checked in full first, so that a wrong
// option is reported as it would be without --version.
int PrintVersion(const TCall& call, const Edita::TOptions& options) {
  edita_options check = call.Options;
  check.flags |= EDITA_CHECK_ONLY;
  const edita_status status = edita_edit_text(options.Title.c_str(), options.Text.c_str(), &check, nullptr, nullptr);
  if (status != EDITA_OK) return StartFailure(status);
  char* info = nullptr;
  if (edita_package_info(&info) != EDITA_OK) return StartFailure(EDITA_ERROR_PACKAGE);
  std::cout << info;
  edita_free(info);
  return kExitDone;
}

// Ends edita with the status once the dialog has closed and its result is out.
int Exit(int status) {
#if defined(__SANITIZE_ADDRESS__) || EDITA_HAS_ASAN
  // Sanitizer builds unwind everything so the leak checker sees what the dialog left behind.
  edita_shutdown();
  return status;
#else
  // The result is out and flushed, the window destroyed: the person is waiting for the next
  // screen, and the process's exit releases the package, the display connection and the
  // fonts at once without running their teardown one by one.
  std::cout.flush();
  std::cerr.flush();
  std::_Exit(status);
#endif
}

// Shows the dialog and prints its result; the exit status once it has closed.
int ShowDialog(const TCall& call, const Edita::TOptions& options) {
  char* result = nullptr;
  const edita_status status =
      edita_edit_text(options.Title.c_str(), options.Text.c_str(), &call.Options, &result, nullptr);
  switch (status) {
    case EDITA_OK:
      std::cout << result << "\n" << std::flush;
      edita_free(result);
      return Exit(kExitDone);
    case EDITA_ERROR_SCRIPT_ACTION:
      // The script stopped there and the dialog was closed, which leaves the empty text.
      std::cerr << "edita: " << edita_last_error() << "\n";
      std::cout << "\n" << std::flush;
      return Exit(kExitBadUse);
    case EDITA_SCRIPT_LEFT_OPEN:
      std::cout << "\n" << std::flush;
      std::cerr << "edita: " << edita_last_error() << "\n";
      return Exit(kExitScriptLeftOpen);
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
  if (options.Help) {
    std::cout << Edita::HelpText();
    return kExitDone;
  }
  TCall call;
  PrepareCall(options, call);
  if (options.Version) return PrintVersion(call, options);
  return ShowDialog(call, options);
}
