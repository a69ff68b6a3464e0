// What painting the editor window costs: the whole window, the repaint after one key press, and
// the whole window over existing texts of growing length, which should cost the same since only
// what shows is laid out.
#include <benchmark/benchmark.h>

#include <memory>

#include "TfrmEdiTexto.h"
#include "vcl/Packages.h"
#include "win/THeadlessBackend.h"

namespace {

using namespace Vcl;
using Cli_Lum00731::TfrmEdiTexto;

// A window prepared as a dialog prepares it and painted once, not shown: the cost measured is
// the painting alone, without presenting.
class TPaintedWindow {
 public:
  TPaintedWindow() {
    static const HMODULE package = [] {
      SetPackagePath({EDITA_BINARY_DIR "/lib"});
      return LoadPackage("PKG_LUM00731");
    }();
    benchmark::DoNotOptimize(package);
    Win::SetBackend(std::make_unique<Win::THeadlessBackend>());
    FForm = std::make_unique<TfrmEdiTexto>(nullptr);
    FForm->InicializaForm("", "Observa\xE7\xE3o: \x80" "5", 0, 0, 0);
    FForm->FormActivate(FForm.get());
    FForm->Update();
  }
  ~TPaintedWindow() {
    FForm.reset();
    Win::SetBackend(nullptr);
  }
  TPaintedWindow(const TPaintedWindow&) = delete;
  TPaintedWindow& operator=(const TPaintedWindow&) = delete;

  TfrmEdiTexto& Form() { return *FForm; }

 private:
  std::unique_ptr<TfrmEdiTexto> FForm;
};

void BM_FullPaint(benchmark::State& state) {
  TPaintedWindow w;
  for (auto _ : state) {
    w.Form().InvalidateAll();
    w.Form().Update();
  }
}
BENCHMARK(BM_FullPaint)->Unit(benchmark::kMicrosecond);

// One typed character: the key-press handling and the repaint of what it invalidated. The edit
// line is emptied now and then, off the clock, so it stays a line long.
void BM_RepaintAfterKeyPress(benchmark::State& state) {
  TPaintedWindow w;
  const Win::HWND handle = w.Form().Handle();
  int typed = 0;
  for (auto _ : state) {
    Win::SendMessageA(handle, Win::WM_CHAR, 'a', 0);
    w.Form().Update();
    if (++typed == 64) {
      state.PauseTiming();
      w.Form().lblTexto->SetCaption("");
      w.Form().Update();
      typed = 0;
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_RepaintAfterKeyPress)->Unit(benchmark::kMicrosecond);

void BM_FullPaintWithExistingText(benchmark::State& state) {
  TPaintedWindow w;
  const std::string unit = "Observa\xE7\xE3o: \x80" "5 ";
  String text(static_cast<std::size_t>(state.range(0)), ' ');
  char* bytes = text.UniqueData();
  for (std::size_t i = 0; i < text.Length(); ++i) bytes[i] = unit[i % unit.size()];
  w.Form().lblTextoOrig->SetCaption(text);
  w.Form().Update();
  for (auto _ : state) {
    w.Form().InvalidateAll();
    w.Form().Update();
  }
  state.SetLabel(std::to_string(state.range(0) >> 10) + " KiB");
}
BENCHMARK(BM_FullPaintWithExistingText)->Arg(1 << 10)->Arg(1 << 20)->Arg(1 << 24)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
