// One recognition round (parse of the media text and the seven title matchers) against a list of
// 5,000 entries: a name that matches nothing (every matcher walks the whole list, season variants
// included) and a name found by the first matcher.
#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include "support/BenchMain.h"
#include "core/Settings.h"
#include "listservice/TAnimeObject.h"
#include "playback/PluginRecognition.h"

namespace {

const TitleMatcher::Entries& bigList() {
    static const TitleMatcher::Entries list = [] {
        const char* const words[] = {"Shingeki", "Kyojin",     "Clannad",   "After",       "Story",
                                     "Natsume",  "Yuujinchou", "Mahou",     "Shoujo",      "Madoka",
                                     "Magica",   "Haikyuu",    "Second",    "Season",      "Gintama",
                                     "Mushishi", "Nichijou",   "Toradora!", "Steins;Gate", "Hajimeru"};
        constexpr int nWords = sizeof(words) / sizeof(words[0]);
        TitleMatcher::Entries l;
        for (int i = 0; i < 5000; ++i) {
            auto a = std::make_unique<TAnime>();
            a->series_animedb_id = i + 1;
            // One to five words and a number, as list titles vary.
            QStringList title;
            for (int w = 0; w <= i % 5; ++w)
                title << QString::fromUtf8(words[(i / (w + 1) + w * 7) % nWords]);
            a->show_title = title.join(' ') + QStringLiteral(" %1").arg(i);
            if (i % 3 == 0) {
                a->series_synonym = {QStringLiteral("Alt Title %1").arg(i),
                                     QStringLiteral("%1 Another Name").arg(i)};
                a->data_hassynonym = true;
            }
            a->series_episodes = 12 + i % 40;
            a->my_status = 1 + i % 3;
            a->series_airingstatus = 2;
            a->BuildNameKeys();
            a->BuildSynonymKeys();
            l.push_back(std::move(a));
        }
        return l;
    }();
    return list;
}

void runRound(benchmark::State& state, const QString& media) {
    SetDefaults();
    const TitleMatcher matcher(&bigList(), MatchStatusFilters::fromSettings());
    int id = 0;
    for (auto _ : state) {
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

} // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
