// The manga list's cache load and save with 2,000 entries.
#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "support/BenchMain.h"
#include "support/MangaListSample.h"

#include <memory>

#include "core/AppCore.h"
#include "core/Settings.h"
#include "listservice/PluginMangaList.h"

namespace {

constexpr int kEntries = 2000;

struct Fixture {
    QTemporaryDir dir;
    Fixture()
    {
        SetDefaults();
        UserDir = dir.path() + QLatin1Char('/');
    }
};

void BM_MangaCacheSave(benchmark::State& state)
{
    Fixture f;
    TPlgMangaList list;
    list.HTMLParseStrings = fetchedMangaList(kEntries, 1);
    list.ParseMangaList(false);
    for (auto _ : state) {
        MeasuredCall measured;
        list.SaveMangaListCache();
    }
}

void BM_MangaCacheLoad(benchmark::State& state)
{
    Fixture f;
    {
        TPlgMangaList writer;
        writer.HTMLParseStrings = fetchedMangaList(kEntries, 1);
        writer.ParseMangaList(false);
    } // the destructor writes the cache
    for (auto _ : state) {
        std::unique_ptr<TPlgMangaList> list;
        {
            MeasuredCall measured;
            list = std::make_unique<TPlgMangaList>(); // reads and parses the cache
        }
        state.PauseTiming();
        if (list->CurrentMangas.size() != static_cast<size_t>(kEntries))
            state.SkipWithError("cache did not load");
        list.reset(); // writes the same cache again, outside the measurement
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_MangaCacheSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MangaCacheLoad)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
