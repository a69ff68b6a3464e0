/*
 * Turns a program's arguments into a filled TOptions or the message of the first usage error, and
 * builds the help text. A static table maps each option name to a function that checks the value
 * and stores it, so the parsing loop knows no option by name apart from stopping once Help is set.
 * The apply functions share one convention: an empty string means success, anything else is the
 * complete message, which the loop wraps in TUsageError. The help is two fixed texts around a part
 * generated from the list of backends. Nothing here prints or exits; both results go back to the
 * caller.
 */
#include "CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string_view>
#include <utility>

#include "win/Backend.h"

namespace Edita {
namespace {

// One option: its name, whether it takes a value, and where it goes; Apply returns an error
// message for a value it cannot take, else "".
struct TOptionRule {
  std::string_view Name;
  bool TakesValue;
  // A plain function pointer, so the table can be constexpr; the lambdas in it convert because
  // they capture nothing. An option that takes no value is handed an empty string.
  std::string (*Apply)(TOptions& options, std::string value);
};

// The longest idle timeout: its milliseconds stay within the C interface's int.
constexpr int kLongestTimeoutSeconds = 2'147'483;

// Fractions of a second are accepted and rounded to whole milliseconds: "1.5" stores 1500, "0"
// stores 0, and "0.0001" rounds to 0 but is raised to 1. On an error TimeoutMs keeps its earlier
// value.
std::string ApplyTimeout(TOptions& o, std::string v) {
  // strtod reports a range error only through errno and never clears it, so a value left by an
  // earlier call would otherwise reject a good number.
  errno = 0;
  char* end = nullptr;
  const double seconds = std::strtod(v.c_str(), &end);
  // The empty string needs its own test, because there the end pointer equals the end of the text
  // and looks like a full parse. Requiring the parse to reach the end refuses "5s". The isfinite
  // test is what stops "nan", which strtod accepts and which compares false against both limits.
  if (v.empty() || end != v.c_str() + v.size() || errno != 0 || !std::isfinite(seconds) || seconds < 0 ||
      seconds > kLongestTimeoutSeconds)
    return "option --timeout takes seconds, a number from 0 to " + std::to_string(kLongestTimeoutSeconds) + ", not '" +
           v + "'";
  // A positive time never rounds down to none.
  o.TimeoutMs = seconds > 0 ? std::max(1, static_cast<int>(std::lround(seconds * 1000))) : 0;
  return "";
}

// A whole number from low to high for the option name.
std::string ApplyWhole(int& into, std::string_view name, const std::string& v, int low, int high) {
  errno = 0;
  char* end = nullptr;
  // Base 10 is fixed, so "0x50" stops at the x and is refused. The result stays a long until the
  // range check has passed, so the later narrowing to int cannot change it.
  const long n = std::strtol(v.c_str(), &end, 10);
  if (v.empty() || end != v.c_str() + v.size() || errno != 0 || n < low || n > high)
    return "option " + std::string(name) + " takes a whole number from " + std::to_string(low) + " to " +
           std::to_string(high) + ", not '" + v + "'";
  into = static_cast<int>(n);
  return "";
}

// An option without a value that turns its field on.
template <bool TOptions::*Field>
std::string ApplySwitch(TOptions& o, std::string) {
  // The string parameter is ignored; a switch written with a value, such as --speak=1, is refused
  // in ReadCommandLine before it gets here.
  o.*Field = true;
  return "";
}

// An option whose value is its field's, as given.
template <auto Field>
std::string ApplyValue(TOptions& o, std::string v) {
  // No check at all: an empty value is stored as it is, and a backend name is not compared with
  // the known backends at this point.
  o.*Field = std::move(v);
  return "";
}

// A new option needs a row here and its own lines in the help texts, which are not generated from
// this table. The limits 80 to 450 and 1 to 200 also appear in the help and must change together
// with it.
constexpr TOptionRule kOptionRules[] = {
    {"--help", false, ApplySwitch<&TOptions::Help>},
    {"-h", false, ApplySwitch<&TOptions::Help>},
    {"--version", false, ApplySwitch<&TOptions::Version>},
    {"--title", true, ApplyValue<&TOptions::Title>},
    {"--text", true, ApplyValue<&TOptions::Text>},
    {"--backend", true, ApplyValue<&TOptions::Backend>},
    {"--script", true, ApplyValue<&TOptions::ScriptPath>},
    {"--timeout", true, ApplyTimeout},
    {"--speak", false, ApplySwitch<&TOptions::Speak>},
    {"--speech-rate", true, [](TOptions& o, std::string v) { return ApplyWhole(o.SpeechRate, "--speech-rate", v, 80, 450); }},
    {"--speech-volume", true,
     [](TOptions& o, std::string v) { return ApplyWhole(o.SpeechVolume, "--speech-volume", v, 1, 200); }},
    {"--high-contrast", false, ApplySwitch<&TOptions::HighContrast>},
    {"--class", true,
     [](TOptions& o, std::string v) {
       // Unlike --title or --text, an explicit empty value is an error here, so "--class=" is
       // refused and the field is left alone.
       if (v.empty()) return std::string("option --class needs a name, not ''");
       o.WindowClass = std::move(v);
       return std::string();
     }},
    {"--parent", true,
     [](TOptions& o, std::string v) {
       if (v.empty()) return std::string("option --parent needs a window, not ''");
       o.Parent = std::move(v);
       return std::string();
     }},
};

// Names match exactly, with no abbreviations. The pointer returned refers to the static table and
// stays valid; null means the name is unknown.
const TOptionRule* FindOptionRule(std::string_view name) {
  for (const TOptionRule& rule : kOptionRules)
    if (rule.Name == name) return &rule;
  return nullptr;
}

// Ends with a newline, so that the generated --backend lines can follow directly.
constexpr const char* kHelpHead = R"(usage: edita [options]

Shows the touch-screen text editor and prints the resulting text (UTF-8) on standard output:
the existing text followed by what was typed after Enter, the existing text alone after the
exit key or Escape, nothing when the window was closed otherwise.

options:
  --title TEXT            the title line (UTF-8; default: the editor's own title)
  --text TEXT             the existing text (UTF-8; default: empty)
  --timeout SECONDS       after that long without a key, a touch or a press the dialog ends
                          as the exit key ends it (status 5); the title line counts down the
                          last 10 seconds, and any input gives the full time back (default:
                          none)
  --speak                 says the title and the text, each key's action, the timeout's
                          warning and the result aloud (espeak-ng, the default audio output;
                          the voice of the captions' language; also EDITA_SPEECH=1, or
                          EDITA_SPEECH=VOICE for an espeak-ng voice); three taps on the
                          title line within 1.5 s turn speech on or off at the kiosk
  --speech-rate WPM       how fast speech is, 80 to 450 words a minute (default:
                          EDITA_SPEECH_RATE, else espeak-ng's 175)
  --speech-volume N       how loud, 1 to 200 (default: EDITA_SPEECH_VOLUME, else 100);
                          keypad + and - change it while the dialog is open
  --high-contrast         white and yellow on black, the layout unchanged (also
                          EDITA_HIGH_CONTRAST=1)
  --class NAME            the class window managers match the window by (X's WM_CLASS
                          class, Wayland's app_id; default: edita)
  --parent WINDOW         the host's window the dialog is modal to and stays with: an X
                          window id (0x2a00004 or decimal), or on Wayland a handle the
                          host exported with xdg-foreign
)";

// The text starts right after the opening delimiter, since a line break there would print as a
// blank line in the middle of the option list.
constexpr const char* kHelpTail = R"(  --script FILE           headless input, one action a line ('-' reads standard input):
                            click NAME        press and release on the component NAME
                            press X Y         pointer down at window coordinates
                            release X Y       pointer up
                            move X Y          pointer moved while down
                            key KEY           a physical key as xdotool names it (Return,
                                              Escape, BackSpace, a, A, percent, shift+a, ...)
                            keydown KEY       a physical key pressed and held ...
                            keyup KEY         ... and let go
                            type TEXT         TEXT as typed characters
                            close             the system close command
                            screenshot F.png  the window as now drawn
                            wait MS           MS milliseconds pass, on the dialog's own
                                              clock: nothing sleeps
                          blank lines and lines starting with # are skipped; --script runs
                          without a display, on the backend headless, which takes a script
  --version               edita's version, then the package's version information
  --help                  this text
  --                      ends the options
Options take their value as the next argument or after '=' (--title=TEXT); given twice, the
last counts.

environment: EDITA_PACKAGE_PATH (folders searched first for the package, ':'-separated; then
the packages' folder beside the runtime library, its own folder, this program's folder and
../lib beside it), EDITA_BACKEND, EDITA_SCALE (the window's scale factor, also for screenshots),
EDITA_FONT_DIRS (extra font folders, ':'-separated; default Wine's fonts), EDITA_SPEECH (speech
output: 1, a voice name, or 0), EDITA_A11Y (1: serve screen readers through AT-SPI, 0: never;
unset: when the session's accessibility bus is enabled), LANGUAGE (en: English captions and voice).

exit status:
  0  ended with Enter; the result is printed
  1  left with the exit key or Escape, or closed by the system; the result (the existing text,
     or nothing after a system close) is printed
  5  the idle timeout ran out (--timeout); the existing text is printed
  2  a usage or environment error, nothing printed: a bad option or script line, a click on no
     component, a character with no Windows-1252 byte, no display reachable, the backend
     headless without --script, a package that cannot be loaded, a screenshot or the result
     that cannot be written
  3  the script ended with the dialog still open (it was closed; an empty line is printed)
  4  the dialog failed (the display lost, anything else inside it)
)";

// The --backend lines of the help, from the table of backends: the names, then the default
// rule, the backends that show windows first, wrapped as the rest of the help is.
std::string BackendHelp() {
  std::string names;
  for (const Win::TBackendInfo& info : Win::Backends())
    names += (names.empty() ? "" : "|") + std::string(info.Name);
  std::string rule = "where the window appears (default:";
  // Two passes over the same list put the backends that show windows first while keeping the
  // list's order within each group.
  for (const bool showsWindows : {true, false})
    for (const Win::TBackendInfo& info : Win::Backends())
      if (info.ShowsWindows == showsWindows)
        rule += " " + std::string(info.Name) + " " + std::string(info.Description) +
                (showsWindows ? "," : ";");
  rule += " also EDITA_BACKEND)";

  // 26 is the column where the descriptions start in the fixed help text, and 60 is the longest
  // line after that indent. With 55 characters on the line, a 4-letter word still fits (55 + 1 + 4
  // = 60) and a 5-letter one starts a new line.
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
  // The loop writes a line only when the next word overflows it, so the last one is still pending
  // here.
  return help + std::string(kIndent, ' ') + line + "\n";
}

}  // namespace

// The first element is already read as an option, so the caller must leave out the program's name.
// Reading stops after --help, so mistakes behind it go unreported while those before it still
// count. A repeated option overwrites the earlier value, but an invalid earlier one is still an
// error.
std::variant<TOptions, TUsageError> ReadCommandLine(std::span<const std::string> args) {
  TOptions options;
  for (std::size_t i = 0; i < args.size() && !options.Help; ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      if (i + 1 < args.size()) return TUsageError{"edita takes no arguments, only options: '" + args[i + 1] + "'"};
      break;
    }
    // A lone "-" is refused here, yet works as the value of --script, because a value is consumed
    // together with its option.
    if (arg.size() < 2 || arg[0] != '-') return TUsageError{"edita takes no arguments, only options: '" + arg + "'"};
    // --name=value: the name up to the first '='.
    const std::size_t equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    // Without an '=' the position is npos and substr gives the whole argument. "--title=a=b"
    // splits into "--title" and "a=b", while "-h=1" is not split and ends as an unknown option.
    const std::string name = arg.substr(0, equals);
    const TOptionRule* rule = FindOptionRule(name);
    if (rule == nullptr) return TUsageError{"unknown option '" + name + "'"};
    std::string value;
    if (!rule->TakesValue) {
      if (equals != std::string::npos) return TUsageError{"option " + name + " takes no value"};
    } else if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else {
      if (i + 1 >= args.size()) return TUsageError{"option " + name + " needs a value"};
      // The next argument is taken whatever it looks like: "--text --help" sets the text to
      // "--help". Advancing i keeps it from being read again as an option.
      value = args[++i];
    }
    if (std::string error = rule->Apply(options, std::move(value)); !error.empty()) return TUsageError{error};
  }
  return options;
}

std::string HelpText() { return kHelpHead + BackendHelp() + kHelpTail; }

}  // namespace Edita
