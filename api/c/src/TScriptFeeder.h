// A script of headless input played into the dialog one action at a time, as the dialog asks
// for input: a `click` finds its component where it is when it runs.
#pragma once

#include <string>
#include <vector>

#include "TScript.h"
#include "win/THeadlessBackend.h"

namespace EditaApi {

class TScriptFeeder {
 public:
  // Name is the script as messages call it (its path).
  TScriptFeeder(std::vector<Edita::TAction> actions, std::string name);

  // The backend's feeder: pushes the next actions' input while the queue is empty. An action
  // that fails ends the script and asks the window to close.
  void Feed(Win::THeadlessBackend& backend);

  // "NAME:LINE: what failed", or "" while nothing has.
  const std::string& Failure() const { return FFailure; }
  // Every action was handed over and the dialog still asked for input.
  bool RanOut() const { return FRanOut; }

 private:
  void Fail(const Edita::TAction& action, const std::string& message, Win::THeadlessBackend& backend);

  std::vector<Edita::TAction> FActions;
  std::string FName;
  std::size_t FNext = 0;
  std::string FFailure;
  bool FRanOut = false;
};

}  // namespace EditaApi
