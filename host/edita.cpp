// edita: loads the text-entry package, shows its dialog and prints what the user typed.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "CommandLine.h"
#include "TScript.h"
#include "TScriptRunner.h"
#include "vcl/Exceptions.h"
#include "vcl/Packages.h"
#include "vcl/String.h"
#include "win/Application.h"
#include "win/Backend.h"
#include "win/THeadlessBackend.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EDITA_HAS_ASAN 1
#endif
#endif
#ifndef EDITA_HAS_ASAN
#define EDITA_HAS_ASAN 0
#endif

namespace {

using TEditaTexto = Vcl::String (*)(const Vcl::String&, const Vcl::String&, std::int32_t, std::int32_t,
                                    std::int32_t);

// The exit statuses, as --help lists them.
enum TExitStatus : int {
  kExitDone = 0,
  kExitDialogFailed = 1,
  kExitBadUse = 2,          // an option, a script line, the package, the backend
  kExitScriptLeftOpen = 3,  // the script ended with the dialog open (edita closed it)
};

// An option, argument or script line edita cannot follow: reported with the pointer to --help.
class EUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What edita needs and cannot have: the package, its entry point, the backend. Advice, where
// there is some, is a second line saying what to do instead.
class EStartError : public std::runtime_error {
 public:
  explicit EStartError(const std::string& message, std::string advice = {})
      : std::runtime_error(message), Advice(std::move(advice)) {}
  std::string Advice;
};

// What edita is to show and how, from the options and the environment: checked in full before
// the package loads, so that nothing has happened when one of them is wrong.
struct TRequest {
  Vcl::String Title;  // Windows-1252, as EditaTexto takes them
  Vcl::String Text;
  std::string BackendName;  // --backend's, else EDITA_BACKEND's; "": the table's default
  std::string ScriptPath;   // "": no script
  std::vector<Edita::TAction> Actions;
};

// The process as the dialog expects to find it.
void PrepareProcess() {
  std::setlocale(LC_ALL, "");
  // The dialog's windows and the platform's diagnostics are edita's whatever the file is called.
  Win::SetApplicationName("edita");
  // With no session bus SDL would try to start one on the display (X11 autolaunch): a bus
  // daemon left running on a kiosk, and milliseconds before the window appears. An address
  // that fails at once keeps it from trying.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/edita-no-session-bus", 0);
}

// The options of the command line, or the usage error of the first argument that is wrong.
Edita::TOptions OptionsOf(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  auto options = Edita::ReadCommandLine(args);
  if (const auto* error = std::get_if<Edita::TUsageError>(&options))
    throw EUsageError(error->Message);
  return std::get<Edita::TOptions>(std::move(options));
}

Vcl::String ArgumentText(const std::string& option, const std::string& utf8) {
  try {
    return Vcl::FromUtf8Strict(utf8, option);
  } catch (const Vcl::Exception& e) {
    throw EUsageError(e.what());
  }
}

std::string ScriptName(const std::string& path) { return path == "-" ? "standard input" : path; }

std::string ReadScriptFile(const std::string& path) {
  if (path == "-") return {std::istreambuf_iterator<char>(std::cin), {}};
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EUsageError("cannot read the script '" + path + "'");
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<Edita::TAction> ReadScript(const std::string& path) {
  try {
    return Edita::ParseScript(ReadScriptFile(path));
  } catch (const Edita::EScriptError& e) {
    throw EUsageError(ScriptName(path) + ":" + std::to_string(e.Line) + ": " + e.what());
  }
}

// Checks the options in the order a mistake in them is reported: the backend, the texts, the
// script.
TRequest RequestOf(const Edita::TOptions& options) {
  TRequest request;
  request.BackendName = options.Backend.value_or(std::string(Win::BackendNameFromEnvironment()));
  if (!request.BackendName.empty() && Win::FindBackend(request.BackendName) == nullptr)
    throw EUsageError("unknown backend '" + request.BackendName + "': choose " +
                      Win::BackendNameList());
  request.Title = ArgumentText("--title", options.Title);
  request.Text = ArgumentText("--text", options.Text);
  request.ScriptPath = options.ScriptPath;
  if (!request.ScriptPath.empty()) request.Actions = ReadScript(request.ScriptPath);
  return request;
}

// Loads the dialog's package from the runtime's package folders (EDITA_PACKAGE_PATH's first).
Vcl::HMODULE LoadEditorPackage() {
  try {
    return Vcl::LoadPackage("PKG_LUM00731");
  } catch (const std::exception& e) {
    throw EStartError(e.what());
  }
}

void PrintVersion(Vcl::HMODULE package) {
  const Vcl::TPackageInfo& info = Vcl::GetPackageInfo(package);
  std::cout << info.Name << " (" << Vcl::PackageFileName(package) << ")\n";
  if (info.Version) {
    char lang[64];
    std::snprintf(lang, sizeof lang, "language 0x%04X, code page %u", info.Version->Language,
                  static_cast<unsigned>(info.Version->CodePage));
    std::cout << "  " << lang << "\n";
    for (const Vcl::TVersionString& s : info.Version->Strings)
      std::cout << "  " << s.Key << ": " << Vcl::ToUtf8(Vcl::String(s.Value)) << "\n";
  }
  std::cout << "  requires:";
  for (const char* r : info.Requires) std::cout << " " << r;
  std::cout << "\n  contains:";
  for (const Vcl::TModuleInfo& m : info.Contains) std::cout << " " << m.Name;
  std::cout << "\n";
}

TEditaTexto EditaTextoOf(Vcl::HMODULE package) {
  const auto editaTexto = reinterpret_cast<TEditaTexto>(Vcl::GetProcAddress(package, "EditaTexto"));
  if (editaTexto == nullptr)
    throw EStartError("the package " + Vcl::PackageFileName(package) +
                      " does not export EditaTexto");
  return editaTexto;
}

// The backend the dialog shows on: the one asked for, else the first of the table that can
// run here. A script needs the headless one.
std::string ChosenBackend(const TRequest& request) {
  const std::string name =
      request.BackendName.empty() ? std::string(Win::DefaultBackendName()) : request.BackendName;
  if (!request.ScriptPath.empty() && name != "headless")
    throw EUsageError("--script drives the headless backend: add --backend headless");
  return name;
}

// Creates the backend and makes it the process's; the headless one takes its input from the
// script as the dialog asks for it.
void StartBackend(const std::string& name, Edita::TScriptRunner& runner) {
  try {
    auto backend = Win::CreateBackend(name);
    if (auto* headless = dynamic_cast<Win::THeadlessBackend*>(backend.get()))
      headless->SetFeeder([&runner](Win::THeadlessBackend& b) { runner.Feed(b); });
    Win::SetBackend(std::move(backend));
  } catch (const Win::EBackendUnavailable& e) {
    throw EStartError(e.what());
  } catch (const std::exception& e) {
    throw EStartError(e.what(), Win::FindBackend(name)->ShowsWindows
                                    ? "without a display, use --backend headless"
                                    : "");
  }
}

// Shows the dialog and prints its result; false when it failed (reported).
bool ShowDialog(TEditaTexto editaTexto, const TRequest& request) {
  try {
    const Vcl::String result = editaTexto(request.Title, request.Text, 0, 0, 0);
    std::cout << Vcl::ToUtf8(result) << "\n" << std::flush;
    return true;
  } catch (const std::exception& e) {
    std::cerr << "edita: the dialog failed: " << e.what() << "\n";
    return false;
  }
}

// The exit status once the dialog has closed: the dialog's failure first, then the script's.
int StatusAfterDialog(bool shown, const TRequest& request, const Edita::TScriptRunner& runner) {
  if (!shown) return kExitDialogFailed;
  if (runner.Failed()) return kExitBadUse;
  if (!request.ScriptPath.empty() && runner.RanOut()) {
    std::cerr << "edita: the script ended with the dialog open; it was closed\n";
    return kExitScriptLeftOpen;
  }
  return kExitDone;
}

// Ends edita with the status once the dialog has closed and its result is out.
int Exit([[maybe_unused]] Vcl::HMODULE package, int status) {
#if defined(__SANITIZE_ADDRESS__) || EDITA_HAS_ASAN
  // Sanitizer builds unwind everything so the leak checker sees what the dialog left behind.
  Vcl::UnloadPackage(package);
  Win::SetBackend(nullptr);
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

}  // namespace

int main(int argc, char** argv) {
  PrepareProcess();
  try {
    const Edita::TOptions options = OptionsOf(argc, argv);
    if (options.Help) {
      std::cout << Edita::HelpText();
      return kExitDone;
    }
    TRequest request = RequestOf(options);
    const Vcl::HMODULE package = LoadEditorPackage();
    if (options.Version) {
      PrintVersion(package);
      return kExitDone;
    }
    const TEditaTexto editaTexto = EditaTextoOf(package);
    const std::string backendName = ChosenBackend(request);
    Edita::TScriptRunner runner(std::move(request.Actions), ScriptName(request.ScriptPath));
    StartBackend(backendName, runner);
    const bool shown = ShowDialog(editaTexto, request);
    return Exit(package, StatusAfterDialog(shown, request, runner));
  } catch (const EUsageError& e) {
    std::cerr << "edita: " << e.what() << "\n(edita --help lists the options)\n";
    return kExitBadUse;
  } catch (const EStartError& e) {
    std::cerr << "edita: " << e.what() << "\n";
    if (!e.Advice.empty()) std::cerr << "edita: " << e.Advice << "\n";
    return kExitBadUse;
  }
}
