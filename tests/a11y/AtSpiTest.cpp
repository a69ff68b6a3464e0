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
  std::multimap<std::string, std::string> Client(const std::string& mode, const std::string& title,
                                                 const std::string& backend = "x11") {
    const std::string base = ::testing::TempDir() + "atspi_" + mode + "_" + backend;
    const std::string cmd =
        "env -u EDITA_A11Y -u EDITA_SPEECH -u LANGUAGE /usr/bin/dbus-run-session -- /usr/bin/python3 " +
        ShellQuote(ATSPI_CLIENT) + " " + ShellQuote(EDITA_PROGRAM) + " " + ShellQuote(title) + " " + mode + " " +
        backend;
    FRun = RunCommand(cmd, base + ".err");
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

TEST_F(AtSpiTest, AScreenReaderReadsWhatIsTypedOnTheKeyboard) {
  const auto found = Client("typing", "Pedido digitado");
  ASSERT_EQ(One(found, "error"), "(none)") << FRun.Out << FRun.Err;
  EXPECT_EQ(One(found, "text"), "Ab");
  EXPECT_EQ(One(found, "result"), "Ab") << FRun.Err;
  EXPECT_EQ(One(found, "status"), "0");
}

}  // namespace
