// Settings load and save of a full profile: every key set, the side lists filled. Both run at
// every start and exit.
#include <benchmark/benchmark.h>

#include "support/BenchMain.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include "core/AppCore.h"
#include "core/Settings.h"

namespace {

// Starts from the defaults, then gives every String or Secret key a text naming its index and name
// and every Int key its index times 1000 (the key at index 3 gets 3000); keys of other types keep
// their defaults. The four side lists then get 2,000, 500, 20 and 1,000 entries.
void fillProfile() {
    SetDefaults();
    int i = 0;
    for (const SettingKey* k = SettingKeysBegin(); k != SettingKeysEnd(); ++k, ++i) {
        if (k->type == SettingType::String || k->type == SettingType::Secret)
            *k->str = QStringLiteral("value %1 of %2 with some length").arg(i).arg(k->name);
        else if (k->type == SettingType::Int)
            *k->i32 = i * 1000;
    }
    for (int n = 0; n < 2000; ++n)
        PlgAnimeListBookmarks << QStringLiteral("%1|%2|bookmark note %3").arg(n * 7).arg(n % 24).arg(n);
    for (int n = 0; n < 500; ++n)
        PlgPlayNextFolders << QStringLiteral("%1|/home/user/Anime/Some Long Series Name %1").arg(n);
    for (int n = 0; n < 20; ++n)
        PlgPlayNextRootFolders << QStringLiteral("/media/disk%1/Anime").arg(n);
    for (int n = 0; n < 1000; ++n)
        PlgTorrentsDownloaded << QStringLiteral("[Group] Series %1 - %2 [1080p].mkv").arg(n / 12).arg(n % 12);
}

// A full profile in a temporary folder, written once when `saved`.
struct Profile {
    // The folder member is made before this body runs, so its path is ready; UserDir is pointed at
    // it before the fill and the save, so the saved file lands in that folder.
    explicit Profile(bool saved) {
        UserDir = dir.path() + QStringLiteral("/");
        fillProfile();
        if (saved)
            SaveSettings(false, 0, true);
    }
    QTemporaryDir dir;
};

void BM_SaveSettings(benchmark::State& state) {
    Profile profile(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveSettings(false, 0, true));
}
BENCHMARK(BM_SaveSettings)->Unit(benchmark::kMillisecond);

void BM_LoadSettings(benchmark::State& state) {
    Profile profile(true);
    for (auto _ : state) {
        // Each load starts from the same defaults, not from the previous iteration's loaded
        // values.
        SetDefaults();
        LoadSettings();
    }
}
BENCHMARK(BM_LoadSettings)->Unit(benchmark::kMillisecond);

void BM_LoadAndSaveSettings(benchmark::State& state) {
    Profile profile(true);
    // One start's load followed by one exit's save.
    for (auto _ : state) {
        SetDefaults();
        LoadSettings();
        SaveSettings(false, 0, true);
    }
}
BENCHMARK(BM_LoadAndSaveSettings)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
