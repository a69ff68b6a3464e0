// Many dialogs in a row, and the package loaded and unloaded around calls: whatever one cycle
// leaves behind (a window, a global, the cursor, a registration, heap) shows up in a later one.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

#include "reliability/LiveHeap.h"
#include "support/EditorHarness.h"

namespace EditaTest {
namespace {

using Cli_Lum00731::boCriado;
using Cli_Lum00731::EditaTexto;
using Cli_Lum00731::frmEdiTexto;

// EDITA_SOAK_CYCLES overrides the count: valgrind runs 1,000, a quick local run fewer.
int SoakCycles() {
  const char* text = std::getenv("EDITA_SOAK_CYCLES");
  if (text == nullptr || *text == '\0') return 10000;
  const int cycles = std::atoi(text);
  return cycles > 0 ? cycles : 10000;
}

// What one cycle does, in the order the dialog asks for input.
struct TCycleKind {
  const char* Name;
  const char* Chars;     // typed first
  const char* Click;     // then this on-screen key is clicked, when given
  std::uint16_t LastKey; // then this key ends the dialog; 0: the system close command
  const char* Appended;  // what the result adds to the existing text; null: empty result
};

const TCycleKind kCycleKinds[] = {
    {"typed and confirmed", "ab", nullptr, Win::VK_RETURN, "Ab"},
    {"clicked and confirmed", "", "sbtq", Win::VK_RETURN, "Q"},
    {"typed and left", "xy", nullptr, Win::VK_ESCAPE, ""},
    {"erased on screen and confirmed", "xyz", "spdBackSpace", Win::VK_RETURN, "Xy"},
    {"closed by the system", "ab", nullptr, 0, nullptr},
};

class SoakTest : public TEditorTest {
 protected:
  // One EditaTexto call of the given kind; returns what went wrong, or the empty string.
  // Each cycle gets a backend of its own, released at its end: the headless backend keeps a
  // record of every window it ever showed, which is what tests inspect after a call but would
  // grow the heap a little every cycle here.
  std::string RunCycle(int cycle, const TCycleKind& kind) {
    auto backend = std::make_unique<Win::THeadlessBackend>();
    Win::THeadlessBackend& b = *backend;
    Win::SetBackend(std::move(backend));
    int step = 0;
    Win::HWND shown = Win::NullWindow;
    b.SetFeeder([&](Win::THeadlessBackend& fed) {
      TForm* form = Screen->ActiveForm();
      if (form == nullptr) return;
      shown = form->Handle();
      if (step == 0 && *kind.Chars) {
        for (const char* c = kind.Chars; *c; ++c) fed.PushChar(static_cast<std::uint8_t>(*c));
        step = 1;
      } else if (step <= 1 && kind.Click) {
        // A key that is not there pushes nothing: the dialog runs dry and the cycle fails.
        if (const auto at = TestPoints::CentreOf(*form, kind.Click)) fed.PushPointerClick(at->X, at->Y);
        step = 2;
      } else if (step <= 2) {
        if (kind.LastKey)
          fed.PushKey(kind.LastKey);
        else
          fed.PushClose();
        step = 3;
      }
    });

    const String existing("cycle " + std::to_string(cycle) + ": ");
    const String result = EditaTexto("Soak", existing, cycle, 0, 0);
    const String expected = kind.Appended ? existing + kind.Appended : String();
    std::string fault;
    if (result != expected) fault = "returned \"" + result.ToStdString() + "\", not \"" + expected.ToStdString() + "\"";
    else if (frmEdiTexto != nullptr) fault = "frmEdiTexto is still set";
    else if (boCriado) fault = "boCriado is still true";
    else if (Screen->Cursor() != crDefault) fault = "the cursor is not the default";
    else if (Screen->ActiveForm() != nullptr) fault = "a modal form is still registered";
    else if (b.RanDry() != 0) fault = "the dialog wanted more input than the cycle gives";
    else if (b.PresentCount(shown) < 1) fault = "no frame was presented";
    else if (Win::IsWindow(shown)) fault = "the window handle outlived the call";
    Win::SetBackend(nullptr);
    return fault.empty() ? fault : "cycle " + std::to_string(cycle) + " (" + kind.Name + "): " + fault;
  }
};

TEST_F(SoakTest, DialogCyclesLeaveNothingBehind) {
  const int cycles = SoakCycles();
  // Caches of fonts, glyphs and classes fill during the first cycles; from then on a cycle
  // must give back all it takes.
  const int settled = std::min(10, cycles);
  std::size_t heapSettled = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    const std::string fault = RunCycle(cycle, kCycleKinds[cycle % std::size(kCycleKinds)]);
    if (!fault.empty()) FAIL() << fault;
    if (cycle == settled) heapSettled = LiveHeapBytes();
  }
  const std::size_t heapEnd = LiveHeapBytes();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long long growth = static_cast<long long>(heapEnd) - static_cast<long long>(heapSettled);
  std::cout << "soak: " << cycles << " cycles in " << seconds << " s; live heap after cycle " << settled << ": "
            << heapSettled << " bytes, after cycle " << cycles << ": " << heapEnd << " bytes, growth " << growth
            << " bytes\n";
  RecordProperty("cycles", cycles);
  RecordProperty("heap_growth_bytes", std::to_string(growth));
  EXPECT_LE(growth, 64 * 1024) << "the live heap grew between cycle " << settled << " and cycle " << cycles;
}

// The package loaded by name, called and unloaded, again and again. This program links the
// package too, so the shared object stays mapped and what is exercised is the module's
// initialisation and finalisation (registrations, globals); PackageCycle.cpp unloads for real.
class PackageCycleTest : public TEditorTest {
 protected:
  static void SetUpTestSuite() {
    SetPackagePath({EDITA_BINARY_DIR "/lib"});
    // Start from a process that holds no reference, as a host does before its first load.
    if (Package() != nullptr) {
      UnloadPackage(Package());
      Package() = nullptr;
    }
  }
};

TEST_F(PackageCycleTest, LoadCallUnloadHundredTimes) {
  using TEditaTexto = String (*)(const String&, const String&, std::int32_t, std::int32_t, std::int32_t);
  ASSERT_TRUE(LoadedPackages().empty());
  for (int cycle = 1; cycle <= 100; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    HMODULE package = LoadPackage("PKG_LUM00731");
    ASSERT_EQ(LoadedPackages().size(), 2u) << "the package and the one it requires";
    ASSERT_NE(FindClass("TfrmEdiTexto"), nullptr) << "module initialisation registers the window class";
    ASSERT_NE(GetProcAddress(package, "_ZN12Cli_Lum007318boCriadoE"), nullptr);
    EXPECT_FALSE(boCriado) << "module initialisation clears what the last cycle left";
    const auto editaTexto = reinterpret_cast<TEditaTexto>(GetProcAddress(package, "EditaTexto"));
    ASSERT_NE(editaTexto, nullptr);

    Backend().PushChar('o');
    Backend().PushChar('k');
    Backend().PushKey(Win::VK_RETURN);
    EXPECT_EQ(editaTexto("", String(std::to_string(cycle) + " "), 0, 0, 0), String(std::to_string(cycle) + " Ok"));

    // The object stays mapped here, so the global keeps its value across the unload: set, it
    // shows whether the next load's initialisation really runs. (This program's copy of the
    // global is the one the package's code uses; the address the package exports is another.)
    if (cycle < 100) boCriado = true;
    UnloadPackage(package);
    EXPECT_TRUE(LoadedPackages().empty());
    EXPECT_EQ(FindClass("TfrmEdiTexto"), nullptr) << "module finalisation unregisters the window class";
    EXPECT_EQ(FindClass("TBlendedBitBtn"), nullptr) << "_dll's finalisation unregisters its classes";
  }
}

}  // namespace
}  // namespace EditaTest
