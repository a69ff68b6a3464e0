// Loading and unloading the package as a host does, with its required package.
#include <benchmark/benchmark.h>

#include "vcl/Packages.h"

namespace {

void BM_LoadUnloadPackage(benchmark::State& state) {
  Vcl::SetPackagePath({EDITA_BINARY_DIR "/lib"});
  for (auto _ : state) Vcl::UnloadPackage(Vcl::LoadPackage("PKG_LUM00731"));
}
BENCHMARK(BM_LoadUnloadPackage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
