// Screen readers end to end: edita on a private X display, session bus and AT-SPI registry,
// read and pressed from a separate client through pyatspi (atspi_client.py); the keys' case on
// both backends that show windows on X.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/Keys.h"
#include "support/RunCommand.h"

namespace {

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

class AtSpiTest : public ::testing::Test {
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
  // (asked: "desktop", or "screen-reader" for the screen reader's setting alone).
  std::multimap<std::string, std::string> Client(const std::string& mode, const std::string& title,
                                                 const std::string& backend = "x11", const std::string& a11y = "",
                                                 const std::string& asked = "desktop") {
    const std::string base = ::testing::TempDir() + "atspi_" + mode + "_" + backend;
    const std::string cmd = "env -u EDITA_A11Y -u EDITA_SPEECH -u LANGUAGE " + std::string(kSettings) +
                            (a11y.empty() ? std::string() : "EDITA_A11Y=" + ShellQuote(a11y) + " ") +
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

  std::multimap<std::string, std::string> Findings(const TRun& run) {
    FRun = run;
    std::multimap<std::string, std::string> found;
    std::istringstream in(FRun.Out);
    for (std::string line; std::getline(in, line);) {
      const std::size_t tab = line.find('\t');
      found.emplace(line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1));
    }
    return found;
  }

  static std::string One(const std::multimap<std::string, std::string>& found, const std::string& what) {
    const auto it = found.find(what);
    return it == found.end() ? "(none)" : it->second;
  }

  TRun FRun;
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
// the desktop says (read once, by the runtime; the module does not read it again).
TEST_F(AtSpiTest, EachWayOfAskingServesTheScreenReaders) {
  const struct {
    const char* Name;
    const char* A11y;
    const char* Asked;
  } cases[] = {{"the screen reader setting", "", "screen-reader"}, {"EDITA_A11Y=yes", "yes", "edita"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto found = Client("actions", "Pedido pedido", "x11", c.A11y, c.Asked);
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

}  // namespace
