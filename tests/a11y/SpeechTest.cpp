// Speech output end to end: edita --speak driven by scripts, each announcement synthesised into
// memory (EDITA_SPEECH_RECORD) and compared, in order, with what the dialog should have said.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunCommand.h"

namespace {

using TestProcess::ReadFile;
using TestProcess::RunCommand;
using TestProcess::ShellQuote;
using TestProcess::TRun;

struct TSaid {
  std::string Voice;
  std::string Text;
  long Samples = 0;
};

class SpeechTest : public ::testing::Test {
 protected:
  // Runs edita headless with the script, its announcements recorded; env is prefixed to the
  // command (after a clean slate: no session bus, no voice or language of the caller's).
  TRun Run(const std::string& script, const std::string& options, const std::string& env = "") {
    FBase = ::testing::TempDir() + "speech_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
            std::to_string(++FRuns);
    std::ofstream(FBase + ".script") << script;
    std::remove((FBase + ".said").c_str());
    const std::string cmd = "env -u DBUS_SESSION_BUS_ADDRESS -u EDITA_SPEECH -u LANGUAGE -u EDITA_A11Y EDITA_SPEECH_RECORD=" +
                            ShellQuote(FBase + ".said") + " " + env + " " + ShellQuote(EDITA_PROGRAM) +
                            " --backend headless --script " + ShellQuote(FBase + ".script") + " " + options;
    return RunCommand(cmd, FBase + ".err");
  }

  // What the last run said, in order: one line a synthesised announcement.
  std::vector<TSaid> Said() const {
    std::vector<TSaid> said;
    std::istringstream in(ReadFile(FBase + ".said"));
    for (std::string line; std::getline(in, line);) {
      TSaid s;
      const std::size_t a = line.find('\t'), b = line.rfind('\t');
      if (a == std::string::npos || b == a) {
        ADD_FAILURE() << "a record line without its three fields: " << line;
        continue;
      }
      s.Voice = line.substr(0, a);
      s.Text = line.substr(a + 1, b - a - 1);
      s.Samples = std::stol(line.substr(b + 1));
      said.push_back(s);
    }
    return said;
  }

  bool Recorded() const {
    struct stat st {};
    return stat((FBase + ".said").c_str(), &st) == 0;
  }

  std::string FBase;
  int FRuns = 0;
};

// The texts of the announcements, and that each was sound, in the voice expected.
void ExpectSaid(const std::vector<TSaid>& said, const std::string& voice, const std::vector<std::string>& texts) {
  std::vector<std::string> got;
  for (const TSaid& s : said) {
    got.push_back(s.Text);
    EXPECT_EQ(s.Voice, voice) << s.Text;
    EXPECT_GT(s.Samples, 0) << "'" << s.Text << "' made no sound";
  }
  EXPECT_EQ(got, texts);
}

TEST_F(SpeechTest, EachStepOfADialogIsSaidInTheCaptionsLanguage) {
  struct TCase {
    const char* Name;
    const char* Script;
    const char* Options;
    const char* Env;
    const char* Voice;
    std::vector<std::string> Texts;
    const char* Printed;
  };
  // Open, three keys (two clicked, one typed), backspace, Enter. A click is a touch, which says
  // the key (what Enter, exit, clear and % will do), and a lift on it, which types it.
  const char* const typing = "click sbtq\nclick sbtw\nkey e\nclick spdBackSpace\nclick sbtEnter\n";
  const std::string hintPt = "Toque numa tecla para ouvi-la e levante o dedo para digitá-la.";
  const std::string hint = "Touch a key to hear it, lift your finger to type it.";
  const std::vector<std::string> typedEn = {
      "Text editor", hint, "capital Q", "capital Q", "w", "w", "e", "backspace", "backspace e",
      "Enter: confirms the text", "Enter: Qw"};
  const TCase cases[] = {
      {"Portuguese", typing, "--speak --title Pedido --text 'Obs: '", "", "pt-br",
       {"Pedido. Obs:", hintPt, "Q maiúsculo", "Q maiúsculo", "w", "w", "e", "apagar", "apagar e",
        "Enter: confirma o texto", "Enter: Obs: Qw"}, "Obs: Qw\n"},
      {"English", typing, "--speak", "LANGUAGE=en", "en", typedEn, "Qw\n"},
      {"EDITA_SPEECH=1", typing, "", "EDITA_SPEECH=1 LANGUAGE=en", "en", typedEn, "Qw\n"},
      {"a voice named", "key Return\n", "--text abc", "EDITA_SPEECH=en-us", "en-us",
       {"Editor de texto. abc", hintPt, "Enter: abc"}, "abc\n"},
      {"the other keys", "click sbtCapsLock\nclick sbta\nclick sbtCapsLock\nclick sbtEspaco\nclick sbtShift\n"
       "click sbtShift\nclick sbtPonto\nclick sbtCorrigir\nclick sbtFiltro\nkey BackSpace\nkey Delete\nkey Escape\n",
       "--speak --text 'Obs: '", "LANGUAGE=en", "en",
       {"Text editor. Obs:", hint, "Caps Lock", "Caps Lock on", "capital A", "capital A", "Caps Lock", "Caps Lock off",
        "space", "space", "Shift", "Shift", "Shift", "Shift off", "full stop", "full stop",
        "clear: erases all the typed text", "clear", "percent: replaces all the typed text", "percent",
        "backspace percent", "clear: empty text", "exit: Obs: "}, "Obs: \n"},
      // A press of a second on the title line reviews the dialog, and does nothing else.
      {"review", "type ab\npress 300 15\nwait 1000\nrelease 300 15\nkey Return\n", "--speak --text 'Obs: '",
       "LANGUAGE=en", "en",
       {"Text editor. Obs:", hint, "capital A", "b", "Text editor. existing text: Obs:. text: Ab", "Enter: Obs: Ab"},
       "Obs: Ab\n"},
      // Held twice as long, the typed text is spelt: capitals, digits one by one, every symbol named.
      {"spelling", "type 4711_a\nkey Home\npress 300 15\nwait 2000\nrelease 300 15\nkey End\nkey Return\n",
       "--speak", "LANGUAGE=en", "en",
       {"Text editor", hint, "4", "7", "1", "1", "underscore", "a", "Text editor. text: 4711_a",
        "Text editor. text: 4711_a", "4, 7, 1, 1, underscore, a", "4, 7, 1, 1, underscore, a", "Enter: 4711_a"},
       "4711_a\n"},
      // Rejected input, and lifting the finger off every key, say so and type nothing.
      {"rejected", "key Tab\ntype é*\npress 10 440\nrelease 10 440\nclick sbtCorrigir\nkey Escape\n", "--speak",
       "LANGUAGE=en", "en",
       {"Text editor", hint, "not accepted: tab", "not accepted: é", "not accepted: asterisk", "nothing typed",
        "clear: erases all the typed text", "clear: empty text", "exit: empty text"}, "\n"},
      // The keypad: the arrows reach every key in reading order and say it, Insert types it; Left
      // from the first key of a row is the last of the row before, Up on the top row stays.
      {"keypad", "key Right\nkey Right\nkey Insert\nkey Down\nkey Insert\nkey Left\nkey Left\nkey Up\nkey Return\n",
       "--speak", "LANGUAGE=en", "en",
       {"Text editor", hint, "1", "2", "2", "w", "w", "q", "backspace", "backspace",
        "Enter: 2w"}, "2w\n"},
      // A slide from q to w says each key it reaches; the lift types the last.
      {"slide", "press 44 259\nmove 74 259\nmove 104 259\nrelease 104 259\nclose\n", "--speak", "LANGUAGE=en", "en",
       {"Text editor", hint, "capital Q", "capital W", "capital W", "window closed"}, "\n"},
      // Nothing configured: three taps on the title line turn speech on, three more off again.
      {"three taps", "press 300 15\nrelease 300 15\npress 300 15\nrelease 300 15\npress 300 15\nrelease 300 15\n"
       "click sbta\npress 300 15\nrelease 300 15\npress 300 15\nrelease 300 15\npress 300 15\nrelease 300 15\n"
       "click sbtb\nkey Return\n", "", "LANGUAGE=en", "en",
       {"speech on", hint, "capital A", "capital A", "speech off"}, "Ab\n"},
      // Taps further apart than a second and a half turn nothing on.
      {"slow taps", "press 300 15\nrelease 300 15\nwait 800\npress 300 15\nrelease 300 15\nwait 800\n"
       "press 300 15\nrelease 300 15\nclick sbta\nkey Return\n", "", "LANGUAGE=en", "en", {}, "A\n"},
      // With speech on the warning comes 20 s before the end, in full as the count appears, then
      // each second; input gives the full time back.
      {"timeout", "wait 10000\nwait 1000\nkey a\nwait 10000\nwait 20000\n", "--speak --timeout 30", "LANGUAGE=en",
       "en", [&] {
         std::vector<std::string> said = {"Text editor", hint, "No activity: closes in 20 s", "19", "capital A",
                                          "No activity: closes in 20 s"};
         for (int s = 19; s >= 1; --s) said.push_back(std::to_string(s));
         said.push_back("time is up: empty text");
         return said;
       }(), "\n"},
      // A limit shorter than that is counted down whole.
      {"short timeout", "wait 5000\n", "--speak --timeout 5", "LANGUAGE=en", "en",
       {"Text editor", hint, "No activity: closes in 5 s", "4", "3", "2", "1", "time is up: empty text"}, "\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRun r = Run(c.Script, c.Options, c.Env);
    EXPECT_EQ(r.Out, c.Printed) << r.Err;
    ExpectSaid(Said(), c.Voice, c.Texts);
  }
}

TEST_F(SpeechTest, SilentUnlessAskedFor) {
  for (const char* env : {"", "EDITA_SPEECH=0"}) {
    SCOPED_TRACE(env);
    const TRun r = Run("type ab\nkey Return\n", "", env);
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "Ab\n");
    EXPECT_FALSE(Recorded()) << "a dialog without speech said something";
  }
}

// A kiosk without sound still takes its text: one note, the dialog unchanged; also where a
// sound server is named that does not answer (the note gives the server's reason).
TEST_F(SpeechTest, NoAudioOutputIsOneNoteAndNoFailure) {
  struct stat st {};
  if (stat("/dev/snd", &st) == 0) GTEST_SKIP() << "this machine has sound devices (/dev/snd)";
  const std::string gone = ::testing::TempDir() + "no_sound_server/native";
  const struct {
    const char* Name;
    std::string Env;
    const char* Note;
  } cases[] = {
      {"no sound server", "PULSE_SERVER= XDG_RUNTIME_DIR=/nonexistent", "speech: no audio output"},
      {"a sound server that does not answer", "PULSE_SERVER=unix:" + ShellQuote(gone) + " XDG_RUNTIME_DIR=/nonexistent",
       "speech: the sound server did not answer (Connection refused)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRun r = Run("type ab\nkey BackSpace\nkey Return\n", "--speak", "EDITA_SPEECH_RECORD= " + c.Env);
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, "A\n");
    const std::string note = c.Note;
    const std::size_t at = r.Err.find(note);
    EXPECT_NE(at, std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find(note, at + 1), std::string::npos) << "said more than once: " << r.Err;
  }
}

// The environment's voice is not the program's to refuse: a value that names no voice is a
// note, and the captions' language speaks.
TEST_F(SpeechTest, AVoiceThatIsNoNameIsANote) {
  const TRun r = Run("key Return\n", "--text abc", "EDITA_SPEECH='pt;rm -rf'");
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Err.find("EDITA_SPEECH names no espeak-ng voice: 'pt;rm -rf'"), std::string::npos) << r.Err;
  ExpectSaid(Said(), "pt-br",
             {"Editor de texto. abc", "Toque numa tecla para ouvi-la e levante o dedo para digitá-la.", "Enter: abc"});
}

// The rate changes how long the same words take; the option, the environment and the C
// interface's checks alike.
TEST_F(SpeechTest, TheRateIsTheOptionsOrTheEnvironments) {
  const auto lengthOfOpening = [&](const std::string& options, const std::string& env) {
    const TRun r = Run("key Escape\n", "--speak --text 'Obs: a long enough sentence to time' " + options,
                       "LANGUAGE=en " + env);
    EXPECT_EQ(r.Status, 1) << r.Err;
    const std::vector<TSaid> said = Said();
    return said.empty() ? 0L : said.front().Samples;
  };
  const long usual = lengthOfOpening("", "");
  const long slow = lengthOfOpening("--speech-rate 100", "");
  const long fast = lengthOfOpening("", "EDITA_SPEECH_RATE=350");
  const long optionOverEnvironment = lengthOfOpening("--speech-rate 100", "EDITA_SPEECH_RATE=350");
  EXPECT_GT(slow, usual * 3 / 2);
  EXPECT_LT(fast, usual * 2 / 3);
  EXPECT_EQ(optionOverEnvironment, slow);
  struct TBad {
    const char* Options;
    const char* Env;
    int Status;
    const char* Message;
  } bad[] = {
      {"--speech-rate 20", "", 2, "option --speech-rate takes a whole number from 80 to 450, not '20'"},
      {"--speech-volume loud", "", 2, "option --speech-volume takes a whole number from 1 to 200, not 'loud'"},
      {"", "EDITA_SPEECH_RATE=fast", 1, "EDITA_SPEECH_RATE is not a whole number from 80 to 450: 'fast'"},
  };
  for (const TBad& b : bad) {
    SCOPED_TRACE(b.Options);
    const TRun r = Run("key Escape\n", std::string("--speak ") + b.Options, b.Env);
    EXPECT_EQ(r.Status, b.Status) << r.Err;
    EXPECT_NE(r.Err.find(b.Message), std::string::npos) << r.Err;
  }
}

}  // namespace
