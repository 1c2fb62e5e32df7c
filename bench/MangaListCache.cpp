// The manga list's cache load and save with 2,000 entries.
#include <QApplication>
#include <benchmark/benchmark.h>

#include "support/ListCacheBench.h"

namespace {

// Both benchmarks use this entry count.
constexpr int kEntries = 2000;

// Both forward to the shared templates with the manga side, and the templates do all of the work.
void BM_MangaCacheSave(benchmark::State& state) { ListCacheSaveBench<MangaBenchSide>(state, kEntries); }
void BM_MangaCacheLoad(benchmark::State& state) { ListCacheLoadBench<MangaBenchSide>(state, kEntries); }

} // namespace

BENCHMARK(BM_MangaCacheSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MangaCacheLoad)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
