// What a form tells the people who cannot see it, and the modules that tell them: speech and the
// screen readers' bridge, each a library of its own loaded only when asked for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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
  // Something to say, UTF-8, in the espeak-ng voice given ("pt-br", "en"); a newer
  // announcement interrupts an older one still being said.
  virtual void Announce(std::string_view textUtf8, std::string_view voice, TAnnouncementKind kind) {}
  // Waits up to timeoutMs until everything announced has been said: for a program about to
  // end, once its dialog is gone. Never called while a dialog is open.
  virtual void Finish(int timeoutMs) {}
};

// The modules of the process, loaded on first use after they are asked for:
// - speech (libedita_speech.so) when SetSpeechOption or, with none given, EDITA_SPEECH asks;
// - the AT-SPI bridge (libedita_atspi.so) with EDITA_A11Y=1, or unless EDITA_A11Y=0 where a
//   session bus is reachable (DBUS_SESSION_BUS_ADDRESS, its socket file there) and the desktop's
//   accessibility bus says it is enabled (the module asks, and stays idle when it is not).
// Neither asked for: nothing is loaded, and Requested() is false.
class TAccessibility {
 public:
  // The speech setting of the next dialogs, as edita_options.speech gives it: nullptr leaves it
  // to EDITA_SPEECH; "" or "0" off; "1" on, in the voice of the dialog's language; any other
  // value on, in the espeak-ng voice of that name.
  void SetSpeechOption(const char* value);
  // The espeak-ng voice asked for in place of the dialog's language, or "" for none.
  std::string VoiceOverride() const;
  // True when speech or the screen readers' bridge is asked for.
  bool Requested();
  bool SpeechRequested() const;

  // Each of the loaded modules (loading them first); Announce only while speech is asked for.
  void FormShown(TForm& form);
  void FormHidden(TForm& form);
  void TextChanged(TControl& control, const String& before);
  void Pressed(TControl& control, bool down);
  void Announce(std::string_view textUtf8, std::string_view voice, TAnnouncementKind kind);
  // Each loaded module's Finish; nothing is loaded for it.
  void Finish(int timeoutMs);

 private:
  const std::vector<TAccessibilityModule*>& Modules();
  void Load(const char* file, const char* entry, bool quiet, TAccessibilityModule*& slot);
  bool FSpeechOptionSet = false;
  std::string FSpeechOption;
  TAccessibilityModule* FSpeech = nullptr;
  TAccessibilityModule* FAtSpi = nullptr;
  bool FSpeechTried = false;
  bool FAtSpiTried = false;
  std::vector<TAccessibilityModule*> FModules;
};

// The process's one, never destroyed.
TAccessibility& Accessibility();

}  // namespace Vcl
