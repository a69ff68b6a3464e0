// The dialog's costs as a person feels them: opening, the next dialog of a host that has
// shown one, a key press to the repainted frame, and a full repaint to compare them with.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "EditaTexto.h"
#include "TfrmEdiTexto.h"
#include "EscapeBackend.h"
#include "support/TestPoints.h"
#include "vcl/Packages.h"

namespace {

using namespace Vcl;
using Cli_Lum00731::EditaTexto;
using Cli_Lum00731::TfrmEdiTexto;
using EditaBench::TEscapeBackend;
using TClock = TEscapeBackend::TClock;

TEscapeBackend& UseTimingBackend() { return EditaBench::UseEscapeBackend(); }

// A window prepared and painted once, as after it opened.
struct TOpenWindow {
  std::unique_ptr<TfrmEdiTexto> Form;
  explicit TOpenWindow(const String& existing = "Observa\xE7\xE3o: \x80" "5") {
    UseTimingBackend();
    Form = std::make_unique<TfrmEdiTexto>(nullptr);
    Form->InicializaForm("Editor", existing, 0, 0, 0);
    Form->FormActivate(Form.get());
    Form->Update();
  }
  void Press(const TControl& key) const {
    const Win::HWND h = Form->Handle();
    const Win::TPoint centre = TestPoints::CentreOf(key);
    const Win::LPARAM at = Win::MakePointParam(centre.X, centre.Y);
    Win::SendMessageA(h, Win::WM_LBUTTONDOWN, 1, at);
    Form->Update();
    Win::SendMessageA(h, Win::WM_LBUTTONUP, 0, at);
    Form->Update();
  }
};
using LPARAM = Win::LPARAM;

void BM_OpenAndClose(benchmark::State& state) {
  UseTimingBackend();
  for (auto _ : state) benchmark::DoNotOptimize(EditaTexto("Editor", "Observa\xE7\xE3o", 0, 0, 0));
}
BENCHMARK(BM_OpenAndClose)->Unit(benchmark::kMicrosecond);

// From the call to the first frame on the screen, in a host that has shown a dialog already.
void BM_NextCallToFirstFrame(benchmark::State& state) {
  TEscapeBackend& backend = UseTimingBackend();
  EditaTexto("", "", 0, 0, 0);
  for (auto _ : state) {
    const auto start = TClock::now();
    EditaTexto("Editor", "Observa\xE7\xE3o", 0, 0, 0);
    state.SetIterationTime(std::chrono::duration<double>(backend.FirstFrame() - start).count());
  }
}
BENCHMARK(BM_NextCallToFirstFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_FullRepaint(benchmark::State& state) {
  TOpenWindow w;
  for (auto _ : state) {
    w.Form->InvalidateAll();
    w.Form->Update();
  }
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);

// An on-screen letter key: press and release through the window's messages, each followed by
// the repaint it causes. The edit line is emptied now and then so it stays short.
void BM_OnScreenKey(benchmark::State& state) {
  TOpenWindow w;
  w.Form->spdShiftClick(w.Form->sbtShift);  // lower case: no relabelling on each key
  int typed = 0;
  for (auto _ : state) {
    w.Press(*w.Form->sbtq);
    if (++typed == 64) {
      state.PauseTiming();
      w.Form->lblTexto->SetCaption("");
      w.Form->Update();
      typed = 0;
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_OnScreenKey)->Unit(benchmark::kMicrosecond);

// The first letter of a dialog: the armed shift is spent, so every letter key is relabelled
// and repainted with it.
void BM_FirstKeyOfADialog(benchmark::State& state) {
  TOpenWindow w;
  for (auto _ : state) {
    state.PauseTiming();
    w.Form->lblTexto->SetCaption("");
    if (!w.Form->boShift) w.Form->spdShiftClick(w.Form->sbtShift);
    w.Form->Update();
    state.ResumeTiming();
    w.Press(*w.Form->sbtq);
  }
}
BENCHMARK(BM_FirstKeyOfADialog)->Unit(benchmark::kMicrosecond);

// A physical key: key-down and character, then the repaint; with Arg typed characters already
// on the edit line.
void BM_PhysicalKey(benchmark::State& state) {
  TOpenWindow w;
  w.Form->spdShiftClick(w.Form->sbtShift);
  const String base(static_cast<std::size_t>(state.range(0)), 'a');
  w.Form->lblTexto->SetCaption(base);
  w.Form->Update();
  const Win::HWND h = w.Form->Handle();
  int typed = 0;
  for (auto _ : state) {
    Win::SendMessageA(h, Win::WM_KEYDOWN, 'A', 1);
    Win::SendMessageA(h, Win::WM_CHAR, 'a', 1);
    w.Form->Update();
    if (++typed == 64) {
      state.PauseTiming();
      w.Form->lblTexto->SetCaption(base);
      w.Form->Update();
      typed = 0;
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_PhysicalKey)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Opening with a long existing text: the caption set and the first full paint.
void BM_OpenWithExistingText(benchmark::State& state) {
  const String existing(static_cast<std::size_t>(state.range(0)), 'x');
  TOpenWindow w;
  for (auto _ : state) {
    w.Form->lblTextoOrig->SetCaption("");
    w.Form->TextoOrig = existing;
    w.Form->FormActivate(w.Form.get());
    w.Form->InvalidateAll();
    w.Form->Update();
  }
}
BENCHMARK(BM_OpenWithExistingText)->Arg(1 << 10)->Arg(1 << 20)->Arg(1 << 24)->Unit(benchmark::kMicrosecond);

// Nothing changed: nothing is drawn or uploaded.
void BM_IdleUpdate(benchmark::State& state) {
  TOpenWindow w;
  for (auto _ : state) w.Form->Update();
}
BENCHMARK(BM_IdleUpdate)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
