// One full poll over every player code, on this machine's real processes and (with DISPLAY set)
// its X server's windows.
#include <benchmark/benchmark.h>

#include "support/BenchMain.h"

#include <QCoreApplication>
#include <QDir>

#include "core/Settings.h"
#include "playback/players.h"

namespace {

void BM_GetPlayingMedia(benchmark::State& state) {
    PlgOpt_Recognition_UsePlayer = true;
    PlgOpt_Recognition_UseWeb = false;
    PlgRecognitionPlayers.clear();
    for (const char* code : {"01#", "04#", "05#", "06#", "07#", "08#", "09#", "20#", "10#", "11#", "12#",
                             "13#", "14#", "15#", "16#", "17#", "18#", "19#", "21#", "22#", "23#", "24#"})
        PlgRecognitionPlayers << QString("%1 player").arg(code);
    QString media;
    for (auto _ : state) {
        GetPlayingMedia(media);
        benchmark::DoNotOptimize(media);
    }
    state.counters["processes"] =
        QDir("/proc").entryList({"[0-9]*"}, QDir::Dirs).size();
    state.SetLabel(media.toStdString());
}
BENCHMARK(BM_GetPlayingMedia)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
