// Reading one list page of 1,000 entries (the service's page size) into the anime dictionary,
// as the list fetch does for every page. Target: under 20 ms per 1,000 entries.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

#include "listservice/MALApiV3.h"

namespace {
QByteArray makePage(int entries) {
    QJsonArray data;
    for (int id = 1; id <= entries; ++id) {
        const QString title = QString("Series number %1").arg(id);
        const QJsonObject status{{"status", "watching"},
                                 {"score", id % 10},
                                 {"num_episodes_watched", id % 24},
                                 {"is_rewatching", false},
                                 {"updated_at", "2024-03-01T12:00:00+00:00"},
                                 {"start_date", "2024-01-05"},
                                 {"priority", 0},
                                 {"num_times_rewatched", 0},
                                 {"rewatch_value", 0},
                                 {"tags", QJsonArray{"favourite", "weekly"}},
                                 {"comments", ""}};
        QJsonObject node{
            {"id", id},
            {"title", title},
            {"main_picture", QJsonObject{{"medium", QString("https://cdn.example/images/anime/%1.jpg").arg(id)},
                                         {"large", QString("https://cdn.example/images/anime/%1l.jpg").arg(id)}}},
            {"alternative_titles", QJsonObject{{"synonyms", QJsonArray{title + " TV", "Another name"}},
                                               {"en", title + " (en)"},
                                               {"ja", "タイトル"}}},
            {"start_date", "2019-04-06"},
            {"end_date", "2019-06-29"},
            {"synopsis", QString("A fairly long synopsis of the story. ").repeated(12)},
            {"mean", 7.85},
            {"rank", id},
            {"popularity", id * 2},
            {"num_list_users", 512345},
            {"num_scoring_users", 301234},
            {"nsfw", "white"},
            {"genres", QJsonArray{QJsonObject{{"id", 1}, {"name", "Action"}}, QJsonObject{{"id", 10}, {"name", "Fantasy"}}}},
            {"created_at", "2018-11-20T10:12:13+00:00"},
            {"updated_at", "2024-02-01T08:00:00+00:00"},
            {"media_type", "tv"},
            {"status", "finished_airing"},
            {"my_list_status", status},
            {"num_episodes", 12},
            {"start_season", QJsonObject{{"year", 2019}, {"season", "spring"}}},
            {"broadcast", QJsonObject{{"day_of_the_week", "saturday"}, {"start_time", "23:30"}}},
            {"source", "manga"},
            {"average_episode_duration", 1440},
            {"rating", "pg_13"},
            {"studios", QJsonArray{QJsonObject{{"id", 7}, {"name", "Studio A"}}}}};
        data.append(QJsonObject{{"node", node}, {"list_status", status}});
    }
    return QJsonDocument(QJsonObject{{"data", data}, {"paging", QJsonObject()}}).toJson(QJsonDocument::Compact);
}

void readPage(benchmark::State& state, bool refresh) {
    const QByteArray page = makePage(1000);
    TMALApi api;
    for (auto _ : state) {
        if (!refresh) {
            state.PauseTiming();
            api.AList.clear();
            state.ResumeTiming();
        }
        QSet<QString> seen;
        QString next;
        const bool ok = api.ReadAnimePage(page, seen, next);
        benchmark::DoNotOptimize(ok);
    }
    state.counters["entries/s"] = benchmark::Counter(1000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["page bytes"] = double(page.size());
}
} // namespace

// The floor: parsing the page's JSON text alone.
static void BM_ParsePageJsonOnly(benchmark::State& state) {
    const QByteArray page = makePage(1000);
    for (auto _ : state) benchmark::DoNotOptimize(QJsonDocument::fromJson(page).isObject());
    state.counters["entries/s"] = benchmark::Counter(1000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

static void BM_ReadListPageIntoEmptyDictionary(benchmark::State& state) { readPage(state, false); }
static void BM_ReadListPageOverExistingEntries(benchmark::State& state) { readPage(state, true); }
BENCHMARK(BM_ParsePageJsonOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadListPageIntoEmptyDictionary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadListPageOverExistingEntries)->Unit(benchmark::kMillisecond);
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv); // the client's timers and network manager want one
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
