// A new user's first road: a fresh profile watches no player, so a real mpv playing an episode of
// a listed show is not recognised; the setup wizard, gone through as a user would (modal, page by
// page, ticking mpv), stores the player, and the same episode is then recognised.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <utility>

#include "core/Settings.h"
#include "listservice/UpdatesFixture.h"
#include "playback/PluginNowPlaying.h"
#include "playback/PluginRecognition.h"
#include "playback/ProcessInfo.h"
#include "playback/players.h"
#include "ui/XSettingsWizard.h"

namespace {

class SetupWizardRoad : public UpdatesFixture {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X server (scripts/test.sh runs one)";
        ASSERT_FALSE(QStandardPaths::findExecutable("mpv").isEmpty()) << "mpv is not installed";
        UpdatesFixture::SetUp();
        video_ = videoDir_.file("[Group] Show Name - 05 [720p].mkv");
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10",
                                "-t", "20", "-c:v", "mpeg4", video_});
        ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0)
            << "ffmpeg could not make the video";
        put({.id = 101, .title = "Show Name", .episodes = 12, .watched = 4});
        new TPlgNowPlaying();
        new TPlgRecognition();
        PlgRecognition->TimerMPCQuery.stop(); // the test polls when mpv is ready
    }
    void TearDown() override {
        if (mpv_.state() != QProcess::NotRunning) {
            mpv_.kill();
            mpv_.waitForFinished(10000);
        }
        delete std::exchange(PlgRecognition, nullptr);
        delete std::exchange(PlgNowPlaying, nullptr);
        if (PlgAnimeList) UpdatesFixture::TearDown();
    }

    TestUtil::TempDir videoDir_;
    QString video_;
    QProcess mpv_;
};

TEST_F(SetupWizardRoad, ChoosingMpvInTheWizardMakesItsEpisodeRecognised) {
    ASSERT_TRUE(PlgRecognitionPlayers.isEmpty()) << "a fresh profile watches no player";
    mpv_.start("mpv", {"--no-config", "--vo=x11", "--ao=null", "--loop-file=inf", "--force-window=yes",
                       "--really-quiet", video_});
    ASSERT_TRUE(mpv_.waitForStarted(10000));
    ASSERT_TRUE(TestUtil::waitUntil([] { return !GetPlayerVideoFile("mpv.exe").isEmpty(); }, 20000))
        << "mpv never held the video open";
    PlgRecognition->CheckMedia(false);
    EXPECT_TRUE(core->events(EvMatchFound).isEmpty());

    // The user's path through the modal wizard: Next to the player page, pick mpv alone (the
    // wizard ticks every player it finds installed), Next to the end, SAVE.
    bool scripted = false;
    QTimer::singleShot(0, [&scripted] {
        TSettingsWizard* w = SettingsWizard;
        if (!w) return;
        while (w->WizardStep < 4)
            w->Next->click();
        const auto mpv = w->ListBox4->findItems("MPV", Qt::MatchExactly);
        if (mpv.size() != 1) return w->Cancel->click();
        for (int i = 0; i < w->ListBox4->count(); ++i)
            w->ListBox4->item(i)->setCheckState(w->ListBox4->item(i) == mpv.first() ? Qt::Checked : Qt::Unchecked);
        while (w->WizardStep < 10)
            w->Next->click();
        scripted = QString(w->Next->text()).remove('&') == "SAVE";
        w->Next->click();
    });
    RunSetupWizard();
    ASSERT_TRUE(scripted);
    EXPECT_EQ(SettingsWizard, nullptr);
    EXPECT_EQ(PlgRecognitionPlayers, QStringList{"24# MPV"});
    EXPECT_EQ(TestUtil::readAll(UserDir + "Settings/PlgRecognitionPlayers").trimmed(), "24# MPV");

    PlgRecognition->CheckMedia(false);
    const auto found = core->events(EvMatchFound);
    ASSERT_EQ(found.size(), 1) << "the episode was not recognised";
    EXPECT_EQ(found.first().v2, 101);
    EXPECT_EQ(found.first().v1, 5);
}

} // namespace
