// The anime list's cache load and save with 10,000 entries, and one merge of a 10,000-entry
// fetch into a 10,000-entry list.
#include <QApplication>
#include <benchmark/benchmark.h>

#include "support/AnimeListSample.h"
#include "support/ListCacheBench.h"

#include <memory>

#include "listservice/PluginAnimeList.h"

namespace {

constexpr int kEntries = 10000;

void BM_CacheSave(benchmark::State& state) { ListCacheSaveBench<AnimeBenchSide>(state, kEntries); }
void BM_CacheLoad(benchmark::State& state) { ListCacheLoadBench<AnimeBenchSide>(state, kEntries); }

// A whole fetch: reading the fetched list's 10,000 nodes, then the merge into the live list.
void BM_FetchParseAndMerge(benchmark::State& state)
{
    ListBenchFolder f;
    TPlgAnimeList list;
    LoadSample<AnimeBenchSide>(list, kEntries);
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
    ListBenchFolder f;
    TPlgAnimeList list;
    LoadSample<AnimeBenchSide>(list, kEntries);
    TPlgAnimeList fetched[2];
    for (int i = 0; i < 2; ++i)
        LoadSample<AnimeBenchSide>(fetched[i], kEntries, 2 + i);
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
