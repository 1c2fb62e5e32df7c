// The anime list's cache load and save with 10,000 entries, and one merge of a 10,000-entry
// fetch into a 10,000-entry list.
#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "support/AnimeListSample.h"
#include "support/BenchMain.h"

#include <memory>

#include "core/AppCore.h"
#include "core/Settings.h"
#include "listservice/PluginAnimeList.h"

namespace {

constexpr int kEntries = 10000;

struct Fixture {
    QTemporaryDir dir;
    Fixture()
    {
        SetDefaults();
        UserDir = dir.path() + QLatin1Char('/');
    }
};

void BM_CacheSave(benchmark::State& state)
{
    Fixture f;
    TPlgAnimeList list;
    list.HTMLParseStrings = fetchedList(kEntries, 1);
    list.ParseAnimeList(false);
    for (auto _ : state) {
        MeasuredCall measured;
        list.SaveAnimeListCache();
    }
    list.CurrentAnimes.clear();
}

void BM_CacheLoad(benchmark::State& state)
{
    Fixture f;
    {
        TPlgAnimeList writer;
        writer.HTMLParseStrings = fetchedList(kEntries, 1);
        writer.ParseAnimeList(false);
    } // the destructor writes the cache
    for (auto _ : state) {
        std::unique_ptr<TPlgAnimeList> list;
        {
            MeasuredCall measured;
            list = std::make_unique<TPlgAnimeList>(); // reads and parses the cache
        }
        state.PauseTiming();
        if (list->CurrentAnimes.size() != static_cast<size_t>(kEntries))
            state.SkipWithError("cache did not load");
        list.reset(); // writes the same cache again, outside the measurement
        state.ResumeTiming();
    }
}

// A whole fetch: reading the fetched list's 10,000 nodes, then the merge into the live list.
void BM_FetchParseAndMerge(benchmark::State& state)
{
    Fixture f;
    TPlgAnimeList list;
    list.HTMLParseStrings = fetchedList(kEntries, 1);
    list.ParseAnimeList(false);
    const QString texts[] = {fetchedList(kEntries, 2), fetchedList(kEntries, 3)};
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        list.HTMLParseStrings = texts[round++ % 2];
        state.ResumeTiming();
        list.ParseAnimeList(false);
    }
}

// The merge step alone (every tenth entry changed), with the regrouping that follows it.
void BM_Merge(benchmark::State& state)
{
    Fixture f;
    TPlgAnimeList list;
    list.HTMLParseStrings = fetchedList(kEntries, 1);
    list.ParseAnimeList(false);
    TPlgAnimeList fetched[2];
    for (int i = 0; i < 2; ++i) {
        fetched[i].HTMLParseStrings = fetchedList(kEntries, 2 + i);
        fetched[i].ParseAnimeList(false);
    }
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        list.Animes.clear();
        for (const auto& a : fetched[round++ % 2].CurrentAnimes) {
            list.Animes.push_back(std::make_unique<TAnime>());
            list.Animes.back()->Assign(*a, false, false);
        }
        state.ResumeTiming();
        list.MergeAnimes();
        list.CopyCurrentToAnimes();
        list.BuildCurrentAnimes();
    }
}

} // namespace

BENCHMARK(BM_CacheSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FetchParseAndMerge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Merge)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
