// The whole road from a player to the user's list: a real mpv on the test's X server plays the
// next episode of a show in the list; recognition, now playing and the update plug-in turn it
// into a list-status update that reaches a loopback fake of the list service, at once, after
// the count-down, or once mpv is stopped.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <utility>

#include "core/Settings.h"
#include "core/libunit.h"
#include "playback/ProcessInfo.h"
#include "listservice/PluginMALUpdates.h"
#include "listservice/UpdatesFixture.h"
#include "playback/PluginNowPlaying.h"
#include "playback/PluginRecognition.h"
#include "playback/players.h"

namespace {

class MainRoad : public UpdatesFixture {
protected:
    static void SetUpTestSuite() {
        videoDir_ = new TestUtil::TempDir;
        video_ = videoDir_->file("[Group] Show Name - 05 [720p].mkv");
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-t",
                                "30", "-c:v", "mpeg4", video_});
        ffmpegOk_ = ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
    }
    static void TearDownTestSuite() {
        delete videoDir_;
        videoDir_ = nullptr;
    }

    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X server (scripts/test.sh runs one)";
        ASSERT_TRUE(ffmpegOk_) << "ffmpeg could not make the test video";
        ASSERT_FALSE(QStandardPaths::findExecutable("mpv").isEmpty()) << "mpv is not installed";
        UpdatesFixture::SetUp();
        PlgRecognitionPlayers = {"24# MPV"};
        // The user's list comes from the service.
        fake.putAnime(FakeListService::animeNode(101, "Show Name"), FakeListService::animeListStatus("watching", 4));
        PlgAnimeList->RetrieveAnimeList2();
        ASSERT_EQ(watchedInList(), 4) << "the list was not fetched";
        ASSERT_EQ(PlgAnimeList->AnimeInfobyID_series_episodes(101), 12);
        new TPlgNowPlaying();
        new TPlgMALUpdates();
        new TPlgRecognition();
        PlgRecognition->TimerMPCQuery.stop(); // the test polls when mpv is ready
    }

    void TearDown() override {
        stopMpv();
        // In the engine's order: recognition first, so a pending update is settled.
        delete std::exchange(PlgRecognition, nullptr);
        delete std::exchange(PlgMALUpdates, nullptr);
        delete std::exchange(PlgNowPlaying, nullptr);
        UpdatesFixture::TearDown();
    }

    // Starts mpv on the episode and polls once it holds the file open.
    void play() {
        mpv_.start("mpv", {"--no-config", "--vo=x11", "--ao=null", "--loop-file=inf", "--force-window=yes",
                           "--really-quiet", video_});
        ASSERT_TRUE(mpv_.waitForStarted(10000));
        ASSERT_TRUE(TestUtil::waitUntil([] { return !GetPlayerVideoFile("mpv.exe").isEmpty(); }, 20000))
            << "mpv never held the video open";
        PlgRecognition->CheckMedia(false);
        ASSERT_EQ(core->events(EvMatchFound).size(), 1) << "the episode was not recognised";
    }

    void stopMpv() {
        if (mpv_.state() == QProcess::NotRunning)
            return;
        mpv_.kill();
        mpv_.waitForFinished(10000);
    }

    int watchedInList() const { return PlgAnimeList->AnimeInfobyID_my_watched_episodes(101); }

    static TestUtil::TempDir* videoDir_;
    static QString video_;
    static bool ffmpegOk_;
    QProcess mpv_;
};

TestUtil::TempDir* MainRoad::videoDir_ = nullptr;
QString MainRoad::video_;
bool MainRoad::ffmpegOk_ = false;

TEST_F(MainRoad, DirectModeUpdatesAtOnce) {
    PlgOpt_MALUpdates_DirectUpdate = true;
    PlgOpt_MALUpdates_ScheduledUpdate = false;
    play();
    ASSERT_EQ(patches(101).size(), 1);
    EXPECT_EQ(patches(101)[0].queryItemValue("num_watched_episodes"), "5");
    EXPECT_EQ(fake.animeStatus(101).value("num_episodes_watched").toInt(), 5);
    EXPECT_EQ(watchedInList(), 5);
}

TEST_F(MainRoad, CountdownModeSendsOnlyWhenTheCountdownEnds) {
    PlgOpt_MALUpdates_TrackBarUpdateDelay = 1;
    play();
    ASSERT_EQ(core->events(EvUpdateScheduled).size(), 1);
    EXPECT_TRUE(PlgNowPlaying->NowPlaySet.ScheduledUpdate);
    PlgMALUpdates->TimerUpdateProgress.stop(); // the test ticks by hand
    for (int t = 0; t < 59; ++t) PlgMALUpdates->UpdateCountdownTick();
    EXPECT_TRUE(patches(101).isEmpty());
    EXPECT_EQ(watchedInList(), 4);
    PlgMALUpdates->UpdateCountdownTick();
    ASSERT_EQ(patches(101).size(), 1);
    EXPECT_EQ(patches(101)[0].queryItemValue("num_watched_episodes"), "5");
    EXPECT_EQ(watchedInList(), 5);
    EXPECT_FALSE(PlgNowPlaying->NowPlaySet.ScheduledUpdate);
}

TEST_F(MainRoad, PlayerClosedModeSendsAfterMpvStops) {
    PlgOpt_MALUpdates_ScheduledUpdate = false;
    PlgOpt_MALUpdates_SmartUpdate = true;
    play();
    ASSERT_EQ(core->events(EvUpdateScheduled).size(), 1);
    EXPECT_TRUE(patches(101).isEmpty());
    stopMpv();
    PlgRecognition->CheckMedia(false);
    ASSERT_EQ(patches(101).size(), 1);
    EXPECT_EQ(patches(101)[0].queryItemValue("num_watched_episodes"), "5");
    EXPECT_EQ(watchedInList(), 5);
}

} // namespace
