#pragma once
// The cache benchmarks both list plug-ins run: a profile folder of its own, then the cache's save
// and its load (with the parse) of a large fetched list. A side names the plug-in: `Plugin`,
// `sample(count, variant)` (a fetched list's text), `parse(plugin)` (of a fetch), `save(plugin)`
// and `live(plugin)` (the live list).
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

#include "core/AppCore.h"
#include "core/Settings.h"
#include "listservice/PluginAnimeList.h"
#include "listservice/PluginMangaList.h"
#include "support/AnimeListSample.h"
#include "support/BenchMain.h"
#include "support/MangaListSample.h"

struct ListBenchFolder {
    QTemporaryDir dir;
    ListBenchFolder()
    {
        SetDefaults();
        UserDir = dir.path() + QLatin1Char('/');
    }
};

struct AnimeBenchSide {
    using Plugin = TPlgAnimeList;
    static QString sample(int count, int variant) { return fetchedList(count, variant); }
    static void parse(Plugin& p) { p.ParseAnimeList(false); }
    static void save(Plugin& p) { p.SaveAnimeListCache(); }
    static TAnimeList& live(Plugin& p) { return p.CurrentAnimes; }
};

struct MangaBenchSide {
    using Plugin = TPlgMangaList;
    static QString sample(int count, int variant) { return fetchedMangaList(count, variant); }
    static void parse(Plugin& p) { p.ParseMangaList(false); }
    static void save(Plugin& p) { p.SaveMangaListCache(); }
    static TMangaList& live(Plugin& p) { return p.CurrentMangas; }
};

// A plug-in holding a parsed fetch of `entries` entries.
template <class Side>
void LoadSample(typename Side::Plugin& list, int entries, int variant = 1)
{
    list.HTMLParseStrings = Side::sample(entries, variant);
    Side::parse(list);
}

template <class Side>
void ListCacheSaveBench(benchmark::State& state, int entries)
{
    ListBenchFolder f;
    typename Side::Plugin list;
    LoadSample<Side>(list, entries);
    for (auto _ : state) {
        MeasuredCall measured;
        Side::save(list);
    }
    Side::live(list).clear(); // the destructor's save is no part of the measurement
}

template <class Side>
void ListCacheLoadBench(benchmark::State& state, int entries)
{
    ListBenchFolder f;
    {
        typename Side::Plugin writer;
        LoadSample<Side>(writer, entries);
    } // the destructor writes the cache
    for (auto _ : state) {
        std::unique_ptr<typename Side::Plugin> list;
        {
            MeasuredCall measured;
            list = std::make_unique<typename Side::Plugin>(); // reads and parses the cache
        }
        state.PauseTiming();
        if (Side::live(*list).size() != static_cast<size_t>(entries))
            state.SkipWithError("cache did not load");
        list.reset(); // writes the same cache again, outside the measurement
        state.ResumeTiming();
    }
}
