// edita's command line: the options it takes, read into TOptions before anything else happens,
// and the help text that lists them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <variant>

namespace Edita {

// What the command line asks for, as written; only what the command line alone can tell is
// checked (an option's name, a value present, --timeout a number).
struct TOptions {
  bool Help = false;                   // --help, -h: print HelpText() and do nothing else
  bool Version = false;                // --version: print the package's version information
  std::string Title;                   // --title, UTF-8
  std::string Text;                    // --text, UTF-8
  std::optional<std::string> Backend;  // --backend; unset: EDITA_BACKEND's choice
  std::string ScriptPath;              // --script; "-" is standard input, empty none
  int TimeoutMs = 0;                   // --timeout, in seconds there; 0 none
  bool Speak = false;                  // --speak: speech output on (else EDITA_SPEECH decides)
  int SpeechRate = 0;                  // --speech-rate, words a minute; 0: EDITA_SPEECH_RATE decides
  int SpeechVolume = 0;                // --speech-volume, 1 to 200; 0: EDITA_SPEECH_VOLUME decides
  bool HighContrast = false;           // --high-contrast (else EDITA_HIGH_CONTRAST decides)
  std::string WindowClass;             // --class: the window's class (empty: "edita")
  std::string Parent;                  // --parent: the host's window the dialog is modal to
};

// A command line edita cannot follow; the message says why.
struct TUsageError {
  std::string Message;
};

// Reads the arguments that follow the program's name: "--name value" or "--name=value", the
// last of an option repeated counting, "--" ending the options (edita takes no other
// arguments). The first bad one is the error; --help ends the reading, so what follows it is
// never looked at.
std::variant<TOptions, TUsageError> ReadCommandLine(std::span<const std::string> args);

// What --help prints.
std::string HelpText();

}  // namespace Edita
