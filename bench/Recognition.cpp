// One recognition round (parse of the media text and the seven title matchers) against a list of
// 5,000 entries: a name that matches nothing (every matcher walks the whole list, season variants
// included) and a name found by the first matcher.
#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include "support/BenchMain.h"
#include "support/RecognitionList.h"
#include "core/Settings.h"
#include "listservice/TAnimeObject.h"
#include "playback/PluginRecognition.h"

namespace {

const TitleMatcher::Entries& bigList() {
    static const TitleMatcher::Entries list = [] {
        TitleMatcher::Entries l;
        addSyntheticEntries(l, 5000, 1);
        return l;
    }();
    return list;
}

void runRound(benchmark::State& state, const QString& media) {
    SetDefaults();
    const TitleMatcher matcher(&bigList(), MatchStatusFilters::fromSettings());
    int id = 0;
    {
        // what the round reads of the entries' titles is made at the first round after the list
        // changed: not a cost of every name
        NameEpSet r;
        ParseReleaseName(media, r);
        RecognizeMedia(matcher, media, r, 1, false);
    }
    for (auto _ : state) {
        MeasuredCall measured;
        NameEpSet r;
        ParseReleaseName(media, r);
        id = RecognizeMedia(matcher, media, r, 1, false);
        benchmark::DoNotOptimize(id);
    }
    state.counters["id"] = id;
}

void BM_RoundNoMatch(benchmark::State& state) {
    runRound(state, QStringLiteral("[Group] Completely Unknown Series Title - 05 [720p][ABCD1234].mkv"));
}
BENCHMARK(BM_RoundNoMatch)->Unit(benchmark::kMicrosecond);

// A season suffix: the title matchers walk the list once for each of its five spellings.
void BM_RoundNoMatchSeasonSuffix(benchmark::State& state) {
    runRound(state, QStringLiteral("[Group] Completely Unknown Series Title 2nd - 05 [720p][ABCD1234].mkv"));
}
BENCHMARK(BM_RoundNoMatchSeasonSuffix)->Unit(benchmark::kMicrosecond);

void BM_RoundMatch1(benchmark::State& state) {
    // The last entry of the list: Match1 walks all of it before it finds the title.
    const TAnime& last = *bigList().back();
    runRound(state, QStringLiteral("[Group] %1 - 05 [720p].mkv").arg(last.show_title));
}
BENCHMARK(BM_RoundMatch1)->Unit(benchmark::kMicrosecond);

// A name whose entry cannot hold its episode: the round looks for a sibling, a dated series and
// the show's later seasons before it gives up.
void BM_RoundEpisodeBeyondTheEntry(benchmark::State& state) {
    const TAnime& last = *bigList().back();
    runRound(state, QStringLiteral("[Group] %1 - 99 [720p].mkv").arg(last.show_title));
}
BENCHMARK(BM_RoundEpisodeBeyondTheEntry)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
