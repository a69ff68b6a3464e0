// edita end to end: scripts in, printed results and exit codes out.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "edita/InstallDirs.h"
#include "edita/Version.h"
#include "support/RunCommand.h"

namespace {

using TestProcess::RunCommand;
using TestProcess::ShellQuote;
using TestProcess::TRun;

class EditaTest : public ::testing::Test {
 protected:
  // Runs edita (or another copy of it) headless with the script and options; env is prefixed to
  // the command.
  TRun Run(const std::string& script, const std::string& options = "", const std::string& env = "",
           const std::string& program = EDITA_PROGRAM) {
    const std::string base = ::testing::TempDir() + "edita_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                             std::to_string(++FRuns);
    std::ofstream(base + ".script") << script;
    const std::string cmd = env + " EDITA_BACKEND=headless " + ShellQuote(program) + " --script " +
                            ShellQuote(base + ".script") + " " + options;
    return RunCommand(cmd, base + ".err");
  }
  int FRuns = 0;
};

TEST_F(EditaTest, ScriptsAndTheirResults) {
  struct TCase {
    const char* Script;
    const char* Options;
    const char* Printed;
  };
  const TCase cases[] = {
      {"click sbtq\nclick sbtq\nclick sbtShift\nclick sbtw\nclick sbtCCdil\nclick sbtEnter\n", "", "QqW\xC3\xA7\n"},
      {"type abc\nkey Return\n", "--text 'Pedido: '", "Pedido: Abc\n"},
      // Physical keys as a US keyboard types them: Shift where the key needs it.
      {"key a\nkey A\nkey shift+b\nkey 5\nkey percent\nkey underscore\nkey minus\nkey period\nkey ccedilla\nkey Return\n",
       "", "AAB5_.\xC3\xA7\n"},
      {"key Caps_Lock\ntype ab\nkey Caps_Lock\ntype cd\nkey BackSpace\nkey Return\n", "", "ABc\n"},
      {"type hello\nkey Delete\ntype x\nkey Return\n", "", "x\n"},
      {"click sbtFiltro\nclick sbt_\nclick sbtEnter\n", "", "%_\n"},
      // A press that slides off its key types nothing.
      {"press 40 255\nmove 5 255\nrelease 5 255\nclick sbtEnter\n", "", "\n"},
      {"# a comment, then a blank line\n\nkey Return\n", "--text abc", "abc\n"},
      // The backspace key held a second in the dialog's time deletes nine; a physical key held.
      {"type abcdefghijkl\npress 705 209\nwait 1000\nrelease 705 209\nkey Return\n", "", "Abc\n"},
      {"type abcd\nkeydown BackSpace\nwait 700\nkeyup BackSpace\nkeydown shift+z\nkeyup shift+z\nkeydown Return\n", "",
       "AbcZ\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Script);
    const TRun r = Run(c.Script, c.Options);
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, c.Printed);
  }
}

TEST_F(EditaTest, NonAsciiExistingTextComesBackByteForByte) {
  const TRun r = Run("key Escape\n", "--text 'Observação: €5' --title 'Título'");
  EXPECT_EQ(r.Status, 1) << r.Err;
  EXPECT_EQ(r.Out, "Observação: €5\n");
  const TRun typed = Run("type ação €\nkey Return\n", "--text 'Observação: €5 '");
  // "€" is not among the characters the edit line takes; the rest is.
  EXPECT_EQ(typed.Out, "Observação: €5 Aço \n");
}

TEST_F(EditaTest, BadScriptLineIsReportedBeforeTheDialogOpens) {
  const TRun r = Run("click sbtq\njump 3 4\nclick sbtEnter\n");
  EXPECT_EQ(r.Status, 2);
  EXPECT_EQ(r.Out, "");
  EXPECT_NE(r.Err.find(":2: unknown action 'jump'"), std::string::npos) << r.Err;
  for (const char* bad : {"press 1\n", "key NoSuchKey\n", "click\n", "type ā\n", "close now\n"}) {
    const TRun b = Run(bad);
    EXPECT_EQ(b.Status, 2) << bad;
    EXPECT_NE(b.Err.find(":1: "), std::string::npos) << bad << b.Err;
  }
}

TEST_F(EditaTest, ClickOnNoComponentStopsTheScript) {
  const TRun r = Run("click sbtq\nclick sbtNada\nclick sbtEnter\n", "--text abc");
  EXPECT_EQ(r.Status, 2);
  EXPECT_EQ(r.Out, "");  // a failure: nothing printed
  EXPECT_NE(r.Err.find(":2: no component named 'sbtNada'"), std::string::npos) << r.Err;
}

TEST_F(EditaTest, ScriptEndingWithTheDialogOpen) {
  const TRun r = Run("type abc\n", "--text x");
  EXPECT_EQ(r.Status, 3);
  EXPECT_EQ(r.Out, "\n");
  EXPECT_NE(r.Err.find("script ended with the dialog open"), std::string::npos) << r.Err;
}

TEST_F(EditaTest, ErrorsOfUse) {
  struct TCase {
    const char* Options;
    const char* Message;
  };
  const TCase cases[] = {
      {"--text 'ā'", "'ā' (U+0101)"},
      {"--title", "--title needs a value"},
      {"--colour red", "unknown option '--colour'"},
      {"--backend vnc", "unknown backend 'vnc'"},
  };
  for (const TCase& c : cases) {
    const TRun r = Run("close\n", c.Options);
    EXPECT_EQ(r.Status, 2) << c.Options;
    EXPECT_NE(r.Err.find(c.Message), std::string::npos) << c.Options << ": " << r.Err;
  }
  // A copy of edita and its runtime with no package anywhere it looks: after EDITA_PACKAGE_PATH's
  // folder, the installed packages' folder beside the runtime, the runtime's own, the program's
  // (whose ../lib is the runtime's).
  const std::string tree = std::filesystem::canonical(EDITA_WITHOUT_PACKAGES_DIR).string();
  const TRun missing = Run("close\n", "", "EDITA_PACKAGE_PATH=/nonexistent", tree + "/bin/edita");
  EXPECT_EQ(missing.Status, 2);
  EXPECT_NE(missing.Err.find("PKG_LUM00731.so is in none of the package folders (/nonexistent, " + tree +
                             "/lib/" EDITA_PACKAGEDIR_FROM_LIBDIR ", " + tree + "/lib, " + tree + "/bin)"),
            std::string::npos)
      << missing.Err;
}

// What edita cannot do is never a success and always says why, in one line: a result that
// cannot be written, a backend with no window and nothing to drive it, a display that is not
// there.
TEST_F(EditaTest, FailuresAreStatusTwoWithOneLineSayingWhy) {
  const std::string script = ::testing::TempDir() + "edita_failures.script";
  std::ofstream(script) << "key Return\n";
  const std::string edita = ShellQuote(EDITA_PROGRAM);
  struct TCase {
    std::string Command;
    std::vector<const char*> Said;
  };
  const TCase cases[] = {
      {"EDITA_BACKEND=headless " + edita + " --text abc --script " + ShellQuote(script) + " >/dev/full",
       {"edita: cannot write the result to standard output: No space left on device"}},
      {edita + " --version >/dev/full", {"cannot write the result to standard output"}},
      {edita + " --help >/dev/full", {"cannot write the result to standard output"}},
      {"env -u EDITA_BACKEND " + edita + " --backend headless --text abc", {"--backend headless shows no window", "--script"}},
      {"EDITA_BACKEND=headless " + edita + " --text abc", {"EDITA_BACKEND=headless shows no window", "--script"}},
      {"env -u DISPLAY -u WAYLAND_DISPLAY -u EDITA_BACKEND " + edita + " --backend x11",
       {"edita: DISPLAY is not set, so there is no X display to open; use --backend headless"}},
      {"env -u DISPLAY -u WAYLAND_DISPLAY -u EDITA_BACKEND -u SDL_VIDEODRIVER " + edita + " --backend sdl",
       {"edita: SDL found no display", "--backend headless"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Command);
    if (c.Command.find("--backend sdl") != std::string::npos && access("/dev/dri/card0", R_OK | W_OK) == 0) continue;
    const TRun r = RunCommand("( " + c.Command + " )", ::testing::TempDir() + "edita_failures.err");
    EXPECT_EQ(r.Status, 2) << r.Err;
    for (const char* said : c.Said) EXPECT_NE(r.Err.find(said), std::string::npos) << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), r.Err.find("(edita --help") == std::string::npos ? 1 : 2)
        << r.Err;
  }
}

TEST_F(EditaTest, ScreenshotIsWrittenAtTheWindowSize) {
  const std::string png = ::testing::TempDir() + "edita_shot.png";
  std::remove(png.c_str());
  const TRun r = Run("type abc\nscreenshot " + png + "\nkey Return\n");
  EXPECT_EQ(r.Status, 0) << r.Err;
  std::ifstream in(png, std::ios::binary);
  ASSERT_TRUE(in) << "no screenshot";
  unsigned char header[24];
  in.read(reinterpret_cast<char*>(header), sizeof header);
  const auto be32 = [&](int at) { return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3]; };
  EXPECT_EQ(be32(16), 751);
  EXPECT_EQ(be32(20), 458);
}

// Screenshots show the keys held: by a physical key and by the pointer.
TEST_F(EditaTest, ScreenshotsShowTheKeysHeld) {
  const std::string dir = ::testing::TempDir() + "edita_held_";
  const auto file = [&](const char* name) {
    std::ifstream in(dir + name + ".png", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  const TRun r = Run("type x\nwait 100\nscreenshot " + dir + "plain.png\nkeydown q\nscreenshot " + dir +
                     "q.png\nkeyup q\nkey BackSpace\nkey a\nscreenshot " + dir +
                     "after.png\npress 705 209\nwait 100\nscreenshot " + dir + "pressed.png\nrelease 705 209\nkey Return\n");
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out, "X\n");  // the tap on the backspace key took the "a"
  ASSERT_FALSE(file("plain").empty());
  EXPECT_TRUE(file("q") != file("plain"));
  EXPECT_TRUE(file("pressed") != file("after"));
}

TEST_F(EditaTest, EnglishTitleUnderAnEnglishLanguage) {
  // The title line's translation shows in the screenshot's pixels only, so compare two runs.
  const std::string pt = ::testing::TempDir() + "edita_pt.png", en = ::testing::TempDir() + "edita_en.png";
  Run("screenshot " + pt + "\nclose\n", "", "LANGUAGE=pt LC_ALL=C.UTF-8");
  Run("screenshot " + en + "\nclose\n", "", "LANGUAGE=en LC_ALL=C.UTF-8");
  std::ifstream a(pt, std::ios::binary), b(en, std::ios::binary);
  const std::string pa((std::istreambuf_iterator<char>(a)), {}), pb((std::istreambuf_iterator<char>(b)), {});
  ASSERT_FALSE(pa.empty());
  ASSERT_FALSE(pb.empty());
  EXPECT_NE(pa, pb);
}

TEST_F(EditaTest, VersionAndHelp) {
  const TRun v = Run("", "--version");
  EXPECT_EQ(v.Status, 0) << v.Err;
  EXPECT_EQ(v.Out.rfind("edita " EDITA_VERSION "\n", 0), 0u) << v.Out;
  EXPECT_NE(v.Out.find("Pkg_Lum00731"), std::string::npos) << v.Out;
  EXPECT_NE(v.Out.find("language 0x0416, code page 1252"), std::string::npos) << v.Out;
  EXPECT_NE(v.Out.find("requires: _dll"), std::string::npos) << v.Out;
  // The package's version resource carries the project's version.
  EXPECT_NE(v.Out.find("  FileVersion: " EDITA_VERSION ".0\n"), std::string::npos) << v.Out;
  EXPECT_NE(v.Out.find("  ProductVersion: " EDITA_VERSION ".0\n"), std::string::npos) << v.Out;
  const TRun h = Run("", "--help");
  EXPECT_EQ(h.Status, 0);
  EXPECT_NE(h.Out.find("--script FILE"), std::string::npos);
  // With no package anywhere, and no display: the version line alone.
  const std::string tree = std::filesystem::canonical(EDITA_WITHOUT_PACKAGES_DIR).string();
  const TRun bare = RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY EDITA_PACKAGE_PATH=/nonexistent " +
                                   ShellQuote(tree + "/bin/edita") + " --version",
                               ::testing::TempDir() + "edita_bare_version.err");
  EXPECT_EQ(bare.Status, 0) << bare.Err;
  EXPECT_EQ(bare.Out, "edita " EDITA_VERSION "\n");
}

TEST_F(EditaTest, OptionSyntax) {
  struct TCase {
    const char* Options;
    const char* Printed;  // nullptr: a usage error whose message holds Said
    const char* Said;
  };
  const TCase cases[] = {
      {"--text=abc", "abc\n", ""},
      {"--text= --title=T", "\n", ""},
      {"--text=a=b", "a=b\n", ""},
      {"--text first --text=last", "last\n", ""},
      {"--text -- --", "--\n", ""},  // a value may look like an option
      {"--text abc --", "abc\n", ""},
      {"--text abc -- extra", nullptr, "edita takes no arguments, only options: 'extra'"},
      {"stray", nullptr, "edita takes no arguments, only options: 'stray'"},
      {"--help=yes", nullptr, "option --help takes no value"},
      {"--tit=x", nullptr, "unknown option '--tit'"},
      {"--timeout", nullptr, "option --timeout needs a value"},
      {"--timeout 1e9", nullptr, "option --timeout takes seconds, a number from 0 to 2147483, not '1e9'"},
      {"--timeout=", nullptr, "option --timeout takes seconds, a number from 0 to 2147483, not ''"},
      {"--timeout 2.5 --text t", "t\n", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Options);
    const TRun r = Run("key Return\n", c.Options);
    if (c.Printed != nullptr) {
      EXPECT_EQ(r.Status, 0) << r.Err;
      EXPECT_EQ(r.Out, c.Printed);
    } else {
      EXPECT_EQ(r.Status, 2);
      EXPECT_EQ(r.Out, "");
      EXPECT_NE(r.Err.find(std::string("edita: ") + c.Said + "\n(edita --help lists the options)\n"), std::string::npos)
          << r.Err;
    }
  }
}

// A locale that is not installed falls back to C.UTF-8 for characters and keeps the language
// for the captions: LANGUAGE when it is set, else the language LANG names.
TEST_F(EditaTest, CaptionsFollowTheLanguageOfALocaleThatIsNotInstalled) {
  const auto shot = [this](const std::string& env) {
    const std::string png = ::testing::TempDir() + "edita_lang_" + std::to_string(FRuns) + ".png";
    const TRun r = Run("type ção\nscreenshot " + png + "\nkey Return\n", "", env);
    EXPECT_EQ(r.Status, 0) << env << ": " << r.Err;
    EXPECT_EQ(r.Out, "ço\n") << env;  // characters are still UTF-8 at the edges ('ã' is not taken)
    std::ifstream in(png, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  const std::string portuguese = shot("LANGUAGE=pt LC_ALL=C.UTF-8");
  const std::string english = shot("LANGUAGE=en LC_ALL=C.UTF-8");
  ASSERT_NE(portuguese, english);
  EXPECT_EQ(shot("LANGUAGE=en LANG=en_ZZ.UTF-8 LC_ALL="), english);
  EXPECT_EQ(shot("LANGUAGE= LANG=en_ZZ.UTF-8 LC_ALL="), english);
  EXPECT_EQ(shot("LANGUAGE= LANG=pt_ZZ.UTF-8 LC_ALL="), portuguese);
}

}  // namespace
