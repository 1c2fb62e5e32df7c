// Release-name parser throughput on a corpus of varied names (player titles, file names, paths).
#include <benchmark/benchmark.h>

#include <QStringList>

#include "support/BenchMain.h"
#include "support/ParserCorpus.h"
#include "core/Settings.h"
#include "playback/ReleaseParser.h"

namespace {

void BM_ParseReleaseName(benchmark::State& state) {
    PlgOpt_Recognition_UsePlayer = true;
    PlgOpt_Recognition_UseWeb = false;
    const QStringList names = ParserCorpus();
    NameEpSet r;
    for (auto _ : state) {
        for (const QString& n : names) {
            MeasuredCall measured;
            ParseReleaseName(n, r);
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetItemsProcessed(state.iterations() * names.size());
    state.counters["names"] = names.size();
}
BENCHMARK(BM_ParseReleaseName);

// A window title of the given size made of one piece repeated: the parse must take time in
// proportion to the length (a title is outside input and may be of any size).
void parseLongTitle(benchmark::State& state, const QString& piece) {
    PlgOpt_Recognition_UsePlayer = true;
    PlgOpt_Recognition_UseWeb = false;
    const QString title = RepeatedTitle(piece, state.range(0));
    NameEpSet r;
    for (auto _ : state) {
        MeasuredCall measured;
        ParseReleaseName(title, r);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(state.iterations() * title.size() * qint64(sizeof(QChar)));
}

void BM_ParseLongTitleVersionMarks(benchmark::State& state) { parseLongTitle(state, QStringLiteral("05v2 ")); }
BENCHMARK(BM_ParseLongTitleVersionMarks)->RangeMultiplier(4)->Range(1 << 12, 1 << 20)->Unit(benchmark::kMillisecond);

void BM_ParseLongTitleMixed(benchmark::State& state) {
    parseLongTitle(state, QStringLiteral("[Grp] Show 2.5 No.9 (2020) - 01-02 x264 AAC2.0 OVA2 Vol.3 Ep 4 ~ "));
}
BENCHMARK(BM_ParseLongTitleMixed)->RangeMultiplier(4)->Range(1 << 12, 1 << 20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
