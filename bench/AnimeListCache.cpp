// The anime list's cache load and save with 10,000 entries, and one merge of a 10,000-entry
// fetch into a 10,000-entry list.
#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "support/BenchMain.h"

#include <memory>

#include "core/AppCore.h"
#include "core/Settings.h"
#include "listservice/PluginAnimeList.h"

namespace {

constexpr int kEntries = 10000;

// A fetched list of `count` entries; `variant` changes the watched count of every tenth entry.
QString fetchedList(int count, int variant)
{
    QString t;
    t.reserve(count * 1200);
    const int statuses[] = {1, 2, 3, 4, 6};
    for (int i = 1; i <= count; ++i) {
        const int watched = (i % 10 == 0) ? variant : 1;
        t += QStringLiteral("  <anime>\r\n    <series_animedb_id>%1</series_animedb_id>\r\n").arg(i);
        t += QStringLiteral("    <series_title><![CDATA[Series Title Number %1 (TV)]]></series_title>\r\n").arg(i);
        t += QStringLiteral("    <series_synonyms><![CDATA[Alternative %1;Other Name %1;]]></series_synonyms>\r\n").arg(i);
        t += QStringLiteral("    <series_type>1</series_type>\r\n    <series_episodes>24</series_episodes>\r\n"
                            "    <series_status>1</series_status>\r\n    <series_start>1262304000</series_start>\r\n"
                            "    <series_end>1277942400</series_end>\r\n    <apiSeason>winter</apiSeason>\r\n"
                            "    <apiSeasonYear>2010</apiSeasonYear>\r\n");
        t += QStringLiteral("    <series_image>https://cdn.example/images/anime/1/%1l.jpg</series_image>\r\n").arg(i);
        t += QStringLiteral("    <series_genres>Action,Comedy,Drama</series_genres>\r\n    <my_id>0</my_id>\r\n");
        t += QStringLiteral("    <my_watched_episodes>%1</my_watched_episodes>\r\n").arg(watched);
        t += QStringLiteral("    <my_start_date>1262304000</my_start_date>\r\n"
                            "    <my_finish_date>-2208988800</my_finish_date>\r\n    <my_score>7</my_score>\r\n");
        t += QStringLiteral("    <my_status>%1</my_status>\r\n").arg(statuses[i % 5]);
        t += QStringLiteral("    <my_rewatching>0</my_rewatching>\r\n    <my_tags>one two</my_tags>\r\n"
                            "    <my_last_updated>1700000000</my_last_updated>\r\n  </anime>\r\n");
    }
    return t;
}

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
    for (auto _ : state)
        list.SaveAnimeListCache();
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
        auto list = std::make_unique<TPlgAnimeList>(); // reads and parses the cache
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
