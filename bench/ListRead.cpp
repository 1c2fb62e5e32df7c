// Reading one list page of 1,000 entries (the service's page size) into the anime dictionary,
// as the list fetch does for every page. Target: under 15 ms per 1,000 entries.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

#include "support/BenchMain.h"

#include "listservice/JsonTree.h"
#include "listservice/MALApiV3.h"
#include "support/FakeListService.h"

namespace {
// A page as the service sends it: every item with its node (the list status inside) and the
// list status beside it. Synopses are of a typical length.
QByteArray makePage(int entries) {
    QJsonArray data;
    for (int id = 1; id <= entries; ++id) {
        QJsonObject status = FakeListService::animeListStatus("watching", id % 24, id % 10);
        status.insert("tags", QJsonArray{"favourite", "weekly"});
        QJsonObject node = FakeListService::animeNode(id, QString("Series number %1").arg(id));
        node.insert("synopsis", QString("A fairly long synopsis of the story. ").repeated(12));
        node.insert("my_list_status", status);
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

// Parsing the page's JSON text alone with Qt's reader, for comparison.
static void BM_ParsePageJsonOnly(benchmark::State& state) {
    const QByteArray page = makePage(1000);
    for (auto _ : state) benchmark::DoNotOptimize(QJsonDocument::fromJson(page).isObject());
    state.counters["entries/s"] = benchmark::Counter(1000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The floor of the page reader: building its JSON tree alone.
static void BM_ParsePageJsonTreeOnly(benchmark::State& state) {
    const QByteArray page = makePage(1000);
    for (auto _ : state) {
        const JsonTree tree(page);
        benchmark::DoNotOptimize(tree.isValid());
    }
    state.counters["entries/s"] = benchmark::Counter(1000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

static void BM_ReadListPageIntoEmptyDictionary(benchmark::State& state) { readPage(state, false); }
static void BM_ReadListPageOverExistingEntries(benchmark::State& state) { readPage(state, true); }
BENCHMARK(BM_ParsePageJsonOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParsePageJsonTreeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadListPageIntoEmptyDictionary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadListPageOverExistingEntries)->Unit(benchmark::kMillisecond);
int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
