// What the tests of the C interface share: one call's answer, everything it wrote, and an
// environment variable set for one test.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "edita/edita.h"

namespace CApiHarness {

// What a call that fails leaves in the ending: the value it had. No call here that asks for no
// idle timeout ends with it, so it shows the ending unwritten.
inline constexpr edita_ending kUnwritten = EDITA_TIMED_OUT;

// One call's answer, everything it wrote.
struct TAnswer {
  edita_status Status = EDITA_OK;
  std::optional<std::string> Text;  // nothing: *result was left NULL
  edita_ending Ending = kUnwritten;
  std::string Error;
};

// Calls edita_edit_text, or another function of its arguments (edit).
template <typename F>
TAnswer CallWith(F&& edit) {
  TAnswer answer;
  char* result = reinterpret_cast<char*>(&answer);  // must be overwritten, with NULL on failure
  answer.Status = edit(&result, &answer.Ending);
  if (result != nullptr) answer.Text = result;
  edita_free(result);
  answer.Error = edita_last_error();
  return answer;
}

inline TAnswer Call(const char* title, const char* text, const edita_options* options) {
  return CallWith([&](char** result, edita_ending* ending) { return edita_edit_text(title, text, options, result, ending); });
}

// An environment variable set, or unset, for one test.
class TEnvironment {
 public:
  TEnvironment(const char* name, const char* value) : FName(name) {
    if (const char* old = std::getenv(name)) FOld = old;
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~TEnvironment() {
    if (FOld)
      setenv(FName, FOld->c_str(), 1);
    else
      unsetenv(FName);
  }

 private:
  const char* FName;
  std::optional<std::string> FOld;
};

}  // namespace CApiHarness
