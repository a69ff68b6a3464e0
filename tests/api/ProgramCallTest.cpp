// The C interface's entry point for the edita program (EditaProgram.h), linked in as edita links
// it: its option names in the messages, a script it read itself, the platform's choice of
// backend and its words, with the public flags of a strict script and a check.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "CApiHarness.h"
#include "EditaProgram.h"
#include "edita/edita.h"
#include "win/Backend.h"

namespace {

using CApiHarness::CallWith;
using CApiHarness::TAnswer;
using CApiHarness::TEnvironment;

// Passes an empty string as the first argument and the case's text as the second. CallWith
// supplies the places for the result and the ending, and the answer carries status, text and error
// message together, so a test can check all three from one call.
TAnswer Call(const char* text, const edita_options& options, const EditaProgram::TProgramCall& program) {
  return CallWith([&](char** result, edita_ending* ending) {
    return EditaProgram::EditText("", text, &options, program, result, ending);
  });
}

class ProgramCallTest : public ::testing::Test {
 protected:
  // Runs after the test body even when an expectation failed, so a backend left set does not carry
  // over into the next test. The shutdown's status is checked first, with the last error as the
  // failure text, and only then is the backend cleared.
  void TearDown() override {
    EXPECT_EQ(edita_shutdown(), EDITA_OK) << edita_last_error();
    Win::SetBackend(nullptr);
  }
};

TEST_F(ProgramCallTest, WhatOnlyTheProgramAsksOfACall) {
  // These are named objects so that they last to the end of the test: both the table and the loop
  // after it count on no display being named and no backend being chosen by the environment.
  const TEnvironment display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr),
      backend("EDITA_BACKEND", nullptr);
  struct TCase {
    const char* Name;
    const char* Text;
    // Receives options already initialised and a default program call, so a case states only what
    // differs from the defaults.
    std::function<void(edita_options&, EditaProgram::TProgramCall&)> Set;
    edita_status Status;
    // An empty string matches every message, so the cases that expect EDITA_OK do not check the
    // error text.
    const char* Message;  // where the message starts
    // nullptr demands that no result came back at all, which differs from an empty result.
    const char* Result;   // nullptr: none
  };
  using TCall = EditaProgram::TProgramCall;
  // Some cases pin which check wins. 'ā' alone fails with EDITA_ERROR_ENCODING, but with the
  // backend "vnc" the same text must give EDITA_ERROR_ARGUMENT, so the backend is judged first.
  const TCase cases[] = {
      {"option names", "ā", [](edita_options&, TCall& p) { p.TextName = "--text"; }, EDITA_ERROR_ENCODING,
       "--text: at byte 0, the character 'ā' (U+0101) has no Windows-1252 byte", nullptr},
      {"script text", "", [](edita_options& o, TCall& p) { o.script = "standard input"; p.ScriptText = "type ab\njump\n"; },
       EDITA_ERROR_SCRIPT, "standard input:2: ", nullptr},
      {"script text alone", "x", [](edita_options&, TCall& p) { p.ScriptText = "type ab\nkey Return\n"; }, EDITA_OK,
       "", "xAb"},
      {"the backend before the text", "ā", [](edita_options& o, TCall&) { o.backend = "vnc"; }, EDITA_ERROR_ARGUMENT,
       "the option backend names no backend", nullptr},
      {"strict, ran out", "x", [](edita_options& o, TCall& p) { p.ScriptText = "type ab\n"; o.flags = EDITA_SCRIPT_STRICT; },
       EDITA_SCRIPT_LEFT_OPEN, "the script ended with the dialog open", nullptr},
      {"strict, an action failed", "x", [](edita_options& o, TCall& p) {
         // The failing click is the script's second line, hence ":2:" in the message. The Return
         // after it would have entered the text, yet the call must still report the failure and
         // give no result.
         p.ScriptText = "type ab\nclick sbtNada\nkey Return\n";
         o.flags = EDITA_SCRIPT_STRICT;
       }, EDITA_ERROR_SCRIPT_ACTION, "the script:2: no component named 'sbtNada' in the window", nullptr},
      {"strict, entered", "x", [](edita_options& o, TCall& p) { p.ScriptText = "key Return\n"; o.flags = EDITA_SCRIPT_STRICT; },
       EDITA_OK, "", "x"},
      {"strict, not headless", "", [](edita_options& o, TCall& p) {
         // DISPLAY is unset here, yet the expected error is about the script, not the display: the
         // mismatch has to be found before any attempt to open x11.
         o.backend = "x11";
         p.ScriptText = "key Return\n";
         o.flags = EDITA_SCRIPT_STRICT;
       }, EDITA_ERROR_SCRIPT_BACKEND, "a script drives the backend 'headless', not 'x11'", nullptr},
      {"platform, unknown backend", "", [](edita_options& o, TCall& p) { o.backend = "vnc"; p.PlatformBackend = true; },
       EDITA_ERROR_ARGUMENT, "unknown backend 'vnc': choose headless, wayland, x11 or sdl", nullptr},
      {"platform, no display", "", [](edita_options& o, TCall& p) { o.backend = "x11"; p.PlatformBackend = true; },
       EDITA_ERROR_NO_DISPLAY, "DISPLAY is not set, so there is no X display to open; use --backend headless", nullptr},
      {"check only", "abc", [](edita_options& o, TCall& p) { p.ScriptText = "key Return\n"; o.flags = EDITA_CHECK_ONLY; },
       EDITA_OK, "", nullptr},
      {"check only, bad script", "abc", [](edita_options& o, TCall& p) { p.ScriptText = "jump\n"; o.flags = EDITA_CHECK_ONLY; },
       EDITA_ERROR_SCRIPT, "the script:1: ", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Fresh for each case, so flags or a script set by one cannot reach the next.
    edita_options options;
    edita_options_init(&options);
    TCall program;
    c.Set(options, program);
    const TAnswer a = Call(c.Text, options, program);
    EXPECT_EQ(a.Status, c.Status) << a.Error;
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test.
    EXPECT_EQ(a.Error.rfind(c.Message, 0), 0u) << a.Error;
    EXPECT_EQ(a.Text, c.Result ? std::optional<std::string>(c.Result) : std::nullopt);
    EXPECT_FALSE(Win::HasBackend());  // a scripted call's backend is its own, a check makes none
  }
  // With no display nothing is shown, with or without the platform's words: a dialog nobody
  // can see answers nothing.
  if (Win::DisplayReachable()) GTEST_SKIP() << "a DRM device is usable here: a display is reachable";
  // Neither a script nor a backend is given, so the call has to look for a display itself. The
  // table has already run by now, so a skip above loses only these two calls.
  for (const bool platform : {false, true}) {
    edita_options options;
    edita_options_init(&options);
    TCall program;
    program.PlatformBackend = platform;
    const TAnswer a = Call("abc", options, program);
    EXPECT_EQ(a.Status, EDITA_ERROR_NO_DISPLAY) << a.Error;
    EXPECT_EQ(a.Text, std::nullopt);
    EXPECT_NE(a.Error.find("neither DISPLAY nor WAYLAND_DISPLAY names one"), std::string::npos) << a.Error;
    // The advice depends on the caller: with the platform's words it names the command-line
    // option, otherwise the backend's name as a host would set it.
    EXPECT_NE(a.Error.find(platform ? "use --backend headless" : "the backend \"headless\" runs without one"),
              std::string::npos)
        << a.Error;
  }
}

}  // namespace
