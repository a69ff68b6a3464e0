// What a form tells the people who cannot see it, and the modules that tell them: speech and the
// screen readers' bridge, each a library of its own loaded only when asked for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/String.h"

namespace Vcl {

class TForm;
class TControl;

// What an announcement says, so a module can weigh it against the ones before.
enum class TAnnouncementKind {
  Opened,    // a dialog appeared: its title and its text
  Key,       // what the key just pressed did
  Warning,   // time is running out
  ReadBack,  // the text so far, asked for
  Ended,     // how the dialog ended and what it returns
  Hint,      // how to use the dialog: said after what is being said, dropped by anything newer
};

// How fast and how loud speech is: espeak-ng's words a minute (80 to 450) and its volume (0 to
// 200, 100 as recorded); 0 leaves either as espeak-ng has it.
struct TSpeechParameters {
  int Rate = 0;
  int Volume = 0;
};

// A key of the keyboard as a form receives it: pressed (Down, Key a virtual-key code, Repeat for
// auto-repeat) or let go (Up), or the character a press typed (Char, one Windows-1252 byte).
struct TKeyInput {
  enum class TKind { Down, Up, Char };
  TKind Kind = TKind::Down;
  std::uint16_t Key = 0;
  std::uint8_t Char = 0;
  bool Repeat = false;
};

// A module: called on the GUI thread only, from the modal loop, and never blocking it (what
// takes time runs beside the loop). Every call has a default that does nothing.
class TAccessibilityModule {
 public:
  virtual ~TAccessibilityModule() = default;
  // A form is shown, or hidden (closed).
  virtual void FormShown(TForm& form) {}
  virtual void FormHidden(TForm& form) {}
  // The text a control shows changed (the edit line); before is what it showed.
  virtual void TextChanged(TControl& control, const String& before) {}
  // A control is held down (true) or let go (false).
  virtual void Pressed(TControl& control, bool down) {}
  // A toggle button was checked or unchecked (TControl::AccessibleChecked).
  virtual void CheckedChanged(TControl& control) {}
  // A key reaches a form, before the form acts on it; true takes it (a screen reader's own
  // command), and the form never sees it.
  virtual bool KeyInput(TForm& form, const TKeyInput& key) { return false; }
  // Something to say, UTF-8, in the espeak-ng voice given ("pt-br", "en"); a newer
  // announcement interrupts an older one still being said.
  virtual void Announce(std::string_view textUtf8, std::string_view voice, TAnnouncementKind kind) {}
  // How the announcements from now on are said.
  virtual void SetSpeechParameters(const TSpeechParameters& parameters) {}
  // Waits up to timeoutMs until everything announced has been said: for a program about to
  // end, once its dialog is gone. Never called while a dialog is open.
  virtual void Finish(int timeoutMs) {}
};

// Whether the screen readers' bridge serves the process: not asked for (EDITA_A11Y=0, or no
// session bus), still being asked of the session bus, or on.
enum class TScreenReaders { Off, Asking, On };

class TAccessibilityStatusQuery;

// The modules of the process, loaded when they are asked for:
// - speech (libedita_speech.so) when SetSpeechOption or, with none given, EDITA_SPEECH asks,
//   as the first form is shown;
// - the AT-SPI bridge (libedita_atspi.so) as the first form is shown with EDITA_A11Y on
//   (anything but "" and "0"); with EDITA_A11Y unset or empty where a session bus is named
//   (DBUS_SESSION_BUS_ADDRESS, its socket file there), once the first frame is out and the
//   bus, asked without blocking from the modal loop, says that accessibility or a screen reader
//   is enabled (org.a11y.Status IsEnabled, ScreenReaderEnabled; a bus whose accessibility
//   launcher is not running says no, and nothing is started for the asking; one that has not
//   answered within kBusPatienceMs says no too).
// Neither asked for: nothing is loaded, and Requested() is false. EDITA_A11Y is read once, on
// the first use of Accessibility().
class TAccessibility {
 public:
  TAccessibility();
  ~TAccessibility();
  // The speech setting of the next dialogs, as edita_options.speech gives it: nullptr leaves it
  // to EDITA_SPEECH; "" or "0" off; "1" on, in the voice of the dialog's language; any other
  // value on, in the espeak-ng voice of that name.
  void SetSpeechOption(const char* value);
  // Speech turned on or off at the kiosk (three taps on a dialog's title line), over the option
  // and EDITA_SPEECH, for the rest of the process.
  void SetSpeechOn(bool on);
  // How fast and loud speech is (edita_options, EDITA_SPEECH_RATE, EDITA_SPEECH_VOLUME); passed
  // to the speech module as it loads and whenever it changes.
  void SetSpeechParameters(const TSpeechParameters& parameters);
  TSpeechParameters SpeechParameters() const;
  // The high-contrast look of the next dialogs: 1 on, -1 off, 0 EDITA_HIGH_CONTRAST decides
  // ("1" on; unset, "" or "0" off; anything else a note, and off).
  void SetHighContrastOption(int option) { FHighContrastOption = option; }
  bool HighContrast() const;
  // The espeak-ng voice asked for in place of the dialog's language, or "" for none.
  std::string VoiceOverride() const;
  // True when speech or the screen readers' bridge is asked for, or may be (the bus is asked).
  bool Requested();
  bool SpeechRequested() const;
  TScreenReaders ScreenReaders() const { return FScreenReaders; }
  // Screen readers asked for by EDITA_A11Y itself, not found on the bus.
  bool ScreenReadersForced() const { return FScreenReadersForced; }

  // Raised by the runtime itself (TForm, TControl), for every form, and passed to the modules
  // loaded: a form shown or hidden (the first form shown loads what is asked for), the caption
  // of a control or form changed (before: what it was), a control held down or let go.
  void FormShown(TForm& form);
  void FormHidden(TForm& form);
  void TextChanged(TControl& control, const String& before);
  void Pressed(TControl& control, bool down);
  void CheckedChanged(TControl& control);
  // True when a loaded module took the key (TAccessibilityModule::KeyInput).
  bool KeyInput(TForm& form, const TKeyInput& key);
  // Said by a dialog: spoken while speech is asked for; a warning is also passed to the other
  // modules (the screen readers' bridge raises it as an announcement).
  void Announce(std::string_view textUtf8, std::string_view voice, TAnnouncementKind kind);
  // Each loaded module's Finish; nothing is loaded for it.
  void Finish(int timeoutMs);

  // A module of the program's own, told everything from now on as the loaded ones are; it
  // must outlive its use (RemoveModule).
  void AddModule(TAccessibilityModule& module);
  void RemoveModule(TAccessibilityModule& module);

 private:
  const std::vector<TAccessibilityModule*>& Modules();
  TAccessibilityModule* Load(const char* title, const char* file, const char* entry, bool quiet);
  void AskTheBus();
  void Answered(bool enabled);
  void LoadAtSpi(bool quiet);
  int FHighContrastOption = 0;
  int FSpeechOn = -1;  // turned on (1) or off (0) at the kiosk, or -1
  TSpeechParameters FSpeechParameters;
  bool FSpeechParametersSet = false;
  bool FSpeechOptionSet = false;
  std::string FSpeechOption;
  TScreenReaders FScreenReaders = TScreenReaders::Off;
  bool FScreenReadersForced = false;  // by EDITA_A11Y, not by the bus
  TAccessibilityModule* FSpeech = nullptr;
  bool FSpeechTried = false;
  bool FAtSpiTried = false;
  bool FBusAsked = false;
  TAccessibilityStatusQuery* FQuery = nullptr;  // while the bus is asked
  std::int64_t FQueryDeadlineMs = 0;            // when a bus that has not answered counts as no
  std::vector<TWeakRef<TForm>> FShown;          // for a module loaded while they show
  std::vector<TAccessibilityModule*> FModules;
};

// The process's one, never destroyed.
TAccessibility& Accessibility();

}  // namespace Vcl
