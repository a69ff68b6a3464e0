#include "CommandLine.h"

#include <sstream>
#include <string_view>
#include <utility>

#include "win/Backend.h"

namespace Edita {
namespace {

// One option: its name, whether the argument after it is its value, and where it goes.
struct TOptionRule {
  std::string_view Name;
  bool TakesValue;
  void (*Apply)(TOptions& options, std::string value);
};

constexpr TOptionRule kOptionRules[] = {
    {"--help", false, [](TOptions& o, std::string) { o.Help = true; }},
    {"-h", false, [](TOptions& o, std::string) { o.Help = true; }},
    {"--version", false, [](TOptions& o, std::string) { o.Version = true; }},
    {"--title", true, [](TOptions& o, std::string v) { o.Title = std::move(v); }},
    {"--text", true, [](TOptions& o, std::string v) { o.Text = std::move(v); }},
    {"--backend", true, [](TOptions& o, std::string v) { o.Backend = std::move(v); }},
    {"--script", true, [](TOptions& o, std::string v) { o.ScriptPath = std::move(v); }},
};

const TOptionRule* FindOptionRule(std::string_view name) {
  for (const TOptionRule& rule : kOptionRules)
    if (rule.Name == name) return &rule;
  return nullptr;
}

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
  for (const Win::TBackendInfo& info : Win::Backends())
    names += (names.empty() ? "" : "|") + std::string(info.Name);
  std::string rule = "where the window appears (default:";
  for (const bool showsWindows : {true, false})
    for (const Win::TBackendInfo& info : Win::Backends())
      if (info.ShowsWindows == showsWindows)
        rule += " " + std::string(info.Name) + " " + std::string(info.Description) +
                (showsWindows ? "," : ";");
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

}  // namespace

std::variant<TOptions, TUsageError> ReadCommandLine(std::span<const std::string> args) {
  TOptions options;
  for (std::size_t i = 0; i < args.size() && !options.Help; ++i) {
    const std::string& arg = args[i];
    const TOptionRule* rule = FindOptionRule(arg);
    if (rule == nullptr) return TUsageError{"unknown option '" + arg + "'"};
    std::string value;
    if (rule->TakesValue) {
      if (i + 1 >= args.size()) return TUsageError{"option " + arg + " needs a value"};
      value = args[++i];
    }
    rule->Apply(options, std::move(value));
  }
  return options;
}

std::string HelpText() { return kHelpHead + BackendHelp() + kHelpTail; }

}  // namespace Edita
