// Loading a list cache of 10,000 entries and reading every item of every entry through the
// line-based XML store, as the list plug-ins do at start-up.
#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "support/BenchMain.h"

#include "core/LibraryXML2.h"

namespace {

const QStringList TextItems = {"series_title",   "series_synonyms", "series_start",   "series_end",
                               "series_image",   "my_start_date",   "my_finish_date", "my_tags",
                               "pd_AnimeFolder", "pd_NameOverride"};
// Each numeric item gets i*7 plus the length of its name, so values differ per entry and per item:
// entry 2's "my_score" gets 14 + 8 = 22.
const QStringList NumberItems = {"series_animedb_id",   "series_type",    "series_episodes", "series_status",
                                 "my_watched_episodes", "my_score",       "my_status",       "my_rewatching",
                                 "my_rewatching_ep",    "my_last_updated"};

// Writes `entries` "anime" nodes under one "myanimelist" node and returns the file's path; the
// save benchmark times this call, and the load benchmarks call it once as setup.
QString writeCache(const QString& folder, int entries) {
    TLibXML2 xml;
    xml.WNew();
    xml.WOpenNode("myanimelist");
    for (int i = 0; i < entries; ++i) {
        xml.WOpenSubNode("anime");
        for (const QString& item : NumberItems)
            xml.WAddChildInt(item, i * 7 + int(item.size()));
        for (const QString& item : TextItems)
            xml.WAddChild(item, QStringLiteral("%1 value for entry number %2 & more").arg(item).arg(i), "",
                          true);
        xml.WCloseSubNode("anime");
    }
    xml.WCloseNode("myanimelist");
    const QString path = folder + "/alist4.xml";
    xml.WSave(path);
    return path;
}

// Each iteration opens the file anew, then loads nodes 1 to Nodes in turn, reads all twenty items
// of each and closes the node before the next; the checksum makes every read's result used.
void LoadAndReadEveryEntry(benchmark::State& state) {
    QTemporaryDir dir;
    const int entries = int(state.range(0));
    const QString path = writeCache(dir.path(), entries);
    qint64 checksum = 0;
    for (auto _ : state) {
        TLibXML2 xml(path);
        xml.SetMainNode("anime");
        for (quint32 n = 1; n <= xml.Nodes; ++n) {
            xml.LoadNode(n);
            for (const QString& item : NumberItems)
                checksum += xml.GetItemInt(item);
            for (const QString& item : TextItems)
                checksum += xml.GetItem(item).size();
            xml.CloseNode();
        }
        // A load that finds a different count than was written marks the run as failed instead of
        // reporting a time for the wrong work.
        if (xml.Nodes != quint32(entries)) state.SkipWithError("wrong number of entries");
    }
    benchmark::DoNotOptimize(checksum);
    // Counting entries as items makes the reported rate entries per second; file_MB records the
    // cache's size alongside it.
    state.SetItemsProcessed(state.iterations() * entries);
    state.counters["file_MB"] = double(QFileInfo(path).size()) / (1024 * 1024);
}
BENCHMARK(LoadAndReadEveryEntry)->Arg(10000)->Unit(benchmark::kMillisecond);

// Times only opening the file and choosing the "anime" nodes, with no item read: the gap to
// LoadAndReadEveryEntry is the cost of the reads.
void LoadOnly(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = writeCache(dir.path(), int(state.range(0)));
    for (auto _ : state) {
        TLibXML2 xml(path);
        xml.SetMainNode("anime");
        benchmark::DoNotOptimize(xml.Nodes);
    }
}
BENCHMARK(LoadOnly)->Arg(10000)->Unit(benchmark::kMillisecond);

// Each iteration writes the whole cache again, to the same path in the one temporary folder.
void SaveEveryEntry(benchmark::State& state) {
    QTemporaryDir dir;
    for (auto _ : state)
        writeCache(dir.path(), int(state.range(0)));
}
BENCHMARK(SaveEveryEntry)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
