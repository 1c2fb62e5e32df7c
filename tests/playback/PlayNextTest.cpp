// Play-next on real temporary folder trees: the folder list, automatic folder assignment, the
// episode search with its stages and its choice of file, the new-episodes scan, the double click
// of the middle button, and switching the plug-in off while a search lets events run.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTimer>

#include <memory>

#include "core/AppCore.h"
#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "listservice/TAnimeObject.h"
#include "playback/AnimeFixture.h"
#include "playback/PluginPlayNext.h"
#include "support/CoreHarness.h"
#include "support/FakeMouseHook.h"
#include "support/RecordingLauncher.h"
#include "support/RecordingPlugins.h"
#include "support/RecordingUrlOpener.h"
#include "support/ScriptedDialogs.h"
#include "support/TestUtil.h"
#include "ui/main.h"

namespace {

// The settings opener lambda captures nothing, so it counts through this file-level variable;
// SetUp resets it to 0.
int settingsOpened = 0;

class PlayNext : public ::testing::Test {
protected:
    // The plug-in is not built here. Each test calls start() once its files, options and fakes are
    // in place.
    void SetUp() override {
        SetDefaults();
        recorder.load(PlugLogging);
        PlgPlayNextRootFolders = {root()};
        settingsOpened = 0;
        SetPlayNextSettingsOpener([] { ++settingsOpened; });
    }
    // The plug-in is freed before the settings hook is cleared.
    void TearDown() override {
        plugin.reset();
        SetPlayNextSettingsOpener(nullptr);
    }

    QString root() const { return tree.path(); }
    // Creates an (empty) file under the tree and returns its full path.
    QString file(const QString& relative) const { return tree.write(relative, "x"); }
    // Creates the folder and returns it with a trailing "/", the form folder assignments are
    // compared in.
    QString folder(const QString& relative) const {
        QDir().mkpath(tree.file(relative));
        return tree.file(relative) + "/";
    }
    void start() { plugin = std::make_unique<TPlgPlayNext>(); }
    // Appends straight to the list's grouped entries with the given episode count.
    void addEntry(int id, const QString& title, int episodes) {
        PlgAnimeList->CurrentAnimes.push_back(AnimeFixture::makeEntry(id, title, {}, episodes));
    }

    QList<RecordingPlugins::Call> seen(int ev) const {
        QList<RecordingPlugins::Call> out;
        for (const auto& c : recorder.calls())
            if (c.kind == RecordingPlugins::Event && c.ev == ev) out << c;
        return out;
    }
    // The files handed to the desktop to open.
    QStringList played() const {
        QStringList out;
        for (const QUrl& u : opener.opened())
            out << u.toLocalFile();
        return out;
    }

    RecordingPlugins recorder{{PlugLogging}};
    AnimeFixture::LoadedList list; // "Show Name" is 101 with 12 episodes
    TestUtil::TempDir tree;
    RecordingUrlOpener opener;
    RecordingLauncher launcher;
    // The opener, launcher and dialogs record what they are asked to do instead of doing it.
    ScriptedDialogs dialogs;
    std::unique_ptr<TPlgPlayNext> plugin;
};

// ---- the folder list ---------------------------------------------------------------------------

TEST(AnimeFolderLine, ParsesTheStoredLineFormat) {
    // The stored form is "[|id|][|folder|]". A folder may itself contain "[|" and still
    // round-trip. Lines are refused when the id is not a number, is negative or does not fit an
    // int (99999999999 exceeds 2147483647), when the folder part is missing, or when there is text
    // before the opening bracket.
    const struct {
        const char* line;
        bool ok;
        int id;
        const char* folder;
    } cases[] = {
        {"[|1535|][|/anime/Show/|]", true, 1535, "/anime/Show/"},
        {"[|15|][|/a b/c [|x]/|]", true, 15, "/a b/c [|x]/"},
        {"[|7|][||]", true, 7, ""},
        {"", false, 0, ""},
        {"[|abc|][|/anime|]", false, 0, ""},
        {"[|-3|][|/anime|]", false, 0, ""},
        {"[|15|]", false, 0, ""},
        {"|][|15|][|/x|]", false, 0, ""},
        {"[|99999999999|][|/x|]", false, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        int id = 0;
        QString folder;
        EXPECT_EQ(ParseAnimeFolderLine(c.line, id, folder), c.ok);
        if (c.ok) {
            EXPECT_EQ(id, c.id);
            EXPECT_EQ(folder, c.folder);
            // Every accepted line is rebuilt exactly by AnimeFolderLine.
            EXPECT_EQ(AnimeFolderLine(id, folder), c.line);
        }
    }
}

TEST_F(PlayNext, SetAnimeFolderKeepsOneLinePerAnime) {
    addEntry(15, "Fifteen", 12);
    addEntry(1535, "Other", 12);
    start();
    const QString a = folder("A");
    // A folder given without a trailing "/" is stored as given.
    const QString b = tree.file("B"); // without a trailing "/"
    QDir().mkpath(b);
    const QString gone = tree.file("gone/");

    EXPECT_TRUE(plugin->SetAnimeFolder(1535, a));
    EXPECT_TRUE(plugin->SetAnimeFolder(15, b));
    EXPECT_EQ(PlgPlayNextFolders, QStringList({AnimeFolderLine(1535, a), AnimeFolderLine(15, b)}));
    // Replacing 15 leaves 1535 alone (its line also contains "15").
    EXPECT_TRUE(plugin->SetAnimeFolder(15, a));
    EXPECT_EQ(PlgPlayNextFolders, QStringList({AnimeFolderLine(1535, a), AnimeFolderLine(15, a)}));
    // A missing folder removes the assignment, and the list learns that it is gone.
    EXPECT_TRUE(plugin->SetAnimeFolder(1535, gone));
    EXPECT_EQ(PlgPlayNextFolders, QStringList({AnimeFolderLine(15, a)}));
    // Nothing to remove, not in the list, or a folder the line format cannot hold: refused.
    EXPECT_FALSE(plugin->SetAnimeFolder(1535, gone));
    EXPECT_FALSE(plugin->SetAnimeFolder(4242, a));
    const QString odd = folder("x|]y");
    EXPECT_FALSE(plugin->SetAnimeFolder(1535, odd));
    EXPECT_EQ(PlgPlayNextFolders, QStringList({AnimeFolderLine(15, a)}));

    const auto updates = seen(EvAnimeFolderUpdated);
    // Four successful calls give four update events: 1535 to a, 15 to b, 15 to a, and 1535 removed
    // with an empty folder.
    ASSERT_EQ(updates.size(), 4);
    EXPECT_EQ(updates[2].v1, 15);
    EXPECT_EQ(updates[2].st1, a);
    EXPECT_EQ(updates[3].v1, 1535);
    EXPECT_EQ(updates[3].st1, "");
    EXPECT_EQ(PlgAnimeList->AnimeInfobyID_AnimeFolder(1535), "");
    EXPECT_EQ(PlgAnimeList->AnimeInfobyID_AnimeFolder(15), a);
}

TEST_F(PlayNext, FolderFoundAssignsByTheRules) {
    const QString found = folder("elsewhere/Show");
    const QString kept = folder("kept");
    const QString missing = tree.file("missing/");
    const struct {
        const char* name;
        QString current;
        QString found;
        bool autoFix, skipRoots, autoSet;
        QString expected;
    } cases[] = {
        {"no folder yet: assigned", "", found, true, true, true, found},
        {"an existing folder is kept", kept, found, true, true, true, kept},
        {"a folder that is gone is replaced", missing, found, true, true, true, found},
        {"without fixing only, an existing one is replaced", kept, found, false, true, true, found},
        {"a root folder is never assigned", missing, root(), true, true, true, missing},
        {"nor with a trailing slash", missing, root() + "/", true, true, true, missing},
        {"unless root folders may be", missing, root() + "/", true, false, true, root() + "/"},
        {"a found folder that does not exist", "", tree.file("nowhere/"), true, true, true, ""},
        {"the same folder in other letters", kept.toUpper(), kept, false, false, true, kept.toUpper()},
        {"automatic assignment off", "", found, true, true, false, ""},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Saved lines and the entry's folder are reset directly for each case, so one case's
        // result never becomes the next one's starting point.
        PlgPlayNextFolders.clear();
        list.entry(101).pd_AnimeFolder = c.current;
        PlgOpt_PlayNext_AutoFixFolder = c.autoFix;
        PlgOpt_PlayNext_SkipRootFolders = c.skipRoots;
        PlgOpt_PlayNext_AutoSetFileFolder = c.autoSet;
        SendEvent(EvAnimeFolderFound, 101, 0, 0, c.found, {}, {});
        EXPECT_EQ(list.entry(101).pd_AnimeFolder, c.expected);
    }
}

TEST_F(PlayNext, AnAssignedFolderIsSavedAtOnce) {
    // Also with "SSD safe" on: a folder assignment is a forced save, not one kept until exit.
    start();
    for (const bool ssdSafe : {false, true}) {
        SCOPED_TRACE(ssdSafe ? "SSD safe" : "plain");
        // Each pass uses its own folder, so the second pass cannot pass on a line saved by the
        // first.
        const QString found = folder(ssdSafe ? "Show B" : "Show A");
        Opt_System_SSDSafe = ssdSafe;
        PlgPlayNextFolders.clear();
        list.entry(101).pd_AnimeFolder.clear();
        SendEvent(EvAnimeFolderFound, 101, 0, 0, found, {}, {});
        // The in-memory list is cleared and reloaded, so finding the line proves it was written to
        // storage.
        PlgPlayNextFolders.clear();
        LoadSettings();
        EXPECT_EQ(PlgPlayNextFolders, QStringList{AnimeFolderLine(101, found)});
    }
}

// ---- playing an episode ------------------------------------------------------------------------

TEST_F(PlayNext, PlaysTheWantedEpisodeOfTheWantedAnime) {
    file("Show Name/[G] Show Name - 04 [720p].mkv");
    // Episodes 4 and 6 sit beside 5, and a text file and a raw release lie under the root too.
    // Exactly one file plays.
    const QString five = file("Show Name/[G] Show Name - 05 [720p].mkv");
    file("Show Name/[G] Show Name - 06 [720p].mkv");
    file("Show Name/notes.txt");
    // Tagged for another anime: never played for this one, though its title matches.
    file("Mixed/[G] Show Name - 05 [MID#103#5#].mkv");
    file("Mixed/[Raws] Show Name - 05.mkv");
    start();
    SendEvent(EvPlayEpisodeRequest, 101, 5, 0, {}, {}, {});

    EXPECT_EQ(played(), QStringList{five});
    const auto search = seen(EvPlayNextSearch);
    ASSERT_EQ(search.size(), 1);
    EXPECT_EQ(search[0].v3, 2) << "no folder and no playing file: all roots";
    const auto launched = seen(EvEpisodeLaunched);
    ASSERT_EQ(launched.size(), 1);
    EXPECT_EQ(launched[0].v1, 101);
    EXPECT_EQ(launched[0].v2, 5);
    // The launch event carries id, episode, file name and folder, the folder with a trailing "/".
    EXPECT_EQ(launched[0].st1, "[G] Show Name - 05 [720p].mkv");
    EXPECT_EQ(launched[0].st2, root() + "/Show Name/");
    // The folder was found and, having none, the anime gets it.
    EXPECT_EQ(list.entry(101).pd_AnimeFolder, root() + "/Show Name/");
    EXPECT_FALSE(Busy);
    // Both the global Busy flag and the plug-in's own search flag are clear once the request
    // returns.
    EXPECT_FALSE(plugin->BusySearching);
}

TEST_F(PlayNext, FilesThatMustNotPlay) {
    const struct {
        const char* name;
        QStringList files;
        bool dontPlayRaws;
        bool onlyTags;
        int expectedIndex; // -1: nothing plays
    } cases[] = {
        {"a file tagged for another anime", {"[G] Show Name - 05 [MID#103#5#].mkv"}, true, false, -1},
        {"the tag of this anime wins over the title",
         {"x.mkv", "Something - 05 [MID#101#5#].mkv"},
         true,
         false,
         1},
        {"a raw release", {"[Raws] Show Name - 05.mkv"}, true, false, -1},
        {"a raw release when raws may play", {"[Raws] Show Name - 05.mkv"}, false, false, 0},
        {"another episode", {"[G] Show Name - 15.mkv", "[G] Show Name - 50.mkv"}, true, false, -1},
        {"an unnumbered file of a series of twelve", {"[G] Show Name.mkv"}, true, false, -1},
        {"titles only while only tags count", {"[G] Show Name - 05.mkv"}, true, true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestUtil::TempDir dir;
        // Each case gets its own temporary root. The plug-in and the folder assignments are reset
        // at the end of each case, so a folder from a removed earlier directory is never searched.
        PlgPlayNextRootFolders = {dir.path()};
        QStringList paths;
        for (const QString& f : c.files)
            paths << dir.write("sub/" + f, "x");
        PlgOpt_PlayNext_DontPlayRaws = c.dontPlayRaws;
        PlgOpt_Recognition_UseOnlyMALTAGIDs = c.onlyTags;
        recorder.clear();
        // Files opened by earlier cases are skipped by counting from here.
        const qsizetype before = opener.opened().size();
        start();
        SendEvent(EvPlayEpisodeRequest, 101, 5, 0, {}, {}, {});
        const QStringList now = played().mid(before);
        // A case that plays nothing must report exactly one failed search for id 101, episode 5.
        if (c.expectedIndex < 0) {
            EXPECT_TRUE(now.isEmpty()) << now.join(", ").toStdString();
            ASSERT_EQ(seen(EvEpisodeSearchFailed).size(), 1);
            EXPECT_EQ(seen(EvEpisodeSearchFailed)[0].v1, 101);
            EXPECT_EQ(seen(EvEpisodeSearchFailed)[0].v2, 5);
        } else {
            EXPECT_EQ(now, QStringList{paths[c.expectedIndex]});
        }
        plugin.reset();
        list.entry(101).pd_AnimeFolder.clear();
        PlgPlayNextFolders.clear();
    }
}

TEST_F(PlayNext, SearchStagesFallBack) {
    const QString five = file("Series/S/[G] Show Name - 05.mkv");
    file("Series/S/[G] Show Name - 04.mkv");
    // "Old" exists but is empty, so the known-folder stage finds nothing there.
    const QString stale = folder("Old");
    start();

    // A known folder without the episode: that folder, then every root.
    SendEvent(EvPlayNextSearch, 101, 5, 1, stale, {}, {});
    EXPECT_EQ(played(), QStringList{five});

    // Only the playing file's name: found under the roots, its folder searched.
    SendEvent(EvPlayNextSearch, 101, 5, 0, {}, "[G] Show Name - 04.mkv", {});
    EXPECT_EQ(played(), QStringList({five, five}));

    // A missing root is reported and the next root searched.
    PlgPlayNextRootFolders = {tree.file("absent"), root()};
    recorder.clear();
    SendEvent(EvPlayNextSearch, 101, 5, 2, {}, {}, {});
    EXPECT_EQ(played().size(), 3);
    ASSERT_EQ(seen(EvInvalidFolder).size(), 1);
    EXPECT_EQ(seen(EvInvalidFolder)[0].st1, tree.file("absent"));
}

TEST_F(PlayNext, TheNextEpisodeComesFromTheLastMatchAndTheFolderOfTheAnime) {
    const QString six = file("S/Show Name 06.mkv");
    list.entry(101).pd_AnimeFolder = root() + "/S/";
    start();
    // The episode goes first and the id second. Asking for the next episode then searches for 6,
    // at the known-folder stage, in the folder assigned to 101.
    SendEvent(EvMatchFound, 5, 101, 0, "Show Name", {}, {});
    SendEventCode(EvPlayNextRequest);
    const auto search = seen(EvPlayNextSearch);
    ASSERT_EQ(search.size(), 1);
    EXPECT_EQ(search[0].v2, 6);
    EXPECT_EQ(search[0].v3, 1);
    EXPECT_EQ(search[0].st1, root() + "/S/");
    // "Show Name 06.mkv" has no group tag or dash and still plays.
    EXPECT_EQ(played(), QStringList{six});
}

TEST_F(PlayNext, ACustomPlayerGetsThePathAsOneArgument) {
    const QString video = file("it's a \"quoted\" folder/[G] Show Name - 05.mkv");
    const QString player = tree.write("players/my player", "#!/bin/sh\n");
    PlgOpt_PlayNext_CustomPlayNextPlayer = true;
    PlgOpt_PlayNext_CustomPlayNextPlayerPath = player;
    start();
    SendEvent(EvPlayEpisodeRequest, 101, 5, 0, {}, {}, {});
    ASSERT_EQ(launcher.started().size(), 1);
    EXPECT_EQ(launcher.started()[0].program, player);
    // The path with quotes and an apostrophe arrives unchanged as a single argument. The working
    // folder is the player's own folder, given without a trailing "/".
    EXPECT_EQ(launcher.started()[0].arguments, QStringList{video});
    EXPECT_EQ(launcher.started()[0].workingFolder, tree.file("players"));
    EXPECT_TRUE(opener.opened().isEmpty());

    // A custom player that does not exist starts nothing.
    PlgOpt_PlayNext_CustomPlayNextPlayerPath = tree.file("players/gone");
    SendEvent(EvPlayEpisodeRequest, 101, 5, 0, {}, {}, {});
    // A player path that does not exist starts no process and falls back to neither opener.
    EXPECT_EQ(launcher.started().size(), 1);
    EXPECT_TRUE(opener.opened().isEmpty());
    EXPECT_EQ(seen(EvEpisodeLaunched).size(), 2);
}

TEST_F(PlayNext, RequestsThatNeverSearch) {
    file("S/[G] Show Name - 05.mkv");
    start();
    const struct {
        const char* name;
        int id, episode;
        int searchFailed;
    } cases[] = {
        {"episode beyond the count", 101, 13, 0},
        {"anime not in the list", 999, 1, 0},
        {"no anime", 0, 1, 0},
        {"not yet aired", 106, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.clear();
        SendEvent(EvPlayEpisodeRequest, c.id, c.episode, 0, {}, {}, {});
        EXPECT_TRUE(seen(EvPlayNextSearch).isEmpty());
        EXPECT_EQ(seen(EvEpisodeSearchFailed).size(), c.searchFailed);
    }
    recorder.clear();
    // Episode 0 is refused with a tray notice rather than a search.
    SendEvent(EvPlayEpisodeRequest, 101, 0, 0, {}, {}, {});
    ASSERT_EQ(seen(EvTrayNotify).size(), 1);
    EXPECT_EQ(seen(EvTrayNotify)[0].st1, "Search Failed");
    EXPECT_EQ(seen(EvTrayNotify)[0].st2, "Invalid Episode (0)");
    EXPECT_TRUE(played().isEmpty());
}

// An unknown episode count (an airing show) does not limit the episode, whether the entry holds
// 0 or the list's guess (watched + 10) as its count.
TEST_F(PlayNext, AnEntryOfUnknownLengthPlaysAnyEpisode) {
    const QString early = file("Ext/[G] Show Name Extended - 01.mkv");
    const QString late = file("Ext/[G] Show Name Extended - 75.mkv");
    start();
    const struct {
        const char* name;
        int storedCount;
        int episode;
        QString plays;
    } cases[] = {
        {"count 0, first episode", 0, 1, early},
        {"count 0, a later episode", 0, 75, late},
        {"the list's guess, beyond it", 50, 75, late},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The stored count is changed on the same entry between cases; 75 plays even with 50
        // stored.
        list.entry(105).series_episodes = c.storedCount;
        const qsizetype before = played().size();
        SendEvent(EvPlayEpisodeRequest, 105, c.episode, 0, {}, {}, {});
        EXPECT_EQ(played().mid(before), QStringList{c.plays});
    }
}

TEST_F(PlayNext, WithoutRootFoldersTheUserIsSentToTheSettings) {
    PlgPlayNextRootFolders.clear();
    start();
    // A search at the known-folder stage still needs roots: with none, one dialog is shown and the
    // settings are opened exactly once.
    SendEvent(EvPlayNextSearch, 101, 5, 1, root(), {}, {});
    EXPECT_EQ(dialogs.texts(), "Please add anime root folders in the PlayNext Plugin Settings");
    EXPECT_EQ(settingsOpened, 1);
    // A scan request without roots shows its own message and does not leave Busy set.
    SendEvent(EvSetScanMode, 2, 0, 0, {}, {}, {});
    EXPECT_TRUE(dialogs.texts().contains("There are no root Anime folders setup to search."));
    EXPECT_FALSE(Busy);
}

TEST_F(PlayNext, ASecondSearchWhileOneRunsIsRefused) {
    // Several deeper folders come before the wanted file, so the search is still running when the
    // posted second request arrives.
    for (int i = 0; i < 5; ++i)
        file(QString("d%1/e/f/x.mkv").arg(i));
    file("d9/[G] Show Name - 05.mkv");
    start();
    // Arrives while the first search lets events run.
    QTimer::singleShot(0, [] { SendEvent(EvPlayEpisodeRequest, 101, 5, 0, {}, {}, {}); });
    SendEvent(EvPlayEpisodeRequest, 101, 5, 0, {}, {}, {});
    ASSERT_EQ(seen(EvTrayNotify).size(), 1);
    EXPECT_EQ(seen(EvTrayNotify)[0].st1, "Search Plugin is Busy");
    // The second request is refused with an error-style tray notice, and only the first one plays.
    EXPECT_EQ(seen(EvTrayNotify)[0].st3, "btError");
    EXPECT_EQ(played().size(), 1);
}

TEST_F(PlayNext, SwitchedOffDuringASearchItStopsAndIsFreedAfterwards) {
    for (int i = 0; i < 5; ++i)
        file(QString("d%1/e/f/x.mkv").arg(i));
    file("d9/[G] Show Name - 05.mkv");
    // The engine's handlers create the plug-in, which sets the global pointer checked next.
    PlayNextPluginHandlers().create();
    ASSERT_NE(PlgPlayNext, nullptr);
    // The engine frees the plug-in while its search lets events run.
    QTimer::singleShot(0, [] {
        // detach() yields a callable that is run at once, inside the timer callback, while the
        // search is under way.
        const PluginHandlers h = PlayNextPluginHandlers();
        h.detach()();
    });
    SendEvent(EvPlayEpisodeRequest, 101, 5, 0, {}, {}, {});
    // After the search unwinds, the plug-in is unloaded and its pointer cleared. Nothing played,
    // no failed search was reported, Busy is clear, and one unload signal went out.
    EXPECT_FALSE(PlgPlayNextLoaded);
    EXPECT_EQ(PlgPlayNext, nullptr);
    EXPECT_TRUE(played().isEmpty());
    EXPECT_TRUE(seen(EvEpisodeSearchFailed).isEmpty());
    EXPECT_FALSE(Busy);
    EXPECT_EQ(recorder.receivers(SigPluginUnloaded, RecordingPlugins::Signal).size(), 1);
    TestUtil::pumpEvents(50); // the deferred free runs (ASan watches it)
}

// ---- the new-episodes scan ---------------------------------------------------------------------

TEST_F(PlayNext, ScanReportsTheEpisodesFound) {
    file("a/[G] Show Name - 07.mkv");
    file("a/[G] Working!! - 03.mkv");
    file("a/[Raws] Kanon - 02.mkv");
    file("b/[G] Unknown Series - 01.mkv");
    file("b/Anything - 09 [MID#102#9#].mkv");
    // Found only by the word matchers of a full scan.
    file("b/[G] Show Name Special Edition Extra - 02.mkv");
    start();

    // Gathers the (id, episode) pairs of the scan's found events, sorted so that the order of the
    // folder walk does not matter.
    const auto found = [&] {
        QList<QPair<int, int>> out;
        for (const auto& c : seen(EvNewEpisodesFound))
            out << qMakePair(c.v1, c.v2);
        std::sort(out.begin(), out.end());
        return out;
    };
    // Mode 1 reports 101 episode 7, 102 episode 9 through its tag, and 103 episode 3. The raw
    // release and the series that is not in the list give nothing.
    SendEvent(EvSetScanMode, 1, 0, 0, {}, {}, {});
    EXPECT_EQ(found(), (QList<QPair<int, int>>{{101, 7}, {102, 9}, {103, 3}}));
    EXPECT_EQ(seen(EvNewEpisodesScanStart).size(), 1);
    EXPECT_EQ(seen(EvNewEpisodesScanDone).size(), 1);
    EXPECT_FALSE(Busy);

    recorder.clear();
    // Mode 2, the full scan, also finds episode 2 of 101 under the longer title.
    SendEvent(EvSetScanMode, 2, 0, 0, {}, {}, {});
    EXPECT_TRUE(found().contains(qMakePair(101, 2)));
}

TEST_F(PlayNext, ScansNeverOverlap) {
    for (int i = 0; i < 5; ++i)
        file(QString("d%1/e/[G] Show Name - 0%1.mkv").arg(i + 1));
    // With the start-up check on, the list's first load would start a scan.
    PlgOpt_PlayNext_FindFilesCheckStartUp = true;
    start();
    // A scan request and the list's first load arrive while the scan lets events run.
    QTimer::singleShot(0, [] {
        SendEvent(EvSetScanMode, 2, 0, 0, {}, {}, {});
        SendEvent(EvAnimeListParsed, 1, 0, 0, {}, {}, {});
    });
    SendEvent(EvSetScanMode, 2, 0, 0, {}, {}, {});
    // One scan start and five found events mean that neither the second request nor the first
    // load's check started a scan that overlapped.
    EXPECT_EQ(seen(EvNewEpisodesScanStart).size(), 1);
    EXPECT_EQ(seen(EvNewEpisodesFound).size(), 5);
    // The first load's scan is done once: a later load does not start another.
    EXPECT_TRUE(plugin->StartUpChecked);
    recorder.clear();
    // A later load is not a first load, so StartUpChecked keeps it from starting another scan.
    SendEvent(EvAnimeListParsed, 0, 0, 0, {}, {}, {});
    EXPECT_TRUE(seen(EvNewEpisodesScanStart).isEmpty());
}

TEST_F(PlayNext, TheScanTimerDisarmsItselfAndTheScanRearmsIt) {
    PlgOpt_PlayNext_FindFilesAutoCheck = true;
    PlgOpt_PlayNext_FindFilesAutoCheckTime = 1;
    start();
    EXPECT_TRUE(plugin->FindNewEpsTimer.isActive());
    // One minute gives an interval of 60000 ms.
    EXPECT_EQ(plugin->FindNewEpsTimer.interval(), 60000);
    // Logging off stops the timer and logging in starts it again.
    SendEventCode(EvLoggingOff);
    EXPECT_FALSE(plugin->FindNewEpsTimer.isActive());
    SendEventCode(EvLoggedIn);
    EXPECT_TRUE(plugin->FindNewEpsTimer.isActive());
    // A tick stops the timer and scans; the end of the scan arms it again.
    plugin->FindNewEpsTimer.setInterval(1);
    plugin->FindNewEpsTimer.start();
    ASSERT_TRUE(TestUtil::waitUntil([&] { return !seen(EvNewEpisodesScanDone).isEmpty(); }));
    EXPECT_TRUE(plugin->FindNewEpsTimer.isActive());
    // An interval of 0 minutes stops it.
    PlgOpt_PlayNext_FindFilesAutoCheckTime = 0;
    // A settings save reads the 0-minute interval and stops the timer.
    SendEvent(EvSettingsSaved, 0, 0, 0, "0", {}, {});
    EXPECT_FALSE(plugin->FindNewEpsTimer.isActive());
}

// ---- the middle button ---------------------------------------------------------------------------

TEST_F(PlayNext, TwoMiddleReleasesWithinHalfASecondPlayTheNextEpisode) {
    FakeMouseHook hook;
    PlgOpt_PlayNext_HookMouse = true;
    start();
    ASSERT_TRUE(hook.installed());
    // Each release is compared with the one before it, even right after a play, so 1400 and 1900
    // both play. A gap of exactly 500 ms still counts, while 600 ms does not. Across the wrap,
    // 0x50 after 0xFFFFFF00 is a 336 ms gap, and 0x250 after 0x50 is 512 ms.
    const struct {
        quint32 time;
        bool plays;
    } releases[] = {
        {1000, false},  {1400, true},         {1900, true}, {2500, false},
        {3100, false},  {0xFFFFFF00u, false}, {0x50, true}, // across the clock's wrap: 336 ms
        {0x250, false},                                     // 512 ms
    };
    int expected = 0;
    for (const auto& r : releases) {
        SCOPED_TRACE(r.time);
        hook.release(r.time);
        expected += r.plays ? 1 : 0;
        EXPECT_EQ(seen(EvPlayNextRequest).size(), expected);
    }
}

TEST_F(PlayNext, TheMouseWatchFollowsItsSetting) {
    FakeMouseHook hook;
    start();
    EXPECT_FALSE(hook.installed());
    PlgOpt_PlayNext_HookMouse = true;
    // A settings save installs the hook once the option is on. The rehook event removes it until
    // the next save, and freeing the plug-in removes it as well.
    SendEvent(EvSettingsSaved, 0, 0, 0, "0", {}, {});
    EXPECT_TRUE(hook.installed());
    SendEventCode(EvPlayNextRehook);
    EXPECT_FALSE(hook.installed());
    SendEvent(EvSettingsSaved, 0, 0, 0, "0", {}, {});
    EXPECT_TRUE(hook.installed());
    plugin.reset();
    EXPECT_FALSE(hook.installed()) << "removed with the plug-in";

    // A failed install shows its message as the dialog text and leaves the plug-in without a hook.
    hook.failInstall = "no X Input here";
    start();
    EXPECT_EQ(dialogs.texts(), "no X Input here");
    EXPECT_FALSE(plugin->hkPnMouse);
}

// ---- the main window's menus ---------------------------------------------------------------------

TEST(PlayNextMenus, RootFoldersAndTheNextEpisodeEntry) {
    CoreHarness h;
    AnimeFixture::LoadedList list;
    RecordingUrlOpener opener;
    TestUtil::TempDir dir;
    const QString missing = dir.file("unplugged disk");
    PlgPlayNextRootFolders = {dir.path(), missing};
    // Building the plug-in with one missing root reports that root once, yet the menu still lists
    // both roots, each with its path as text and tooltip.
    TPlgPlayNext plugin;

    const auto invalid = h.events(EvInvalidFolder);
    ASSERT_EQ(invalid.size(), 1);
    EXPECT_EQ(invalid[0].st1, missing);
    const QList<QAction*> items = SorvMain->AnimeFolders1->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), dir.path());
    EXPECT_EQ(items[0]->toolTip(), dir.path());
    // Triggering the entry opens the root folder on the desktop.
    items[0]->trigger();
    ASSERT_EQ(opener.opened().size(), 1);
    EXPECT_EQ(opener.opened()[0], QUrl::fromLocalFile(dir.path()));

    PlgPlayNextRootFolders = {missing};
    // A settings save rebuilds the menu from the new root list.
    SendEvent(EvSettingsSaved, 0, 0, 0, "0", {}, {});
    ASSERT_EQ(SorvMain->AnimeFolders1->actions().size(), 1);
    EXPECT_EQ(SorvMain->AnimeFolders1->actions()[0]->text(), missing);

    EXPECT_FALSE(SorvMain->PlayNext2->isEnabled());
    // The episode goes first and the id second. After the match the next-episode entry is enabled
    // and the plug-in remembers 101, episode 5.
    SendEvent(EvMatchFound, 5, 101, 0, "Show Name", {}, {});
    EXPECT_TRUE(SorvMain->PlayNext2->isEnabled());
    EXPECT_EQ(plugin.LastPlayedAnime.MyAnimeDB, 101);
    EXPECT_EQ(plugin.LastPlayedAnime.Ep, 5);
}

} // namespace
