// The headless backend's input script: one action a line, read in full before the dialog
// opens so that a bad line is reported before anything happens.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "win/Backend.h"

namespace Edita {

struct TAction {
  enum class TKind {
    Click,
    Press,
    Release,
    Move,
    Key,
    KeyDown,
    KeyUp,
    Type,
    Close,
    Screenshot,
    Wait
  };
  TKind Kind = TKind::Close;
  int Line = 0;
  std::string Name;  // Click: the component; Screenshot: the file
  int X = 0, Y = 0;
  int WaitMs = 0;  // Wait: milliseconds of the dialog's clock
  std::vector<Win::TInputEvent> Events;  // Key, KeyDown, KeyUp and Type: what the keyboard produces
};

class EScriptError : public std::runtime_error {
 public:
  EScriptError(int line, const std::string& message)
      : std::runtime_error(message), Line(line) {}
  int Line;
};

// Parses the whole script; throws EScriptError naming the first bad line.
std::vector<TAction> ParseScript(std::string_view text);

// What a US-layout keyboard produces for an X keysym name such as "Return", "a", "A",
// "percent" or "shift+5", as xdotool types it: Shift held where the keysym needs it. Throws
// std::invalid_argument for a name it does not know.
std::vector<Win::TInputEvent> KeyEvents(std::string_view keyName);
// The same key's two halves: pressed and held (Shift first where it is needed, the key, its
// character), then let go (the key, then Shift). KeyEvents is the one followed by the other.
std::vector<Win::TInputEvent> KeyDownEvents(std::string_view keyName);
std::vector<Win::TInputEvent> KeyUpEvents(std::string_view keyName);

}  // namespace Edita
