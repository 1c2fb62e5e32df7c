// Start-up to the main window shown, with an empty profile on a temporary data root (made by
// the first iteration): the whole
// start-up sequence (instance guard, resource module, splash, main window, settings, core
// objects, plug-ins) until the window is visible. The shut-down and the clean-up after the loop
// are not timed. The application object is made once, as the program makes it before the
// sequence starts. A second case starts with a profile whose anime list cache holds 10,000
// entries (made by an untimed start before the loop), which the start-up reads in full.
//
// The exit: from the main window's close to the end of the program's shut-down (the last step
// before main() returns), with a 10,000-entry anime list and a 2,000-entry manga list; the
// settings file and both list caches are written and synced to the disk on the way. Each
// iteration starts the program untimed first. Timed in wall-clock time: the syncs are part of
// what the user waits for.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "support/AnimeListSample.h"
#include "support/BenchMain.h"
#include "support/MangaListSample.h"

#include "core/AppCore.h"
#include "core/Dialogs.h"
#include "app/Sorvane.h"
#include "listservice/PluginAnimeList.h"
#include "listservice/PluginMangaList.h"
#include "ui/main.h"

namespace {

QString resourceModule() {
    // The benchmark lives in bench/, the program and its resource file in src/.
    return QDir(QCoreApplication::applicationDirPath() + "/../src").absoluteFilePath("Resources.rcc");
}

// The program's own X11 parts talk to the X server named by DISPLAY even while the windows are
// drawn offscreen: without one the start-up waits for what no server answers, and the figures
// mean nothing.
bool onX11(benchmark::State& state) {
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) return true;
    state.SkipWithError("the start-up needs an X display (run the benchmark under xvfb-run)");
    return false;
}

// The program's shut-down, with the deferred deletions it leaves.
void shutDown() {
    AppShutdown();
    ProgramEnd();
    QCoreApplication::processEvents();
}

void BM_StartupToMainWindowShown(benchmark::State& state) {
    if (!onX11(state)) return;
    for (auto _ : state) {
        if (!ProgramStart(resourceModule())) {
            state.SkipWithError("the start-up ended early (resource file missing?)");
            break;
        }
        QCoreApplication::processEvents();
        if (!SorvMain || !SorvMain->isVisible()) {
            state.SkipWithError("no main window");
            break;
        }
        state.PauseTiming();
        shutDown();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupToMainWindowShown)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_StartupWith10000EntryCache(benchmark::State& state) {
    if (!onX11(state)) return;
    // One untimed start fills the list; the shut-down writes it to the profile's cache.
    if (!ProgramStart(resourceModule()) || !PlgAnimeList) {
        state.SkipWithError("the start-up ended early or has no anime list");
        return;
    }
    PlgAnimeList->HTMLParseStrings = fetchedList(10000, 1);
    PlgAnimeList->ParseAnimeList(false);
    shutDown();
    for (auto _ : state) {
        if (!ProgramStart(resourceModule())) {
            state.SkipWithError("the start-up ended early (resource file missing?)");
            break;
        }
        QCoreApplication::processEvents();
        if (!SorvMain || !SorvMain->isVisible() || !PlgAnimeList || PlgAnimeList->CurrentAnimes.size() < 1000) {
            state.SkipWithError("no main window or no list read from the cache");
            break;
        }
        state.PauseTiming();
        shutDown();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupWith10000EntryCache)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ExitWith10000And2000Entries(benchmark::State& state) {
    if (!onX11(state)) return;
    constexpr size_t animeEntries = 10000, mangaEntries = 2000;
    // One untimed start fills both lists; its shut-down writes them to the profile's caches,
    // which every later start reads.
    if (!ProgramStart(resourceModule())) {
        state.SkipWithError("the start-up ended early (resource file missing?)");
        return;
    }
    QCoreApplication::processEvents();
    if (!PlgAnimeList || !PlgMangaList) {
        // The very first start of a profile loads no list plug-ins: start once more.
        shutDown();
        if (!ProgramStart(resourceModule())) {
            state.SkipWithError("the second start-up ended early");
            return;
        }
        QCoreApplication::processEvents();
    }
    if (!PlgAnimeList || !PlgMangaList) {
        qWarning("exit bench: anime list %d, manga list %d", PlgAnimeList != nullptr, PlgMangaList != nullptr);
        state.SkipWithError("the start-up has no anime or manga list");
        shutDown();
        return;
    }
    PlgAnimeList->HTMLParseStrings = fetchedList(int(animeEntries), 1);
    PlgAnimeList->ParseAnimeList(false);
    PlgMangaList->HTMLParseStrings = fetchedMangaList(int(mangaEntries), 1);
    PlgMangaList->ParseMangaList(false);
    shutDown();
    for (auto _ : state) {
        state.PauseTiming();
        if (!ProgramStart(resourceModule())) {
            state.SkipWithError("the start-up ended early (resource file missing?)");
            break;
        }
        QCoreApplication::processEvents();
        if (!SorvMain || !PlgAnimeList || PlgAnimeList->CurrentAnimes.size() != animeEntries || !PlgMangaList ||
            PlgMangaList->CurrentMangas.size() != mangaEntries) {
            qWarning("exit bench: anime %d manga %d", PlgAnimeList ? int(PlgAnimeList->CurrentAnimes.size()) : -1,
                     PlgMangaList ? int(PlgMangaList->CurrentMangas.size()) : -1);
            state.SkipWithError("no main window or the lists were not read from the caches");
            break;
        }
        state.ResumeTiming();
        bool closed = false;
        {
            MeasuredCall measured;
            SorvMain->close(); // the close command: the shut-down up to the loop's end
            closed = ShuttingDown;
            ProgramEnd(); // what follows the loop's end in the program
            QCoreApplication::processEvents();
        }
        if (!closed) {
            state.SkipWithError("closing the main window did not end the program");
            break;
        }
    }
}
BENCHMARK(BM_ExitWith10000And2000Entries)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    // A private home: the start-up creates its data root, profile and desktop entries there.
    QTemporaryDir home(QDir::tempPath() + "/sorvane-bench-XXXXXX");
    for (const auto& [var, sub] : {std::pair{"HOME", ""}, {"XDG_DATA_HOME", "/data"}, {"XDG_CONFIG_HOME", "/config"},
                                   {"XDG_CACHE_HOME", "/cache"}, {"XDG_RUNTIME_DIR", "/runtime"}}) {
        QDir().mkpath(home.path() + sub);
        qputenv(var, (home.path() + sub).toUtf8());
    }
    QFile::setPermissions(home.path() + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The first start's setup wizard is a modal window of its own: left out, as in the tests.
    FirstStartWizard = nullptr;
    // The first start asks for a profile name; later questions (the club invitation) say no.
    Dialogs::setHandler([](const Dialogs::Request& r) {
        return r.kind == Dialogs::Request::Prompt ? Dialogs::Reply{Dialogs::IdOk, QStringLiteral("bench")}
                                                  : Dialogs::Reply{Dialogs::IdNo, {}};
    });
    return RunBenchmarks(argc, argv);
}
