// One full poll over every player code, on this machine's real processes and (with DISPLAY set)
// its X server's windows; then the same poll with 300 more idle processes of the user's own.
#include <benchmark/benchmark.h>

#include "support/BenchMain.h"

#include <QCoreApplication>
#include <QDir>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/Settings.h"
#include "playback/players.h"

extern char** environ;

namespace {

void watchEveryPlayer() {
    PlgOpt_Recognition_UsePlayer = true;
    PlgOpt_Recognition_UseWeb = false;
    PlgRecognitionPlayers.clear();
    for (const char* code : {"01#", "04#", "05#", "06#", "07#", "08#", "09#", "20#", "10#", "11#", "12#",
                             "13#", "14#", "15#", "16#", "17#", "18#", "19#", "21#", "22#", "23#", "24#"})
        PlgRecognitionPlayers << QString("%1 player").arg(code);
}

void runPolls(benchmark::State& state) {
    watchEveryPlayer();
    QString media;
    for (auto _ : state) {
        GetPlayingMedia(media);
        benchmark::DoNotOptimize(media);
    }
    state.counters["processes"] = QDir("/proc").entryList({"[0-9]*"}, QDir::Dirs).size();
    state.SetLabel(media.toStdString());
}

void BM_GetPlayingMedia(benchmark::State& state) { runPolls(state); }
BENCHMARK(BM_GetPlayingMedia)->Unit(benchmark::kMillisecond);

// Idle children that live while the benchmark runs.
class IdleProcesses {
public:
    explicit IdleProcesses(int count) {
        char sleepName[] = "sleep";
        char seconds[] = "600";
        char* argv[] = {sleepName, seconds, nullptr};
        for (int i = 0; i < count; ++i) {
            pid_t pid = 0;
            if (posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ) == 0)
                pids_.push_back(pid);
        }
    }
    ~IdleProcesses() {
        for (const pid_t pid : pids_)
            ::kill(pid, SIGKILL);
        for (const pid_t pid : pids_)
            ::waitpid(pid, nullptr, 0);
    }

private:
    std::vector<pid_t> pids_;
};

void BM_GetPlayingMediaWith300IdleProcesses(benchmark::State& state) {
    // Started once: the benchmark library calls this function several times.
    static const IdleProcesses idle(300);
    watchEveryPlayer();
    QString warm;
    GetPlayingMedia(warm); // the first poll after the processes appeared reads them all
    runPolls(state);
}
BENCHMARK(BM_GetPlayingMediaWith300IdleProcesses)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
