// The editor told to those who cannot see it: what its keys are (their roles and names), what
// each key did, the dialog's opening and its ending, the idle timeout's warning, the review and
// spelling of the text, said through the runtime's accessibility modules (Vcl::Accessibility()).
// It decides only what is said: the window shown and hidden, its texts changed and its keys
// pressed reach the modules from the runtime itself. Every window has one, so that three taps on
// the title line can turn speech on with nothing configured; it says nothing and changes nothing
// while no module is asked for.
//
// With speech on, the keys are explored by touch: a touch or a slide onto a key says it (what
// exit, clear, % and Enter will do), lifting the finger on a key types it, lifting it elsewhere
// types nothing and says so. On the title line: three taps within kTapsMs turn speech on or off;
// a press held kReviewMs reviews (title, existing text, typed text), held twice as long spells
// the typed text. Home (or F1) reviews and End spells from a physical keyboard.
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
}  // namespace Cli_Lum00731
namespace Dll {
class TBlendedBitBtn;
}
namespace Cli_Lum00731 {
using Dll::TBlendedBitBtn;

class TEditorAccessibility {
 public:
  explicit TEditorAccessibility(TfrmEdiTexto& form);

  // The window is shown: its title and existing text are said.
  void Opened();
  // Runs the window's own message handling for one message, and says what the input did once
  // the outermost message is handled (a key's click sends the window messages of its own).
  // With no module asked for, only presses are looked at.
  Win::LRESULT Dispatch(Win::UINT message, Win::WPARAM wParam, Win::LPARAM lParam);
  // The title line counts down: it shows the seconds left.
  void SecondsLeft(int seconds, const Vcl::String& shown);
  // The keys were relabelled or the case state changed: Shift's and Caps Lock's checked
  // states and, while a module is asked for, each key's description follow.
  void Relabelled();
  // The window closes: how it ended and what it returns.
  void Closed();

  // What the key does, for a screen reader: the glyph keys by their action, the others by
  // their caption ("" for those).
  static Vcl::String KeyName(const Vcl::TControl& key);

  // Whether speech is on now, asked for or turned on at the kiosk.
  static bool Speaking();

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
  // Explore by touch: handled here, never reaching the keys; false for what is not.
  bool Explore(Win::UINT message, Win::LPARAM lParam);
  void Touched(TBlendedBitBtn* key);
  void TitleTapped();
  void Review();
  void Spell();
  void ChangeVolume(bool louder);
  Vcl::String Described(const TBlendedBitBtn& key) const;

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
  int FHoldStage = 0;               // what the long press has said: 1 the review, 2 the spelling
  std::vector<std::int64_t> FTaps;  // the title line's last taps, for the three that toggle speech
  bool FExploring = false;          // a finger is down on the keyboard, speech on
  Vcl::TWeakRef<TBlendedBitBtn> FTouched;  // the key under it
  bool FVolumeKeyDown = false;  // keypad + or - changed the volume: its character is no input
  bool FHinted = false;         // the opening's sentence on how to use the keyboard was said
  bool FWarned = false;  // the count's first second was said in full
};

}  // namespace Cli_Lum00731
