// The now-playing record moves on recognition and list events, and the statistics lists against
// loopback fakes of the maker's service and the list service's friends page.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTimer>
#include <QTreeWidget>

#include "core/AppCore.h"
#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "playback/AnimeFixture.h"
#include "playback/PluginNowPlaying.h"
#include "support/FakeListService.h"
#include "support/FakeMakerService.h"
#include "support/RecordingPlugins.h"
#include "support/TestUtil.h"

namespace {

// The leading bracket "[Group]" is what the detection event turns into SubGroup, and "05" becomes
// episode 5.
const QString kFile = "[Group] Show Name - 05 [720p].mkv";

class NowPlaying : public ::testing::Test {
protected:
    void SetUp() override {
        // Global options are reset before the recorder loads and the plug-in is built, so settings
        // changed by earlier tests do not leak in.
        SetDefaults();
        recorder.load(PlugLogging);
        plugin = std::make_unique<TPlgNowPlaying>();
    }
    void TearDown() override { plugin.reset(); }

    // The events of code `ev` seen so far.
    QList<RecordingPlugins::Call> seen(int ev) const {
        QList<RecordingPlugins::Call> out;
        for (const auto& c : recorder.calls())
            if (c.kind == RecordingPlugins::Event && c.ev == ev) out << c;
        return out;
    }
    void detected(const QString& name, const QString& ep, const QString& file) {
        SendEvent(EvMediaDetected, 0, 0, 0, name, ep, file);
    }
    // The episode goes in the first value and the id in the second, so matched(101, 5, ...) sends
    // EvMatchFound with v1 = 5 and v2 = 101.
    void matched(int id, int ep, const QString& name, const QString& file) {
        SendEvent(EvMatchFound, ep, id, 0, name, {}, file);
    }

    RecordingPlugins recorder{{PlugLogging}};
    AnimeFixture::LoadedList list;
    std::unique_ptr<TPlgNowPlaying> plugin;
};

TEST_F(NowPlaying, RecordsMoveWithTheRecognitionEvents) {
    // Before any event the plug-in shows no media.
    EXPECT_EQ(plugin->NowLivePlayStat, lpsNoMedia);
    detected("Show Name", "05", kFile);
    const AnimeEpSet& now = plugin->NowPlaySet;
    EXPECT_EQ(now.Name, "Show Name");
    EXPECT_EQ(now.Ep, 5);
    EXPECT_EQ(now.MyAnimeDB, 0);
    // A detection alone has no list id (0), no score (-1) and no full data.
    EXPECT_EQ(now.Score, -1);
    EXPECT_FALSE(now.FullData);
    EXPECT_EQ(now.PlayingFile, kFile);
    EXPECT_EQ(now.SubGroup, "Group");
    EXPECT_TRUE(plugin->LastPlaySet.Name.isEmpty());

    // The match fills the record from list entry 101, which has 12 episodes and status 1, and
    // announces it once with st1 "0" and st2 "101".
    matched(101, 5, "Show Name", kFile);
    EXPECT_EQ(now.MyAnimeDB, 101);
    EXPECT_TRUE(now.FullData);
    EXPECT_EQ(now.EpTotal, 12);
    EXPECT_EQ(now.Status, 1);
    EXPECT_EQ(now.Ep, 5);
    EXPECT_GE(plugin->NowLivePlayStat, lpsMediaBasic);
    EXPECT_TRUE(plugin->LastPlaySet.Name.isEmpty()) << "a match does not move the record";
    ASSERT_EQ(seen(EvLivePlayGathered).size(), 1);
    EXPECT_EQ(seen(EvLivePlayGathered)[0].st1, "0");
    EXPECT_EQ(seen(EvLivePlayGathered)[0].st2, "101");
    EXPECT_FALSE(Busy);

    // The synopsis is set and the data object refreshed, so the next detection has something to
    // clear in both the window and the plug-in's own copy.
    plugin->NowPlayWindow->LiveInfo.Synopsis = "about episode 5";
    plugin->ADataObjectUpdated();
    // A new episode moves the matched record (101, episode 5) into LastPlaySet and restarts the
    // current record with id 0.
    detected("Show Name", "06", "[Group] Show Name - 06 [720p].mkv");
    EXPECT_TRUE(plugin->NowPlayWindow->LiveInfo.Synopsis.isEmpty());
    EXPECT_TRUE(plugin->NowPlayLiveInfo.Synopsis.isEmpty());
    EXPECT_EQ(plugin->LastPlaySet.MyAnimeDB, 101);
    EXPECT_EQ(plugin->LastPlaySet.Ep, 5);
    EXPECT_EQ(now.Ep, 6);
    EXPECT_EQ(now.MyAnimeDB, 0);

    // The update of the episode that just ended reaches the record of the one played before.
    SendEvent(EvEpisodeUpdated, 101, 6, 0, {}, {}, {});
    EXPECT_EQ(plugin->LastPlaySet.Ep, 6);

    // The last value, 1, marks the media as raw. The record of the previous episode is left as it
    // was.
    SendEvent(EvMediaNotInList, 6, 0, 1, "Show Name", {}, "file.mkv");
    EXPECT_EQ(plugin->NowLivePlayStat, lpsMediaNotFound);
    EXPECT_TRUE(now.IsRaw);
    EXPECT_EQ(plugin->LastPlaySet.Ep, 6);

    // With no media the current record moves to LastPlaySet, which now holds "file.mkv", and the
    // current one is emptied.
    SendEventCode(EvNoMedia);
    EXPECT_EQ(plugin->LastPlaySet.PlayingFile, "file.mkv");
    EXPECT_TRUE(now.Name.isEmpty());
    EXPECT_EQ(plugin->NowLivePlayStat, lpsNoMedia);
}

TEST_F(NowPlaying, AChangeOfThePlayingEntryRefreshesTheRecordFromTheList) {
    detected("Show Name", "05", kFile);
    matched(101, 5, "Show Name", kFile);
    // The score is changed in the list first, so the refresh triggered by EvScoreUpdated has a new
    // value to read.
    list.entry(101).my_score = 8;
    SendEvent(EvScoreUpdated, 101, 8, 0, {}, {}, {});
    EXPECT_EQ(plugin->NowPlaySet.Score, 8);
    EXPECT_EQ(plugin->NowPlaySet.Ep, 5) << "the episode played stays";
    EXPECT_EQ(plugin->NowPlaySet.PlayingFile, kFile);
    EXPECT_FALSE(Busy);
}

TEST_F(NowPlaying, AnEpisodeFarAheadOfTheWatchedCountWarns) {
    // Jumping to 8 is three past the watched count of 5, which raises one tray warning; the next
    // episode, 6, raises none.
    matched(101, 6, "Show Name", kFile); // watched 5: the next one
    EXPECT_TRUE(seen(EvTrayNotify).isEmpty());
    matched(101, 8, "Show Name", kFile);
    ASSERT_EQ(seen(EvTrayNotify).size(), 1);
    EXPECT_EQ(seen(EvTrayNotify)[0].st1, "WARNING");
}

TEST_F(NowPlaying, TheFolderFoundByRecognitionIsUsedWhenTheFileLiesThere) {
    TestUtil::TempDir dir;
    // The file has to exist in the folder for the folder to be taken; its path is not used
    // further.
    const QString file = dir.write(kFile, "x");
    Q_UNUSED(file);
    SendEvent(EvAnimeFolderFound, 101, 0, 0, dir.path(), {}, {});
    matched(101, 5, "Show Name", kFile);
    // The folder comes back with a trailing "/".
    EXPECT_EQ(plugin->NowPlaySet.PlayingFolder, dir.path() + "/");
    // Another anime's folder is not taken.
    SendEvent(EvAnimeFolderFound, 102, 0, 0, dir.path(), {}, {});
    // A folder found for 102 replaces the one for 101, so the next match of 101 gets no folder.
    matched(101, 5, "Show Name", kFile);
    EXPECT_TRUE(plugin->NowPlaySet.PlayingFolder.isEmpty());
}

TEST_F(NowPlaying, TheOpenFolderLinkFollowsAFolderChangeOfThePlayingAnime) {
    TestUtil::TempDir dir;
    const QString missing = dir.file("gone/");
    matched(101, 5, "Show Name", kFile);
    QWidget* link = plugin->NowPlayWindow->ADataWindow->NPElements_OpenFolder;
    const struct {
        const char* name;
        int id;
        QString folder;
        bool before, enabled;
    } cases[] = {
        {"a folder assigned", 101, dir.path() + "/", false, true},
        {"the assignment removed", 101, "", true, false},
        {"a folder that does not exist", 101, missing, true, false},
        {"another anime's folder leaves the link", 102, dir.path() + "/", false, false},
        {"nor does it switch it off", 102, "", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The link's state is set before each event, so the result shows whether the event changed
        // it. Events for another id leave it as it was, whether it started on or off.
        link->setEnabled(c.before);
        // The list entry and the event carry the same folder.
        list.entry(c.id).pd_AnimeFolder = c.folder;
        SendEvent(EvAnimeFolderUpdated, c.id, 0, 0, c.folder, {}, {});
        EXPECT_EQ(link->isEnabled(), c.enabled);
    }
}

TEST_F(NowPlaying, ScheduledUpdateAndRemovalOfThePlayingEntry) {
    matched(101, 6, "Show Name", kFile);
    // An update scheduled for the playing id sets the record's flag.
    SendEvent(EvUpdateScheduled, 101, 6, 0, "Show Name", {}, {});
    EXPECT_TRUE(plugin->NowPlaySet.ScheduledUpdate);

    recorder.clear();
    // Removing the playing anime asks for one new media check.
    SendEvent(EvAnimeRemoved, 101, 0, 0, {}, {}, {});
    EXPECT_EQ(seen(EvForceMediaCheck).size(), 1);

    // The list no longer holds the playing anime: nothing is shown, and the next poll looks again.
    recorder.clear();
    // Changing the entry's id takes 101 out of the list without deleting the entry object, so the
    // next parse no longer finds the playing anime.
    list.entry(101).series_animedb_id = 9101;
    SendEvent(EvAnimeListParsed, 1, 0, 0, {}, {}, {});
    EXPECT_EQ(plugin->NowLivePlayStat, lpsNoMedia);
    EXPECT_EQ(plugin->LastPlaySet.MyAnimeDB, 101);
    EXPECT_EQ(seen(EvForceMediaCheck).size(), 1);
}

TEST_F(NowPlaying, RecognitionOrTheListGoingAwayEmptiesTheRecord) {
    const struct {
        int signal;
        Plugins plug;
        bool emptied;
    } cases[] = {
        {SigPluginUnloaded, PlugRecognition, true},
        {SigPluginUnloaded, PlugAnimeList, true},
        {SigPluginLoaded, PlugAnimeList, true},
        {SigPluginUnloaded, PlugMALUpdates, false},
    };
    for (const auto& c : cases) {
        // Each case matches first, so the record is full before the plug-in signal arrives.
        matched(101, 6, "Show Name", kFile);
        SendPluginSignal(c.signal, c.plug);
        // Recognition going away, or the list being unloaded or loaded, empties the record; the
        // updates plug-in going away does not.
        EXPECT_EQ(plugin->NowLivePlayStat == lpsNoMedia, c.emptied) << c.signal << " " << c.plug;
        EXPECT_EQ(plugin->NowPlaySet.MyAnimeDB == 0, c.emptied) << c.signal << " " << c.plug;
    }
}

} // namespace

namespace {

// Looks the id up with a linear scan of the list's grouped entries.
bool inLiveList(int id) {
    for (const auto& a : PlgAnimeList->CurrentAnimes)
        if (a->series_animedb_id == id) return true;
    return false;
}

TEST(NowPlayingInTheList, ThePlayingAnimeStaysInTheLiveList) {
    SetDefaults();
    // With completed shows left out, 102 would normally drop out at regrouping; the test shows the
    // playing entry is kept anyway.
    PlgOpt_AnimeList_IncludeComplete = false;
    AnimeFixture::LoadedList list;
    TPlgNowPlaying nowPlaying;
    // The episode goes first and the id second: episode 3 of 102.
    SendEvent(EvMatchFound, 3, 102, 0, "Kanon", {}, "Kanon - 03.mkv"); // a completed show, watched again

    // Regrouping keeps the playing entry although completed shows are left out.
    PlgAnimeList->CopyCurrentToAnimes();
    PlgAnimeList->BuildCurrentAnimes();
    EXPECT_TRUE(inLiveList(102));
    EXPECT_TRUE(inLiveList(101));

    // A fetch that no longer lists it keeps it too; other missing entries go.
    PlgAnimeList->Animes.clear();
    for (auto& a : AnimeFixture::fixtureList())
        if (a->series_animedb_id != 102 && a->series_animedb_id != 104)
            PlgAnimeList->Animes.push_back(std::move(a));
    PlgAnimeList->MergeAnimes();
    EXPECT_TRUE(inLiveList(102));
    EXPECT_FALSE(inLiveList(104));

    // Once something else plays, the completed show leaves at the next regrouping.
    SendEventCode(EvNoMedia);
    PlgAnimeList->CopyCurrentToAnimes();
    PlgAnimeList->BuildCurrentAnimes();
    EXPECT_FALSE(inLiveList(102));
    // This test has no fixture, so it restores the option it changed itself.
    SetDefaults();
}

} // namespace
