// The editor told to those who cannot see it: what its keys are (their roles and names), what
// each key did, the dialog's opening and its ending, the idle timeout's warning and, on a long
// press of the title line, the text so far, said through the runtime's accessibility modules
// (Vcl::Accessibility()). It decides only what is said: the window shown and hidden, its texts
// changed and its keys pressed reach the modules from the runtime itself. A window has one only
// while a module is asked for.
#pragma once

#include <cstdint>
#include <vector>

#include "vcl/Accessibility.h"
#include "vcl/Classes.h"
#include "vcl/String.h"
#include "win/WinTypes.h"

namespace Vcl {
class TControl;
class TTimer;
}  // namespace Vcl

namespace Cli_Lum00731 {

class TfrmEdiTexto;

class TEditorAccessibility {
 public:
  explicit TEditorAccessibility(TfrmEdiTexto& form);

  // The window is shown: its title and existing text are said.
  void Opened();
  // Runs the window's own message handling for one message, and says what the input did once
  // the outermost message is handled (a key's click sends the window messages of its own).
  Win::LRESULT Dispatch(Win::UINT message, Win::WPARAM wParam, Win::LPARAM lParam);
  // The title line counts down: it shows the seconds left.
  void SecondsLeft(int seconds, const Vcl::String& shown);
  // The window closes: how it ended and what it returns.
  void Closed();

  // What the key does, for a screen reader: the glyph keys by their action, the others by
  // their caption ("" for those).
  static Vcl::String KeyName(const Vcl::TControl& key);

 private:
  struct TState {
    Vcl::String Text;
    bool CapsLock = false;
    bool Shift = false;
  };
  TState Capture() const;
  void After(Win::UINT message, Win::WPARAM wParam, Win::LPARAM lParam, const TState& before);
  void SayKey(const Vcl::TControl& key, const TState& before);
  void SayTyped(const TState& before);
  void Say(const Vcl::String& text, Vcl::TAnnouncementKind kind);
  void HoldTimer();

  void SayPending();

  struct TPending {
    Vcl::String Text;
    Vcl::TAnnouncementKind Kind;
  };
  std::vector<TPending> FPending;  // said once the frame that shows their cause is presented
  bool FPosted = false;

  TfrmEdiTexto& FForm;
  Vcl::TWeakRef<Vcl::TControl> FHeld;  // the control the pointer went down on
  Vcl::TTimer* FHoldTimer = nullptr;   // the long press on the title line
  int FDepth = 0;
  bool FWarned = false;  // the count's first second was said in full
};

}  // namespace Cli_Lum00731
