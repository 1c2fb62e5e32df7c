// A real mpv on the test's X server plays an episode of a show in the user's list: one poll of
// the recognition plug-in reports the match with the entry's id and the episode.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "core/libunit.h"
#include "playback/ProcessInfo.h"
#include "playback/AnimeFixture.h"
#include "playback/PluginRecognition.h"
#include "support/RecordingPlugins.h"
#include "support/TestUtil.h"

namespace {

TEST(RecognitionE2E, MpvPlayingAnEpisodeOfAListedShowIsMatched) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (scripts/test.sh runs one)";
    ASSERT_FALSE(QStandardPaths::findExecutable("mpv").isEmpty()) << "mpv is not installed";
    SetDefaults();
    PlgRecognitionPlayers = {"24# MPV"};

    TestUtil::TempDir dir;
    const QString video = dir.file("[Group] Show Name - 05 [720p].mkv");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-t",
                            "30", "-c:v", "mpeg4", video});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0)
        << "ffmpeg could not make the test video";

    AnimeFixture::LoadedList list; // holds "Show Name" with id 101
    RecordingPlugins recorder{{PlugLogging}};
    recorder.load(PlugLogging);
    // The plug-in as the engine loads it; its first poll finds nothing yet.
    TPlgRecognition recognition;
    recognition.TimerMPCQuery.stop();

    QProcess mpv;
    mpv.start("mpv", {"--no-config", "--vo=x11", "--ao=null", "--loop-file=inf", "--force-window=yes",
                      "--really-quiet", video});
    ASSERT_TRUE(mpv.waitForStarted(10000));
    const bool held = TestUtil::waitUntil([] { return !GetPlayerVideoFile("mpv.exe").isEmpty(); }, 20000);
    if (held) {
        recorder.clear();
        recognition.CheckMedia(false);
    }
    mpv.kill();
    mpv.waitForFinished(10000);
    ASSERT_TRUE(held) << "mpv never held the video open";

    const RecordingPlugins::Call* match = nullptr;
    for (const auto& c : recorder.calls())
        if (c.kind == RecordingPlugins::Event && c.ev == EvMatchFound) match = &c;
    ASSERT_NE(match, nullptr) << "no match reported";
    EXPECT_EQ(match->v2, 101);
    EXPECT_EQ(match->v1, 5);
    EXPECT_EQ(match->st1, "Show Name");
    EXPECT_EQ(match->st3, "[Group] Show Name - 05 [720p].mkv");
}

} // namespace
