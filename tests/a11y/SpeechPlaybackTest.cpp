// Speech as it is heard: edita on a private X display plays into the null sink of a private
// PulseAudio that playback_probe.py starts, keys are typed at set times, and what the sink
// played is measured from its recording; beside it, the same keys synthesised into memory
// (EDITA_SPEECH_RECORD) say how long each announcement is when nothing cuts it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunCommand.h"

namespace {

using TestProcess::ReadFile;
using TestProcess::RunCommand;
using TestProcess::ShellQuote;
using TestProcess::TRun;

// What tells a cut from an announcement played on: the one cut stops, and the key's echo starts,
// within a quarter of a second of the key, where the announcements it cuts go on for seconds
// (before, the opening went on 1.7 s past a key). How soon exactly is a measurement, printed
// here and in the performance figures, not held to a number by the test: a loaded machine's
// sound server may take longer than the dialog does.
constexpr double kCutS = 0.250;

struct TKeySent {
  std::string Name;
  double Sent = 0;  // xdotool started: no delay measured from it is shorter than the real one
};

struct TSpan {
  double Start = 0;
  double End = 0;
};

struct TPlayback {
  std::vector<TKeySent> Keys;
  std::vector<TSpan> Spans;
  std::map<std::string, std::string> Other;
  TRun Run;

  double KeyAt(const std::string& name) const {
    for (const TKeySent& k : Keys)
      if (k.Name == name) return k.Sent;
    ADD_FAILURE() << "no key " << name << " was sent";
    return 0;
  }
  // The stretches of sound that start in [from, to).
  std::vector<TSpan> Between(double from, double to) const {
    std::vector<TSpan> in;
    for (const TSpan& s : Spans)
      if (s.Start >= from && s.Start < to) in.push_back(s);
    return in;
  }
};

bool Installed(const char* path) { return access(path, X_OK) == 0; }

class SpeechPlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display; run under run-under-xvfb.sh";
    for (const char* tool : {"/usr/bin/pulseaudio", "/usr/bin/pacat", "/usr/bin/sox", "/usr/bin/xdotool"})
      if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps test installs it)";
  }

  TPlayback Play(const std::string& mode) {
    TPlayback p;
    const std::string work = ::testing::TempDir() + "playback_" + mode;
    p.Run = RunCommand("/usr/bin/python3 " + ShellQuote(PLAYBACK_PROBE) + " " + ShellQuote(EDITA_PROGRAM) + " " +
                           mode + " " + ShellQuote(work),
                       work + ".err");
    std::istringstream in(p.Run.Out);
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      std::string what;
      std::getline(fields, what, '\t');
      if (what == "key") {
        TKeySent k;
        std::getline(fields, k.Name, '\t');
        fields >> k.Sent;
        p.Keys.push_back(k);
      } else if (what == "span") {
        TSpan s;
        fields >> s.Start >> s.End;
        p.Spans.push_back(s);
      } else {
        std::string value;
        std::getline(fields, value);
        p.Other[what] = value;
      }
    }
    return p;
  }

  // How long each announcement of the script lasts synthesised whole, in seconds, in order.
  std::vector<std::pair<std::string, double>> Whole(const std::string& script, const std::string& options) {
    const std::string base = ::testing::TempDir() + "playback_whole";
    std::ofstream(base + ".script") << script;
    std::remove((base + ".said").c_str());
    RunCommand("env -u DBUS_SESSION_BUS_ADDRESS -u EDITA_SPEECH LANGUAGE=en EDITA_SPEECH_RECORD=" +
                   ShellQuote(base + ".said") + " " + ShellQuote(EDITA_PROGRAM) + " --backend headless --script " +
                   ShellQuote(base + ".script") + " --speak " + options,
               base + ".err");
    std::vector<std::pair<std::string, double>> said;
    std::istringstream in(ReadFile(base + ".said"));
    for (std::string line; std::getline(in, line);) {
      const std::size_t a = line.find('\t'), b = line.rfind('\t');
      said.emplace_back(line.substr(a + 1, b - a - 1), std::stod(line.substr(b + 1)) / 22050.0);
    }
    return said;
  }
};

// A key pressed while the opening is heard cuts it within kCutS: after the key only its echo
// is heard, and the opening never comes back.
TEST_F(SpeechPlaybackTest, AKeyCutsTheOpeningAnnouncement) {
  const TPlayback p = Play("cut");
  ASSERT_EQ(p.Other.count("status"), 1U) << p.Run.Out << p.Run.Err;
  EXPECT_EQ(p.Other.at("status"), "1") << p.Run.Err;
  const auto whole = Whole("key x\nkey Escape\n", "--title Playback --text 'Order 4711 for the warehouse'");
  // The opening, the sentence on how to use the keyboard, the echo, the ending.
  ASSERT_EQ(whole.size(), 4U);
  EXPECT_EQ(whole[2].first, "capital X");
  const double key = p.KeyAt("x"), escape = p.KeyAt("Escape");
  ASSERT_GT(whole[0].second, key + 1.0) << "the opening would have been heard well past the key";
  const std::vector<TSpan> before = p.Between(0, key);
  ASSERT_FALSE(before.empty());
  EXPECT_GT(before.back().End, key - 0.15) << "the opening was not being heard as the key came";
  EXPECT_LE(before.back().End - key, kCutS) << "the opening went on after the key";
  // Up to just before Escape, whose own announcement, said at once, may be heard from the moment
  // the key was sent.
  const std::vector<TSpan> after = p.Between(key, escape - 0.03);
  ASSERT_FALSE(after.empty()) << "the key's echo was not heard";
  EXPECT_LE(after.front().Start - key, kCutS) << "the echo came late";
  EXPECT_LE(after.back().End - after.front().Start, whole[2].second)
      << "more than the echo was heard after the key: the opening resumed";
  EXPECT_GE(after.back().End - after.front().Start, whole[2].second / 2) << "the echo was cut short";
  std::cout << "[ measured ] opening cut " << static_cast<int>((before.back().End - key) * 1000)
            << " ms after the key was sent; echo heard " << static_cast<int>((after.front().Start - key) * 1000)
            << " ms after it, " << static_cast<int>((after.back().End - after.front().Start) * 1000) << " ms long\n";
}

// Ten keys 150 ms apart: each is heard, begun within kCutS of its key, each cut by the next,
// the last said whole.
TEST_F(SpeechPlaybackTest, EveryKeyOfABurstIsHeardAndTheLastWhole) {
  // Emulated, espeak-ng synthesises several times slower than on the board itself: on a loaded
  // machine each echo starts later than the one before, until one starts after the next key,
  // and what the case would measure is the emulator.
  if (const char* emulator = std::getenv("EDITA_TEST_EMULATOR"))
    GTEST_SKIP() << "under an emulator (" << emulator
                 << ") speech is synthesised too slowly to follow keys 150 ms apart in real time";
  const TPlayback p = Play("burst");
  ASSERT_EQ(p.Other.count("status"), 1U) << p.Run.Out << p.Run.Err;
  const std::string burst = "bcdefghijk";
  const auto whole = Whole("key a\nkey b\nkey c\nkey d\nkey e\nkey f\nkey g\nkey h\nkey i\nkey j\nkey k\nkey Escape\n",
                           "--title Playback --text 'Order 4711 for the warehouse'");
  ASSERT_EQ(whole.size(), 14U);  // the opening, the sentence on the keyboard, a, the burst, the ending
  for (std::size_t i = 0; i < burst.size(); ++i) {
    const std::string name(1, burst[i]);
    SCOPED_TRACE(name);
    const double key = p.KeyAt(name);
    // The last up to just before Escape, whose announcement may be heard from the moment it was sent.
    const double next = i + 1 < burst.size() ? p.KeyAt(std::string(1, burst[i + 1])) : p.KeyAt("Escape") - 0.03;
    const std::vector<TSpan> heard = p.Between(key, next);
    ASSERT_EQ(heard.size(), 1U) << "one echo a key";
    EXPECT_LE(heard[0].Start - key, kCutS) << "the echo came late";
    const double length = heard[0].End - heard[0].Start;
    std::cout << "[ measured ] " << name << ": heard from +" << static_cast<int>((heard[0].Start - key) * 1000)
              << " ms for " << static_cast<int>(length * 1000) << " ms of " << static_cast<int>(whole[i + 3].second * 1000)
              << "\n";
    EXPECT_LE(length, whole[i + 3].second);
    if (i + 1 == burst.size())
      EXPECT_GE(length, whole[i + 3].second * 0.6) << "the last key's echo was not said whole";
    else
      EXPECT_LE(heard[0].End, next + kCutS) << "the echo went on after the next key";
  }
}

// At the kiosk keypad + and - change the volume, said at the new volume; their characters are
// no input.
TEST_F(SpeechPlaybackTest, KeypadPlusAndMinusChangeTheVolume) {
  const std::string base = ::testing::TempDir() + "playback_volume";
  std::remove((base + ".said").c_str());
  const std::string cmd =
      "env -u DBUS_SESSION_BUS_ADDRESS -u EDITA_SPEECH LANGUAGE=en EDITA_SPEECH_RECORD=" + ShellQuote(base + ".said") +
      " " + ShellQuote(EDITA_PROGRAM) + " --backend x11 --speak --title Volume --speech-volume 60 & "
      "wid=$(xdotool search --sync --name '^Volume$' | head -1); xdotool windowfocus --sync $wid; "
      "xdotool key KP_Add KP_Add KP_Subtract a Return; wait";
  const TRun r = RunCommand(cmd, base + ".err");
  EXPECT_EQ(r.Out, "A\n") << r.Err;
  std::vector<std::string> said;
  std::istringstream in(ReadFile(base + ".said"));
  for (std::string line; std::getline(in, line);) said.push_back(line.substr(line.find('\t') + 1, line.rfind('\t') - line.find('\t') - 1));
  EXPECT_EQ(said, (std::vector<std::string>{"Volume", "Touch a key to hear it, lift your finger to type it.", "volume 80",
                                            "volume 100", "volume 80", "capital A", "Enter: A"}));
}

}  // namespace
