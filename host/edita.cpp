// edita: loads the text-entry package, shows its dialog and prints what the user typed.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "TScript.h"
#include "vcl/Packages.h"
#include "vcl/String.h"
#include "vcl/TForm.h"
#include "vcl/TScreen.h"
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

constexpr const char* kHelpHead = R"(usage: edita [options]

Shows the touch-screen text editor and prints the resulting text (UTF-8) on standard output:
the existing text followed by what was typed after Enter, the existing text alone after the
exit key or Escape, nothing when the window was closed otherwise.

options:
  --title TEXT            the title line (UTF-8; default: the editor's own title)
  --text TEXT             the existing text (UTF-8; default: empty)
)";

constexpr const char* kHelpTail = R"(  --script FILE           headless input, one action a line ('-' reads standard input):
                            click NAME        press and release on the component NAME
                            press X Y         pointer down at window coordinates
                            release X Y       pointer up
                            move X Y          pointer moved while down
                            key KEY          a physical key as xdotool names it (Return,
                                              Escape, BackSpace, a, A, percent, shift+a, ...)
                            type TEXT         TEXT as typed characters
                            close             the system close command
                            screenshot F.png  the window as now drawn
                          blank lines and lines starting with # are skipped
  --version               the package's version information
  --help                  this text

environment: EDITA_PACKAGE_PATH (folders searched first for the package, ':'-separated; then
the packages' folder beside the runtime library, its own folder, this program's folder and
../lib beside it), EDITA_BACKEND, EDITA_SCALE (the window's scale factor, also for screenshots),
EDITA_FONT_DIRS (extra font folders, ':'-separated; default Wine's fonts).

exit status: 0 done; 2 bad use (option, script line, package); 3 the script ended with the
dialog still open (it was closed); 1 the dialog failed.
)";

// The --backend lines of the help, from the table of backends: the names, then the default
// rule, the backends that show windows first, wrapped as the rest of the help is.
std::string BackendHelp() {
  std::string names;
  for (const Win::TBackendInfo& info : Win::Backends()) names += (names.empty() ? "" : "|") + std::string(info.Name);
  std::string rule = "where the window appears (default:";
  for (const bool showsWindows : {true, false})
    for (const Win::TBackendInfo& info : Win::Backends())
      if (info.ShowsWindows == showsWindows)
        rule += " " + std::string(info.Name) + " " + std::string(info.Description) + (showsWindows ? "," : ";");
  rule += " also EDITA_BACKEND)";

  constexpr std::size_t kIndent = 26, kWidth = 60;
  std::string help = "  --backend " + names + "\n";
  std::string line;
  std::istringstream words(rule);
  for (std::string word; words >> word;) {
    if (!line.empty() && line.size() + 1 + word.size() > kWidth) {
      help += std::string(kIndent, ' ') + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return help + std::string(kIndent, ' ') + line + "\n";
}

[[noreturn]] void UsageError(const std::string& message) {
  std::cerr << "edita: " << message << "\n(edita --help lists the options)\n";
  std::exit(2);
}

Vcl::String ArgumentText(const std::string& option, const std::string& utf8) {
  try {
    return Vcl::FromUtf8Strict(utf8, option);
  } catch (const Vcl::Exception& e) {
    UsageError(e.what());
  }
}

std::string ReadScriptFile(const std::string& path) {
  if (path == "-") return {std::istreambuf_iterator<char>(std::cin), {}};
  std::ifstream in(path, std::ios::binary);
  if (!in) UsageError("cannot read the script '" + path + "'");
  return {std::istreambuf_iterator<char>(in), {}};
}

// Feeds the headless backend from the script, one action at a time, as the dialog asks for
// input: so `click` finds components where they are when it runs.
class TScriptRunner {
 public:
  TScriptRunner(std::vector<Edita::TAction> actions, std::string name)
      : FActions(std::move(actions)), FName(std::move(name)) {}

  int ExitCode() const { return FExitCode; }

  void Feed(Win::THeadlessBackend& backend) {
    using K = Win::TInputEvent::TKind;
    while (FNext < FActions.size() && backend.Pending() == 0) {
      const Edita::TAction& a = FActions[FNext++];
      Vcl::TForm* form = Vcl::Screen->ActiveForm();
      switch (a.Kind) {
        case Edita::TAction::TKind::Click: {
          auto* control = form ? dynamic_cast<Vcl::TControl*>(form->FindComponent(a.Name)) : nullptr;
          if (control == nullptr) {
            Fail(a, "no component named '" + a.Name + "' in the window");
            backend.PushClose();
            return;
          }
          const int x = control->Left() + control->Width() / 2, y = control->Top() + control->Height() / 2;
          backend.PushPointerClick(x, y);
          break;
        }
        case Edita::TAction::TKind::Press:
          backend.Push({K::PointerDown, Win::NullWindow, a.X, a.Y});
          break;
        case Edita::TAction::TKind::Release:
          backend.Push({K::PointerUp, Win::NullWindow, a.X, a.Y});
          break;
        case Edita::TAction::TKind::Move:
          backend.Push({K::PointerMove, Win::NullWindow, a.X, a.Y});
          break;
        case Edita::TAction::TKind::Key:
        case Edita::TAction::TKind::Type:
          for (const Win::TInputEvent& e : a.Events) backend.Push(e);
          break;
        case Edita::TAction::TKind::Close:
          backend.PushClose();
          break;
        case Edita::TAction::TKind::Screenshot:
          if (form == nullptr) break;
          try {
            form->Update();
            Win::WritePngFile(a.Name, form->Image());
          } catch (const std::exception& e) {
            Fail(a, e.what());
            backend.PushClose();
            return;
          }
          break;
      }
    }
    if (FNext >= FActions.size() && backend.Pending() == 0) FRanOut = true;
  }

  bool RanOut() const { return FRanOut; }

 private:
  void Fail(const Edita::TAction& a, const std::string& message) {
    std::cerr << "edita: " << FName << ":" << a.Line << ": " << message << "\n";
    FExitCode = 2;
    FNext = FActions.size();
  }

  std::vector<Edita::TAction> FActions;
  std::string FName;
  std::size_t FNext = 0;
  int FExitCode = 0;
  bool FRanOut = false;
};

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

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  // The dialog's windows and the platform's diagnostics are edita's whatever the file is called.
  Win::SetApplicationName("edita");
  // With no session bus SDL would try to start one on the display (X11 autolaunch): a bus
  // daemon left running on a kiosk, and milliseconds before the window appears. An address
  // that fails at once keeps it from trying.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/edita-no-session-bus", 0);
  std::string title, text, scriptPath;
  std::string backendName(Win::BackendNameFromEnvironment());  // --backend replaces it
  bool version = false;

  std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) UsageError("option " + a + " needs a value");
      return args[++i];
    };
    if (a == "--help" || a == "-h") {
      std::cout << kHelpHead << BackendHelp() << kHelpTail;
      return 0;
    } else if (a == "--version") {
      version = true;
    } else if (a == "--title") {
      title = value();
    } else if (a == "--text") {
      text = value();
    } else if (a == "--backend") {
      backendName = value();
    } else if (a == "--script") {
      scriptPath = value();
    } else {
      UsageError("unknown option '" + a + "'");
    }
  }

  if (!backendName.empty() && Win::FindBackend(backendName) == nullptr)
    UsageError("unknown backend '" + backendName + "': choose " + Win::BackendNameList());
  const Vcl::String titleAnsi = ArgumentText("--title", title);
  const Vcl::String textAnsi = ArgumentText("--text", text);

  std::vector<Edita::TAction> actions;
  if (!scriptPath.empty()) {
    try {
      actions = Edita::ParseScript(ReadScriptFile(scriptPath));
    } catch (const Edita::EScriptError& e) {
      UsageError((scriptPath == "-" ? std::string("standard input") : scriptPath) + ":" + std::to_string(e.Line) +
                 ": " + e.what());
    }
  }

  Vcl::HMODULE package = nullptr;
  try {
    package = Vcl::LoadPackage("PKG_LUM00731");
  } catch (const std::exception& e) {
    std::cerr << "edita: " << e.what() << "\n";
    return 2;
  }
  if (version) {
    PrintVersion(package);
    return 0;
  }
  const auto editaTexto = reinterpret_cast<TEditaTexto>(Vcl::GetProcAddress(package, "EditaTexto"));
  if (editaTexto == nullptr) {
    std::cerr << "edita: the package " << Vcl::PackageFileName(package) << " does not export EditaTexto\n";
    return 2;
  }

  if (backendName.empty()) backendName = Win::DefaultBackendName();
  if (!scriptPath.empty() && backendName != "headless")
    UsageError("--script drives the headless backend: add --backend headless");
  TScriptRunner runner(std::move(actions), scriptPath == "-" ? "standard input" : scriptPath);
  try {
    auto backend = Win::CreateBackend(backendName);
    if (auto* headless = dynamic_cast<Win::THeadlessBackend*>(backend.get()))
      headless->SetFeeder([&runner](Win::THeadlessBackend& b) { runner.Feed(b); });
    Win::SetBackend(std::move(backend));
  } catch (const Win::EBackendUnavailable& e) {
    std::cerr << "edita: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "edita: " << e.what() << "\n";
    if (Win::FindBackend(backendName)->ShowsWindows) std::cerr << "edita: without a display, use --backend headless\n";
    return 2;
  }

  int status = 0;
  try {
    const Vcl::String result = editaTexto(titleAnsi, textAnsi, 0, 0, 0);
    std::cout << Vcl::ToUtf8(result) << "\n" << std::flush;
  } catch (const std::exception& e) {
    std::cerr << "edita: the dialog failed: " << e.what() << "\n";
    status = 1;
  }
  if (status == 0 && runner.ExitCode() != 0) status = runner.ExitCode();
  if (status == 0 && !scriptPath.empty() && runner.RanOut()) {
    std::cerr << "edita: the script ended with the dialog open; it was closed\n";
    status = 3;
  }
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
