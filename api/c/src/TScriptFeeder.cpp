/*
 * Turns parsed script actions into input on the headless backend's queue, looking up the active
 * form only when an action's turn comes. The dialog's requests for input drive it through Feed,
 * and FNext keeps the place between calls. Once the dialog has returned, the caller reads Failure
 * and then RanOut to learn how the script went.
 */
#include "TScriptFeeder.h"

#include <exception>

#include "vcl/TForm.h"
#include "vcl/TScreen.h"

namespace EditaApi {

TScriptFeeder::TScriptFeeder(std::vector<Edita::TAction> actions, std::string name)
    : FActions(std::move(actions)), FName(std::move(name)) {}

void TScriptFeeder::Feed(Win::THeadlessBackend& backend) {
  using K = Win::TInputEvent::TKind;
  using A = Edita::TAction::TKind;
  // A screenshot queues nothing, so the loop runs on to the next action; queued input stops it, so
  // a later click sees the form that input left.
  while (FNext < FActions.size() && backend.Pending() == 0) {
    const Edita::TAction& action = FActions[FNext++];
    Vcl::TForm* form = Vcl::Screen->ActiveForm();
    switch (action.Kind) {
      case A::Click: {
        auto* control = form ? dynamic_cast<Vcl::TControl*>(form->FindComponent(action.Name)) : nullptr;
        if (control == nullptr) return Fail(action, "no component named '" + action.Name + "' in the window", backend);
        // Aims at the centre: Left 10 and Width 5 give x = 10 + 5 / 2 = 12.
        backend.PushPointerClick(control->Left() + control->Width() / 2, control->Top() + control->Height() / 2);
        break;
      }
      case A::Press:
        backend.Push({K::PointerDown, Win::NullWindow, action.X, action.Y});
        break;
      case A::Release:
        backend.Push({K::PointerUp, Win::NullWindow, action.X, action.Y});
        break;
      case A::Move:
        backend.Push({K::PointerMove, Win::NullWindow, action.X, action.Y});
        break;
      case A::Key:
      case A::Type:
        for (const Win::TInputEvent& e : action.Events) backend.Push(e);
        break;
      case A::Close:
        backend.PushClose();
        break;
      case A::Wait:
        backend.PushWait(action.WaitMs);
        break;
      case A::Screenshot:
        if (form == nullptr) break;
        try {
          // Pending painting is done first, so the image shows what earlier actions changed.
          form->Update();
          Win::WritePngFile(action.Name, form->Image());
        } catch (const std::exception& e) {
          return Fail(action, e.what(), backend);
        }
        break;
    }
  }
  // Input queued by the last action delays this to a later call; a final screenshot or an empty
  // script sets it at once.
  if (FNext >= FActions.size() && backend.Pending() == 0) FRanOut = true;
}

void TScriptFeeder::Fail(const Edita::TAction& action, const std::string& message, Win::THeadlessBackend& backend) {
  FFailure = FName + ":" + std::to_string(action.Line) + ": " + message;
  // Drops the remaining actions: failing on the second of five moves FNext from 2 to 5.
  FNext = FActions.size();
  backend.PushClose();
}

}  // namespace EditaApi
