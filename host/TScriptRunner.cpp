/*
 * Plays a parsed script into the headless backend. Feed performs actions in order for as long as
 * the backend has no input pending, and FNext remembers the place between calls. A failed action
 * is reported on standard error, drops the rest of the script and asks for a close.
 */
#include "TScriptRunner.h"

#include <exception>
#include <iostream>
#include <utility>

#include "vcl/TForm.h"
#include "vcl/TScreen.h"

namespace Edita {

TScriptRunner::TScriptRunner(std::vector<TAction> actions, std::string name)
    : FActions(std::move(actions)), FName(std::move(name)) {}

void TScriptRunner::Feed(Win::THeadlessBackend& backend) {
  while (FNext < FActions.size() && backend.Pending() == 0) {
    // FNext moves on before the action runs, so the end position that Fail sets is not
    // overwritten.
    if (!Perform(FActions[FNext++], backend)) {
      backend.PushClose();
      return;
    }
  }
  // Waits for the last action's input to be taken before the script counts as run out.
  if (FNext >= FActions.size() && backend.Pending() == 0) FRanOut = true;
}

bool TScriptRunner::Perform(const TAction& a, Win::THeadlessBackend& backend) {
  using K = Win::TInputEvent::TKind;
  // Looked up anew for each action; null while no form is active.
  Vcl::TForm* form = Vcl::Screen->ActiveForm();
  switch (a.Kind) {
    case TAction::TKind::Click: return Click(a, form, backend);
    case TAction::TKind::Press: backend.Push({K::PointerDown, Win::NullWindow, a.X, a.Y}); break;
    case TAction::TKind::Release: backend.Push({K::PointerUp, Win::NullWindow, a.X, a.Y}); break;
    case TAction::TKind::Move: backend.Push({K::PointerMove, Win::NullWindow, a.X, a.Y}); break;
    case TAction::TKind::Key:
    case TAction::TKind::Type:
      for (const Win::TInputEvent& e : a.Events) backend.Push(e);
      break;
    case TAction::TKind::Close: backend.PushClose(); break;
    case TAction::TKind::Screenshot: return Screenshot(a, form);
  }
  return true;
}

// A press and release at the middle of the component, wherever it is now.
bool TScriptRunner::Click(const TAction& a, Vcl::TForm* form, Win::THeadlessBackend& backend) {
  // A component that isn't a TControl has no position to press, so it fails like an unknown name.
  auto* control = form ? dynamic_cast<Vcl::TControl*>(form->FindComponent(a.Name)) : nullptr;
  if (control == nullptr) return Fail(a, "no component named '" + a.Name + "' in the window");
  const int x = control->Left() + control->Width() / 2, y = control->Top() + control->Height() / 2;
  backend.PushPointerClick(x, y);
  return true;
}

// The window as it is drawn once what is pending is painted; nothing before a window opens.
bool TScriptRunner::Screenshot(const TAction& a, Vcl::TForm* form) {
  if (form == nullptr) return true;
  try {
    form->Update();
    Win::WritePngFile(a.Name, form->Image());
  } catch (const std::exception& e) {
    return Fail(a, e.what());
  }
  return true;
}

// Always returns false, so callers can return its result directly to stop Feed.
bool TScriptRunner::Fail(const TAction& a, const std::string& message) {
  std::cerr << "edita: " << FName << ":" << a.Line << ": " << message << "\n";
  FFailed = true;
  FNext = FActions.size();
  return false;
}

}  // namespace Edita
