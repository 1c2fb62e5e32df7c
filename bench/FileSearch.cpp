// A recursive video search over a library-sized tree: 200 series folders with 3 seasons of
// 26 episodes and a few side files each (about 20,000 entries), as play-next scans it.
#include <benchmark/benchmark.h>

#include "support/BenchMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/libunit.h"

namespace {

// Creates 200 series folders, each with 3 season folders. Each season folder holds 26 episode
// files and 3 side files. That makes 600 season folders and 17,400 empty files. Opening a file for
// writing creates it, and the temporary QFile closes it.
QString buildLibrary(const QTemporaryDir& dir) {
    for (int s = 0; s < 200; ++s) {
        for (int season = 1; season <= 3; ++season) {
            const QString folder = dir.path() + QString("/Series %1/Season.%2").arg(s).arg(season);
            QDir().mkpath(folder);
            for (int e = 1; e <= 26; ++e) QFile(folder + QString("/[Grp] Series %1 - %2 [720p].mkv").arg(s).arg(e)).open(QIODevice::WriteOnly);
            for (const char* side : {"cover.jpg", "notes.txt", "sub.ass"}) QFile(folder + "/" + side).open(QIODevice::WriteOnly);
        }
    }
    return dir.path();
}

void BM_SearchFilesVideoRecursive(benchmark::State& state) {
    QTemporaryDir dir;
    // The temporary directory and everything built in it are removed when dir goes out of scope.
    const QString root = buildLibrary(dir);
    qsizetype found = 0;
    for (auto _ : state) {
        QStringList list;
        // The flag is reset before every call, so each iteration starts the search from the same
        // state.
        FileSearchDone = false;
        SearchFiles(list, root, "*.*", 0, false, true, false, false);
        found = list.size();
        benchmark::DoNotOptimize(list);
    }
    // Reports the count from the last iteration.
    state.counters["videos"] = double(found);
}
BENCHMARK(BM_SearchFilesVideoRecursive)->Unit(benchmark::kMillisecond);

void BM_SearchFoldersRecursive(benchmark::State& state) {
    QTemporaryDir dir;
    const QString root = buildLibrary(dir);
    qsizetype found = 0;
    for (auto _ : state) {
        QStringList list;
        FolderSearchDone = false;
        SearchFolders(list, root, false, false);
        found = list.size();
        benchmark::DoNotOptimize(list);
    }
    state.counters["folders"] = double(found);
}
BENCHMARK(BM_SearchFoldersRecursive)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
