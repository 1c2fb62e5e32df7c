// Release-name parser throughput on a corpus of varied names (player titles, file names, paths).
#include <benchmark/benchmark.h>

#include <QStringList>

#include <iterator>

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

// A window title of `size` characters (the benchmark's first argument when not given) made of one
// piece repeated: the parse must take time in proportion to the length (a title is outside input
// and may be of any size).
void parseLongTitle(benchmark::State& state, const QString& piece, qsizetype size = -1) {
    PlgOpt_Recognition_UsePlayer = true;
    PlgOpt_Recognition_UseWeb = false;
    const QString title = RepeatedTitle(piece, size < 0 ? state.range(0) : size);
    NameEpSet r;
    // A player's title is read at every poll: the parse of the same title again is measured. (The
    // first parse of a long title also waits for the system to hand out fresh memory, a cost that
    // grows with the memory and not with the parser's work: bench_ParserNames --repeat … --time 1
    // shows it.)
    ParseReleaseName(title, r);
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

// The worst cases found for a long title: one kind of piece repeated to 1 MB and 4 MB (characters).
// The parse must stay linear (4 MB within 4.5 times 1 MB) and take well under 100 ms at 1 MB for
// the version marks.
const char* const LongTitlePieces[] = {
    "v2 ",     // version marks
    "05v2 ",   // episodes with version marks
    "[a]",     // bracket groups
    "[1]",     // numbers in brackets
    "1 ",      // numbers
    "1.1 ",    // decimals
    "01-02 ",  // ranges
    " - ",     // part marks
    ".",       // dots
    "中文 ",   // CJK words
    "第2期 ",  // CJK season marks
};

void BM_ParseLongTitleRepeated(benchmark::State& state) {
    const QString piece = QString::fromUtf8(LongTitlePieces[state.range(0)]);
    state.SetLabel(QStringLiteral("\"%1\"").arg(piece).toStdString());
    parseLongTitle(state, piece, state.range(1));
}
BENCHMARK(BM_ParseLongTitleRepeated)
    ->ArgsProduct({benchmark::CreateDenseRange(0, std::size(LongTitlePieces) - 1, 1), {1 << 20, 1 << 22}})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
