// Feeds the headless backend from the script, one action at a time, as the dialog asks for
// input: so `click` finds components where they are when it runs.
#pragma once

#include <string>
#include <vector>

#include "TScript.h"
#include "win/THeadlessBackend.h"

namespace Vcl {
class TForm;
}

namespace Edita {

class TScriptRunner {
 public:
  // name: what messages call the script (its file, or "standard input").
  TScriptRunner(std::vector<TAction> actions, std::string name);

  // The headless backend's feeder: hands it the next actions until it has input to deliver.
  void Feed(Win::THeadlessBackend& backend);

  // An action failed, reported on standard error: the rest were dropped and the window closed.
  bool Failed() const { return FFailed; }
  // Every action was handed over and the dialog still asked for input.
  bool RanOut() const { return FRanOut; }

 private:
  // Each returns false when the action failed (reported): the script stops there.
  bool Perform(const TAction& a, Win::THeadlessBackend& backend);
  bool Click(const TAction& a, Vcl::TForm* form, Win::THeadlessBackend& backend);
  bool Screenshot(const TAction& a, Vcl::TForm* form);
  bool Fail(const TAction& a, const std::string& message);

  std::vector<TAction> FActions;
  std::string FName;
  std::size_t FNext = 0;
  bool FFailed = false;
  bool FRanOut = false;
};

}  // namespace Edita
