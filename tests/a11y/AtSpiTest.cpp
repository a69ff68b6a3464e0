// Screen readers end to end: edita on a private X display, session bus and AT-SPI registry,
// read and pressed from a separate client through pyatspi (atspi_client.py); the keys' case on
// both backends that show windows on X.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ClientFindings.h"
#include "support/Keys.h"
#include "support/RunCommand.h"

namespace {

using TestProcess::ReadFile;
using TestProcess::RunCommand;
using TestProcess::ShellQuote;
using TestProcess::TRun;

bool Installed(const char* path) { return access(path, X_OK) == 0; }

// The accessibility launcher's settings in memory: it starts with the desktop's accessibility
// off whatever the machine's settings say, and what the client turns on is not written to them.
constexpr const char* kSettings = "GSETTINGS_BACKEND=memory ";

// The keys' table gives captions in Windows-1252; AT-SPI names are UTF-8. The captions' bytes
// above 0x7F are all Latin-1 letters.
std::string Utf8(std::string_view latin1) {
  std::string out;
  for (const char c : latin1) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return out;
}

class AtSpiTest : public TClientFindingsTest {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display; run under run-under-xvfb.sh";
    for (const char* tool : {"/usr/bin/dbus-run-session", "/usr/libexec/at-spi-bus-launcher", "/usr/bin/gdbus"})
      if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps test installs it)";
    if (RunCommand("/usr/bin/python3 -c 'import pyatspi'", ::testing::TempDir() + "pyatspi.err").Status != 0)
      GTEST_SKIP() << "pyatspi is not installed (python3-pyatspi; scripts/install-deps test installs it)";
  }

  // The client's findings: each "WHAT<TAB>VALUE" line, the repeated ones in order.
  // a11y: EDITA_A11Y for edita, or "" to leave it unset and turn the desktop's accessibility on
  // (asked: "desktop", or "screen-reader" for the screen reader's setting alone); environment:
  // more NAME=VALUE settings for edita, or "".
  std::multimap<std::string, std::string> Client(const std::string& mode, const std::string& title,
                                                 const std::string& backend = "x11", const std::string& a11y = "",
                                                 const std::string& asked = "desktop",
                                                 const std::string& environment = "") {
    const std::string base = ::testing::TempDir() + "atspi_" + mode + "_" + backend;
    const std::string cmd = "env -u EDITA_A11Y -u EDITA_SPEECH -u LANGUAGE -u NO_AT_BRIDGE " + std::string(kSettings) +
                            (a11y.empty() ? std::string() : "EDITA_A11Y=" + ShellQuote(a11y) + " ") +
                            (environment.empty() ? std::string() : environment + " ") +
                            "/usr/bin/dbus-run-session -- /usr/bin/python3 " + ShellQuote(ATSPI_CLIENT) + " " +
                            ShellQuote(EDITA_PROGRAM) + " " + ShellQuote(title) + " " + mode + " " + backend + " " +
                            (a11y.empty() ? asked : "edita");
    return Findings(RunCommand(cmd, base + ".err"));
  }

  // A GTK 3 host opening the dialog from its main loop, read by the same kind of client.
  std::multimap<std::string, std::string> GtkHostClient(const std::string& title) {
    // The interpreter is not instrumented: the sanitized libraries need their runtime preloaded.
    const std::string preload = GTK_HOST_PRELOAD;
    const std::string cmd = "env -u EDITA_A11Y -u EDITA_SPEECH -u LANGUAGE " + std::string(kSettings) +
                            (preload.empty() ? std::string() : "GTK_HOST_PRELOAD=" + ShellQuote(preload) + " ") +
                            "PYTHONPATH=" + ShellQuote(EDITA_BINARY_DIR "/python") +
                            " /usr/bin/dbus-run-session -- /usr/bin/python3 " + ShellQuote(GTK_HOST_CLIENT) + " " +
                            ShellQuote(GTK_HOST) + " " + ShellQuote(title);
    return Findings(RunCommand(cmd, ::testing::TempDir() + "atspi_gtk_host.err"));
  }

  // The reader's findings (atspi_reader.py): what a screen reader walks and hears.
  std::multimap<std::string, std::string> Reader(const std::string& mode, const std::string& title,
                                                 const std::string& options) {
    const std::string cmd = "env -u EDITA_A11Y -u EDITA_SPEECH -u LANGUAGE LANGUAGE=en " + std::string(kSettings) +
                            "/usr/bin/dbus-run-session -- /usr/bin/python3 " + ShellQuote(ATSPI_READER) + " " +
                            ShellQuote(EDITA_PROGRAM) + " " + ShellQuote(title) + " " + mode + " " + options;
    return Findings(RunCommand(cmd, ::testing::TempDir() + "atspi_reader_" + mode + ".err"));
  }

  // The editing client's findings (atspi_editor.py): the edit line changed through its editable
  // text interface, or the window moved and its extents read.
  std::multimap<std::string, std::string> Editor(const std::string& mode, const std::string& title,
                                                 const std::string& options) {
    const std::string cmd = "env -u EDITA_A11Y -u EDITA_SPEECH -u LANGUAGE -u NO_AT_BRIDGE LANGUAGE=en " +
                            std::string(kSettings) + "/usr/bin/dbus-run-session -- /usr/bin/python3 " +
                            ShellQuote(ATSPI_EDITOR) + " " + ShellQuote(EDITA_PROGRAM) + " " + ShellQuote(title) + " " +
                            mode + " " + options;
    return Findings(RunCommand(cmd, ::testing::TempDir() + "atspi_editor_" + mode + ".err"));
  }
};

TEST_F(AtSpiTest, AScreenReaderListsAndPressesTheKeys) {
  for (const std::string backend : {"x11", "sdl"}) {
    SCOPED_TRACE(backend);
    const auto found = Client("actions", "Pedido AT-SPI", backend);
    ASSERT_EQ(One(found, "error"), "(none)") << FRun.Out << FRun.Err;
    EXPECT_EQ(One(found, "window"), "dialog Pedido AT-SPI");
    EXPECT_EQ(One(found, "labels"), "Pedido AT-SPI|");  // the title line, the existing text (none)
    EXPECT_EQ(One(found, "focused"), "True");
    EXPECT_EQ(One(found, "buttons"), "49");
    // Each key named by its caption as the dialog opens (the shift armed: upper case), the glyph
    // keys by what they do; each with its one action.
    const std::map<std::string_view, std::string> glyphs = {
        {"spdBackSpace", "apagar"}, {"sbtCorrigir", "limpar"}, {"sbtSair", "sair"}, {"sbtEspaco", "espaço"}};
    std::vector<std::string> expected, named;
    for (const TestKeys::TKey& key : TestKeys::kKeys) {
      const auto glyph = glyphs.find(key.Name);
      expected.push_back((glyph != glyphs.end() ? glyph->second : Utf8(key.Upper)) + "\tclick");
    }
    const auto [from, to] = found.equal_range("button");
    for (auto it = from; it != to; ++it) named.push_back(it->second);
    EXPECT_EQ(named, expected);
    EXPECT_EQ(One(found, "text"), "Q") << "the edit line after q was pressed through its action";
    EXPECT_EQ(One(found, "result"), "Q") << FRun.Err;
    EXPECT_EQ(One(found, "status"), "0");
  }
}

// Each way of asking for screen readers serves them: the desktop's accessibility, its screen
// reader setting alone (both read from the bus without blocking), and EDITA_A11Y alone whatever
// the desktop says (read once, by the runtime; the module does not read it again), also where
// NO_AT_BRIDGE keeps toolkits off the bus.
TEST_F(AtSpiTest, EachWayOfAskingServesTheScreenReaders) {
  const struct {
    const char* Name;
    const char* A11y;
    const char* Asked;
    const char* Environment;
  } cases[] = {{"the screen reader setting", "", "screen-reader", ""},
               {"EDITA_A11Y=yes", "yes", "edita", ""},
               {"EDITA_A11Y=yes under NO_AT_BRIDGE", "yes", "edita", "NO_AT_BRIDGE=1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto found = Client("actions", "Pedido pedido", "x11", c.A11y, c.Asked, c.Environment);
    ASSERT_EQ(One(found, "error"), "(none)") << FRun.Out << FRun.Err;
    EXPECT_EQ(One(found, "window"), "dialog Pedido pedido");
    EXPECT_EQ(One(found, "buttons"), "49");
    EXPECT_EQ(One(found, "result"), "Q") << FRun.Err;
  }
}

// In a GTK 3 program the host's accessible tree stays whole: the same application, GTK's
// toolkit name, its window, and the dialog added as one more window while it is open, the
// host's tree served by the host's loop again once it is gone; the dialog's loop runs none of
// the host's own sources.
TEST_F(AtSpiTest, InAGtkHostTheDialogIsOneMoreWindowOfTheHost) {
  if (RunCommand("/usr/bin/python3 -c 'import gi; gi.require_version(\"Gtk\", \"3.0\"); from gi.repository import Gtk'",
                 ::testing::TempDir() + "gtk.err")
          .Status != 0)
    GTEST_SKIP() << "GTK 3 for Python is not installed (python3-gi, gir1.2-gtk-3.0; scripts/install-deps test)";
  if (std::getenv("EDITA_TEST_EMULATOR") != nullptr)
    GTEST_SKIP() << "the GTK host is the build machine's python3, which cannot load the emulated libedita.so.1";
  if (EDITA_SANITIZED && std::string(GTK_HOST_PRELOAD).empty())
    GTEST_SKIP() << "the compiler has no shared sanitizer runtime to preload into the Python host";
  const auto found = GtkHostClient("Pedido GTK");
  ASSERT_EQ(One(found, "error"), "(none)") << FRun.Out << FRun.Err;
  EXPECT_EQ(One(found, "toolkit"), "gtk");
  EXPECT_EQ(One(found, "windows"), "frame Host window|dialog Pedido GTK");
  EXPECT_EQ(One(found, "dialog parent"), "same");
  EXPECT_EQ(One(found, "buttons"), "49");
  EXPECT_EQ(One(found, "after"), "frame Host window");
  EXPECT_EQ(One(found, "result"), "Q") << FRun.Err;
  EXPECT_EQ(One(found, "ticks"), "0") << "the host's timer ran inside the dialog";
  EXPECT_EQ(One(found, "status"), "0") << FRun.Err;
}

TEST_F(AtSpiTest, AScreenReaderReadsWhatIsTypedOnTheKeyboard) {
  const auto found = Client("typing", "Pedido digitado");
  ASSERT_EQ(One(found, "error"), "(none)") << FRun.Out << FRun.Err;
  EXPECT_EQ(One(found, "text"), "Ab");
  EXPECT_EQ(One(found, "result"), "Ab") << FRun.Err;
  EXPECT_EQ(One(found, "status"), "0");
}

// What Orca reads: the dialog activated and its edit line focused as it opens; the edit line an
// editable single-line text named by the title (labelled by it), with text at offsets, its caret
// and insertions and deletions that carry their text; every object where it is drawn; Shift and
// Caps Lock toggle buttons with a checked state; the keys renamed as they are relabelled; each
// key's action described.
TEST_F(AtSpiTest, AScreenReaderFindsWhatOrcaNeeds) {
  const auto found = Reader("walk", "Order", "--text 'Obs: '");
  ASSERT_EQ(One(found, "error"), "(none)") << FRun.Out << FRun.Err;
  const std::vector<std::string> events = All(found, "event");
  const auto heard = [&](const std::string& event) {
    return std::find(events.begin(), events.end(), event) != events.end();
  };
  EXPECT_TRUE(heard("window:activate\tdialog\tOrder\t0\tOrder")) << FRun.Out;
  EXPECT_TRUE(heard("object:state-changed:focused\ttext\tOrder\t1\t0")) << FRun.Out;
  // Every object where it is drawn: the window where the X server has it, each control where
  // the window resource puts it in the window.
  int x = 0, y = 0, width = 0, height = 0;
  ASSERT_EQ(std::sscanf(One(found, "xwindow").c_str(), "%d,%d %dx%d", &x, &y, &width, &height), 4) << FRun.Out;
  const auto at = [&](int left, int top, int w, int h) {
    return "screen " + std::to_string(x + left) + "," + std::to_string(y + top) + " " + std::to_string(w) + "x" +
           std::to_string(h) + " window " + std::to_string(left) + "," + std::to_string(top);
  };
  const auto atKey = [&](std::string_view name) {
    const TestKeys::TKey& k = TestKeys::Key(name);
    return at(k.Left, k.Top, k.Width, k.Height);
  };
  EXPECT_EQ(One(found, "window"),
            "dialog\tOrder\tactive,enabled,sensitive,showing,visible\t" + at(0, 0, width, height) + "\t");
  EXPECT_EQ(One(found, "line"), "text\tOrder\teditable,enabled,focusable,focused,sensitive,showing,single line,"
                                "visible\t" + at(28, 95, 689, 73) + "\t");
  EXPECT_EQ(One(found, "relation"), "labelled by\tOrder");
  EXPECT_EQ(One(found, "keys"), "49");
  EXPECT_EQ(One(found, "toggles"), "Shift|Caps Lock");
  const std::vector<std::string> keys = All(found, "key");
  ASSERT_EQ(keys.size(), 5U);
  const std::string plain = "enabled,focusable,sensitive,showing,visible";
  EXPECT_EQ(keys[0], "push button\tQ\t" + plain + "\t" + atKey("sbtq") + "\tclick: capital Q");
  EXPECT_EQ(keys[1], "push button\t1\t" + plain + "\t" + atKey("sbt1") + "\tclick: 1");
  EXPECT_EQ(keys[2], "push button\tEnter\t" + plain + "\t" + atKey("sbtEnter") + "\tclick: Enter: confirms the text");
  EXPECT_EQ(keys[3], "toggle button\tShift\tcheckable,checked," + plain + "\t" + atKey("sbtShift") + "\tclick: Shift");
  EXPECT_EQ(keys[4], "push button\texit\t" + plain + "\t" + atKey("sbtSair") +
                         "\tclick: exit: closes without the typed text");
  // Typed "ab cd" and a backspace: the shift let go after A, the letters renamed, every change
  // with its text.
  EXPECT_TRUE(heard("object:state-changed:checked\ttoggle button\tShift\t0\t0")) << FRun.Out;
  EXPECT_TRUE(heard("object:property-change:accessible-name\tpush button\tq\t0\tq")) << FRun.Out;
  EXPECT_TRUE(heard("object:text-changed:insert\ttext\tOrder\t0\tA")) << FRun.Out;
  EXPECT_TRUE(heard("object:text-changed:delete\ttext\tOrder\t4\td")) << FRun.Out;
  EXPECT_EQ(One(found, "text"), "Ab c");
  EXPECT_EQ(One(found, "caret"), "4");
  EXPECT_EQ(All(found, "at"), (std::vector<std::string>{"0 TEXT_GRANULARITY_CHAR\tA\t0\t1",
                                                        "1 TEXT_GRANULARITY_WORD\tAb \t0\t3",
                                                        "3 TEXT_GRANULARITY_WORD\tc\t3\t4",
                                                        "2 TEXT_GRANULARITY_LINE\tAb c\t0\t4"}));
  // Caps Lock pressed through its action: checked, the letters renamed to capitals.
  EXPECT_TRUE(heard("object:state-changed:checked\ttoggle button\tCaps Lock\t1\t0")) << FRun.Out;
  EXPECT_TRUE(heard("object:property-change:accessible-name\tpush button\tQ\t0\tQ")) << FRun.Out;
  EXPECT_EQ(One(found, "capslock"),
            "toggle button\tCaps Lock\tcheckable,checked," + plain + "\t" + atKey("sbtCapsLock") + "\tclick: Caps Lock");
  EXPECT_EQ(One(found, "result"), "Obs: Ab c") << FRun.Err;
}

// A switch-access client or a screen reader edits the line as typing does: every character goes
// through the dialog's own rules (the shift armed at opening gives one capital, then lower case
// whatever was asked; characters the line does not take are dropped, and so is one Windows-1252
// has no byte for), the dialog types and erases at its caret, the end, alone (an insertion or a
// deletion elsewhere is refused; a deletion reaching before the typed part is clamped to it),
// only the typed part changes while the existing text stays a greyed label, and every change is
// announced with its text; a length past the text ends at its end. Enter then returns the
// existing text and what was edited.
TEST_F(AtSpiTest, AnAssistiveClientEditsTheLineAsTypingDoes) {
  const auto found = Editor("edit", "Pedido editado", "--text 'Obs: '");
  ASSERT_EQ(One(found, "error"), "(none)") << FRun.Out << FRun.Err;
  const std::vector<std::string> expected = {
      "insert at the caret\tAb",
      "insert, some rejected\tAbcd 1",
      "insert before the caret\tAbcd 1",
      "delete the end\tAbcd",
      "delete in the middle\tAbcd",
      "set\txy, z",
      "delete into the existing text\t",
      "insert into the empty line\tfim",
      "insert, a length past the text\tfim ok",
  };
  EXPECT_EQ(All(found, "step"), expected) << FRun.Err;
  EXPECT_EQ(One(found, "existing"), "Obs: \tshowing,visible") << "the existing text is greyed and not editable";
  const std::vector<std::string> events = All(found, "event");
  const auto heard = [&](const std::string& event) {
    return std::find(events.begin(), events.end(), event) != events.end();
  };
  for (const char* event : {"object:text-changed:insert\t0\t1\tA", "object:text-changed:insert\t1\t1\tb",
                            "object:text-changed:delete\t5\t1\t1", "object:text-changed:delete\t0\t4\tAbcd",
                            "object:text-changed:insert\t4\t1\tz", "object:text-changed:delete\t0\t1\tx"})
    EXPECT_TRUE(heard(event)) << event << "\n" << FRun.Out;
  EXPECT_EQ(One(found, "result"), "Obs: fim ok") << FRun.Err;
  EXPECT_EQ(One(found, "status"), "0");
}

// The extents are where the window is, not where it asked to be: moved by another client after
// it is shown (as a window manager may place it), the window and a key are read at the place the
// X server has it, at each place in turn, with either backend on X.
TEST_F(AtSpiTest, TheExtentsFollowTheWindowWhereverItIsMoved) {
  for (const std::string backend : {"x11", "sdl"}) {
    SCOPED_TRACE(backend);
    const auto found = Editor("moved", "Pedido movido", "--backend " + backend);
    ASSERT_EQ(One(found, "error"), "(none)") << FRun.Out << FRun.Err;
    const std::vector<std::string> places = All(found, "xwindow"), read = All(found, "extents");
    ASSERT_EQ(places.size(), 2U) << FRun.Out;
    ASSERT_EQ(read.size(), places.size()) << FRun.Out;
    int keyX = 0, keyY = 0, keyWidth = 0, keyHeight = 0;
    ASSERT_EQ(std::sscanf(One(found, "keyinwindow").c_str(), "%d,%d %dx%d", &keyX, &keyY, &keyWidth, &keyHeight), 4);
    for (std::size_t i = 0; i < places.size(); ++i) {
      const std::size_t tab = places[i].find('\t');
      const std::string place = places[i].substr(0, tab);
      SCOPED_TRACE(place);
      int x = 0, y = 0;
      ASSERT_EQ(std::sscanf(places[i].c_str() + tab + 1, "%d,%d", &x, &y), 2) << places[i];
      EXPECT_EQ(place, std::to_string(x) + "," + std::to_string(y)) << "the X server has it elsewhere than asked";
      EXPECT_EQ(read[i], place + "\t" + std::to_string(x) + "," + std::to_string(y) + " 751x458\t" +
                             std::to_string(x + keyX) + "," + std::to_string(y + keyY) + " " +
                             std::to_string(keyWidth) + "x" + std::to_string(keyHeight));
    }
    EXPECT_EQ(One(found, "status"), "0");
  }
}

// The idle timeout's count is raised as announcements, which a screen reader speaks.
TEST_F(AtSpiTest, TheIdleTimeoutsCountIsAnnounced) {
  const auto found = Reader("timeout", "Order", "--timeout 3");
  ASSERT_EQ(One(found, "error"), "(none)") << FRun.Out << FRun.Err;
  std::vector<std::string> announced;
  for (const std::string& e : All(found, "event"))
    if (e.rfind("object:announcement\t", 0) == 0) announced.push_back(e);
  ASSERT_FALSE(announced.empty()) << FRun.Out;
  EXPECT_EQ(announced.back(), "object:announcement\tdialog\tOrder\t0\t1");
  EXPECT_EQ(One(found, "status"), "5");
}

// Orca itself, speaking through a speech-dispatcher of the probe's own (its dummy module) and
// its debug log read: on opening it says the dialog by its title and then the edit line, an
// editable text named by the title, and each of its utterances reaches speech-dispatcher's
// module; what is typed reaches it, and each key is echoed.
TEST_F(AtSpiTest, OrcaPresentsTheDialogAndItsEditLine) {
  if (!Installed("/usr/bin/orca")) GTEST_SKIP() << "Orca is not installed (scripts/install-deps test installs it)";
  if (!Installed("/usr/bin/speech-dispatcher") || !Installed("/usr/lib/speech-dispatcher-modules/sd_dummy"))
    GTEST_SKIP() << "speech-dispatcher with its dummy module is not installed (Orca's package brings it)";
  const std::string work = ::testing::TempDir() + "orca_" + std::to_string(getpid());
  const TRun r = RunCommand("env -u EDITA_A11Y -u EDITA_SPEECH -u LANGUAGE LANGUAGE=en " + std::string(kSettings) +
                                "/usr/bin/dbus-run-session -- bash " + ShellQuote(ORCA_PROBE) + " " +
                                ShellQuote(EDITA_PROGRAM) + " " + ShellQuote(work) + " 'Order 4711'",
                            work + ".err");
  const std::string& log = r.Out;
  ASSERT_NE(log.find("Screen reader on"), std::string::npos) << "Orca did not start: " << ReadFile(work + ".err");
  // Orca's own words for what it presents: the dialog, then the edit line; no event of the
  // dialog ignored on the way.
  const std::size_t created = log.find("window:create for [dialog | Order 4711]");
  const std::size_t dialog = log.find("BRAILLE LINE:  'edita application Order 4711 dialog'");
  const std::size_t line = log.find("BRAILLE LINE:  'edita application Order 4711 dialog Order 4711  $l'");
  ASSERT_NE(created, std::string::npos) << log.substr(0, 4000);
  ASSERT_NE(dialog, std::string::npos) << log.substr(0, 4000);
  EXPECT_EQ(log.substr(created, dialog - created).find("Ignoring event"), std::string::npos);
  EXPECT_NE(line, std::string::npos);
  EXPECT_LT(dialog, line);
  EXPECT_NE(log.find("SPEECH GENERATOR: Results: \n                  'Order 4711' \n                  "
                     "'{'established': False}' \n                  'dialog'"),
            std::string::npos);
  EXPECT_NE(log.find("readOnly=[]"), std::string::npos) << "the edit line was read as read-only";
  EXPECT_NE(log.find("BRAILLE LINE:  'edita application Order 4711 dialog Order 4711 Ab $l'"), std::string::npos);
  EXPECT_NE(log.find("result\tObs: A"), std::string::npos) << log.substr(log.size() > 300 ? log.size() - 300 : 0);
  // Spoken, not only generated: Orca's speech went to speech-dispatcher, which said the dialog
  // and then the edit line as it opened.
  EXPECT_NE(log.find("SPEECH: Using speech server factory: speechdispatcherfactory"), std::string::npos);
  std::vector<std::string> said;
  std::istringstream lines(log);
  int speechd = -1;
  for (std::string l; std::getline(lines, l);) {
    if (const std::size_t at = l.find("SPEECH OUTPUT: '"); at != std::string::npos)
      said.push_back(l.substr(at + 16, l.find('\'', at + 16) - at - 16));
    if (l.rfind("speechd\t", 0) == 0) speechd = std::stoi(l.substr(8));
  }
  const auto dialogSaid = std::find(said.begin(), said.end(), "Order 4711 dialog.");
  ASSERT_NE(dialogSaid, said.end()) << log.substr(0, 4000);
  ASSERT_NE(dialogSaid + 1, said.end());
  EXPECT_EQ(dialogSaid[1], "Order 4711 text.") << "the edit line said right after the dialog";
  // The keyboard's keys reach Orca as a toolkit's do: it echoes a and b as they are pressed,
  // and the backspace by the letter it erased.
  const std::vector<std::string> echoes{"a ", "b ", "b"};
  EXPECT_NE(std::search(dialogSaid, said.end(), echoes.begin(), echoes.end()), said.end())
      << "Orca did not echo the keys: " << ::testing::PrintToString(said);
  // Everything said until Orca was stopped reached the module ("Screen reader off." may still
  // be on its way as speech-dispatcher is stopped).
  EXPECT_GE(speechd, static_cast<int>(std::count_if(said.begin(), said.end(),
                                                    [](const std::string& u) { return u != "Screen reader off."; })))
      << ReadFile(work + "/speechd/log/speech-dispatcher.log");
}

}  // namespace
