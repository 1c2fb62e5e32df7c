// Decoding numeric character references in a downloaded page: 100 KB made of references (the
// worst case a list page can bring to the GUI thread) and a page of ordinary text with a few.
// The decoder must stay linear: the goal is well under 10 ms for the 100 KB of references.
#include <benchmark/benchmark.h>

#include "support/BenchMain.h"

#include "core/libunit.h"

namespace {

void BM_DecodeAllReferences(benchmark::State& state) {
    QString page;
    while (page.size() < 100 * 1024) page += QStringLiteral("&#12354;");
    for (auto _ : state) {
        QString s = page;
        DecodeNumericEntities(s);
        benchmark::DoNotOptimize(s);
    }
    state.SetBytesProcessed(state.iterations() * page.size() * 2);
}
BENCHMARK(BM_DecodeAllReferences)->Unit(benchmark::kMillisecond);

void BM_DecodeTextWithFewReferences(benchmark::State& state) {
    QString page;
    while (page.size() < 100 * 1024) page += QStringLiteral("A synopsis line with a quote &#8220;here&#8221; and more text. ");
    for (auto _ : state) {
        QString s = page;
        DecodeNumericEntities(s);
        benchmark::DoNotOptimize(s);
    }
    state.SetBytesProcessed(state.iterations() * page.size() * 2);
}
BENCHMARK(BM_DecodeTextWithFewReferences)->Unit(benchmark::kMillisecond);

} // namespace
