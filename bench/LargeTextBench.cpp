// Opening and drawing the dialog with a large existing text (or title), 1 MiB and 16 MiB: the
// text is shown on one line of the window, so its cost should stay near that of what is
// visible, and never grow faster than the text from one size to the other.
#include <benchmark/benchmark.h>

#include <memory>

#include "EscapeBackend.h"
#include "EditaTexto.h"
#include "TfrmEdiTexto.h"

namespace {

using namespace Vcl;
using Cli_Lum00731::EditaTexto;
using Cli_Lum00731::TfrmEdiTexto;

using EditaBench::TEscapeBackend;
using EditaBench::UseEscapeBackend;

// Letters and spaces, as a long note would have them; no byte is special.
String LargeText(std::size_t size) {
  String text(size, ' ');
  char* bytes = text.UniqueData();
  for (std::size_t i = 0; i < size; ++i)
    if (i % 8 != 7) bytes[i] = static_cast<char>('a' + i % 26);
  return text;
}

// A whole EditaTexto call: the window built, the text shown, the first frame drawn and
// presented, Escape, the existing text handed back.
void BM_OpenAndDrawWithLargeText(benchmark::State& state) {
  const String existing = LargeText(static_cast<std::size_t>(state.range(0)));
  TEscapeBackend& backend = UseEscapeBackend();
  for (auto _ : state) {
    const String result = EditaTexto("Editor", existing, 0, 0, 0);
    if (result.Length() != existing.Length()) state.SkipWithError("the existing text did not come back");
    benchmark::DoNotOptimize(result);
  }
  if (backend.Presents() < static_cast<long long>(state.iterations())) state.SkipWithError("a dialog presented no frame");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
  Win::SetBackend(nullptr);
}
BENCHMARK(BM_OpenAndDrawWithLargeText)->Arg(1 << 20)->Arg(1 << 24)->Unit(benchmark::kMillisecond);

// The same with the large text as the title: it is shown on the title line and becomes the
// native window's title, converted to UTF-8 on the way.
void BM_OpenAndDrawWithLargeTitle(benchmark::State& state) {
  const String title = LargeText(static_cast<std::size_t>(state.range(0)));
  TEscapeBackend& backend = UseEscapeBackend();
  for (auto _ : state) {
    const String result = EditaTexto(title, "abc", 0, 0, 0);
    if (result != "abc") state.SkipWithError("the existing text did not come back");
    benchmark::DoNotOptimize(result);
  }
  if (backend.Presents() < static_cast<long long>(state.iterations())) state.SkipWithError("a dialog presented no frame");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
  Win::SetBackend(nullptr);
}
BENCHMARK(BM_OpenAndDrawWithLargeTitle)->Arg(1 << 20)->Arg(1 << 24)->Unit(benchmark::kMillisecond);

// Drawing alone: the whole window repainted with the large text on it, as after the window
// was uncovered.
void BM_RepaintWithLargeText(benchmark::State& state) {
  const String existing = LargeText(static_cast<std::size_t>(state.range(0)));
  UseEscapeBackend();
  auto form = std::make_unique<TfrmEdiTexto>(nullptr);
  form->InicializaForm("Editor", existing, 0, 0, 0);
  form->FormActivate(form.get());
  for (auto _ : state) {
    form->InvalidateAll();
    form->Update();
    benchmark::DoNotOptimize(form->Image().Data);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
  form.reset();
  Win::SetBackend(nullptr);
}
BENCHMARK(BM_RepaintWithLargeText)->Arg(1 << 20)->Arg(1 << 24)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
