// A reference model of the text-entry dialog, written from the dialog's rules alone and sharing
// no code with the editor: the case state, the edit line, the letter captions and the result,
// as the window's input (pointer, key-down, character, close request) and time passing change
// them. What each key does is the model's own; only where the keys sit comes from the tests'
// key table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/Keys.h"

namespace EditaModel {

// What a key of the on-screen keyboard does when it is clicked.
enum class TKeyAction { Type, CCedilla, BackSpace, Clear, Filter, Confirm, Leave, Shift, CapsLock };

struct TModelKey {
  std::string_view Name;
  TKeyAction Action;
  std::uint8_t Code;            // Type: the character the key carries (letters as upper case)
  const TestKeys::TKey* Place;  // where it sits in the window's client area
  // Held this long the key clicks, then again every RepeatIntervalMs while it stays held on
  // the key, and its release clicks nothing; 0: it clicks on release only.
  int RepeatDelayMs = 0;
  int RepeatIntervalMs = 0;
};

// The key under a point of the client area, or null.
const TModelKey* ModelKeyAt(int x, int y);

// How a dialog ended.
enum class TEnding { Open, Confirmed, Left, CloseRequested };

class TDialogModel {
 public:
  // A dialog just prepared and shown on the existing text: caps lock off, the shift armed.
  explicit TDialogModel(std::string existing);

  // The window's input, one message at a time. Once the dialog has closed nothing more
  // reaches it.
  void PointerDown(int x, int y);
  void PointerMove(int x, int y);
  void PointerUp(int x, int y);
  // The window lost the pointer (focus went elsewhere): a held key comes up without a click.
  void PointerCancel();
  void KeyDown(std::uint16_t virtualKey);
  void KeyUp(std::uint16_t virtualKey);
  void Char(std::uint8_t code);
  void CloseRequest();
  // Milliseconds passing with no input; inputBehind: input is queued right behind the wait,
  // there the moment it ends.
  void Wait(int ms, bool inputBehind = false);

  bool CapsLock() const { return FCapsLock; }
  bool Shift() const { return FShift; }
  const std::string& EditLine() const { return FEditLine; }
  const std::string& Existing() const { return FExisting; }
  // The letter keys and the c-cedilla key show upper case.
  bool CaptionsUpper() const { return FCaptionsUpper; }
  // The caption the letter key "sbt" + letter shows; letter is 'a' to 'z'.
  std::string LetterCaption(char letter) const;
  std::string CCedillaCaption() const;
  bool Closed() const { return FEnding != TEnding::Open; }
  TEnding Ending() const { return FEnding; }
  // What EditaTexto returns once the dialog has closed.
  const std::string& Result() const { return FResult; }
  // Clicks made by keys held down, so far.
  int Repeats() const { return FRepeats; }

  static bool Accepted(std::uint8_t code);

 private:
  void Click(const TModelKey& key);
  void KeyPress(std::uint8_t code);
  void ToggleShift();
  void ToggleCapsLock();
  void Confirm();
  void Leave();

  std::string FExisting;
  std::string FEditLine;
  std::string FResult;
  bool FCapsLock = false;
  bool FShift = false;
  bool FCaptionsUpper = false;
  TEnding FEnding = TEnding::Open;
  const TModelKey* FPressed = nullptr;  // the key a pointer press went down on
  // The pressed key repeats: it has not left the key since it went down.
  bool FRepeating = false;
  bool FRepeated = false;  // the pressed key has clicked by repeating
  int FNextRepeatMs = 0;   // until its next click
  int FRepeats = 0;
};

}  // namespace EditaModel
