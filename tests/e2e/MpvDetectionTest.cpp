// A real mpv on the test's X server: the window layer sees its window, and the poll finds the
// file it plays through /proc.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include <optional>

#include "core/Settings.h"
#include "core/libunit.h"
#include "playback/ProcessInfo.h"
#include "platform/PlatformWindows.h"
#include "playback/ReleaseParser.h"
#include "playback/players.h"
#include "support/TestUtil.h"

namespace {

// Players show this file name. The metadata title given at 403 differs from it, so a test can tell
// the path apart from the title tag.
const char* const VideoName = "[Group] Show Name - 05 [720p].mkv";

class MpvDetection : public ::testing::Test {
protected:
    // One 30 s video is made once for the whole suite. A failed ffmpeg only sets ffmpegOk_, so
    // each test then fails in SetUp with a clear message.
    static void SetUpTestSuite() {
        dir_ = new TestUtil::TempDir;
        video_ = dir_->file(VideoName);
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-t", "30",
                                "-metadata", "title=A Different Title Tag", "-c:v", "mpeg4", video_});
        ffmpegOk_ = ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    // Each test gets a fresh mpv, plus a copy of the recognition globals that TearDown restores.
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X server (scripts/test.sh runs one)";
        ASSERT_TRUE(ffmpegOk_) << "ffmpeg could not make the test video";
        ASSERT_FALSE(QStandardPaths::findExecutable("mpv").isEmpty()) << "mpv is not installed";
        mpv_.start("mpv", {"--no-config", "--vo=x11", "--ao=null", "--loop-file=inf", "--force-window=yes",
                           "--really-quiet", video_});
        ASSERT_TRUE(mpv_.waitForStarted(10000));
        savedPlayers_ = PlgRecognitionPlayers;
        savedUsePlayer_ = PlgOpt_Recognition_UsePlayer;
        savedUseWeb_ = PlgOpt_Recognition_UseWeb;
    }

    // mpv may already be dead (the poll test kills it), hence the state check.
    void TearDown() override {
        if (mpv_.state() != QProcess::NotRunning) {
            mpv_.kill();
            mpv_.waitForFinished(10000);
        }
        PlgRecognitionPlayers = savedPlayers_;
        PlgOpt_Recognition_UsePlayer = savedUsePlayer_;
        PlgOpt_Recognition_UseWeb = savedUseWeb_;
    }

    // mpv's own top-level window, once it is mapped and titled.
    std::optional<WindowEntry> mpvWindow() {
        // A window counts only if it belongs to this mpv's process id and its title ends in " -
        // mpv", so other windows on the display are ignored.
        for (const WindowEntry& w : platformWindows().windows())
            if (w.pid == quint32(mpv_.processId()) && w.title.endsWith(" - mpv"))
                return w;
        return std::nullopt;
    }

    static TestUtil::TempDir* dir_;
    static QString video_;
    static bool ffmpegOk_;
    QProcess mpv_;
    QStringList savedPlayers_;
    bool savedUsePlayer_ = true;
    bool savedUseWeb_ = false;
};

TestUtil::TempDir* MpvDetection::dir_ = nullptr;
QString MpvDetection::video_;
bool MpvDetection::ffmpegOk_ = false;

TEST_F(MpvDetection, PollGivesThePathOfTheFileMpvPlays) {
    ASSERT_TRUE(TestUtil::waitUntil([] { return !GetPlayerVideoFile("mpv.exe").isEmpty(); }, 20000))
        << "mpv never held the video open";
    // VLC is listed first, yet the poll must still settle on mpv.
    PlgRecognitionPlayers = {"11# VLC (all versions)", "24# MPV"};
    PlgOpt_Recognition_UsePlayer = true;
    PlgOpt_Recognition_UseWeb = false;
    QString media;
    GetPlayingMedia(media);
    EXPECT_EQ(media, video_); // the file's path, not the title tag inside it
    EXPECT_EQ(CurrentPlayerExe, "mpv.exe");
    EXPECT_EQ(LastPlayerTitleSuffix, " - mpv");

    NameEpSet parsed;
    ParseReleaseName(ExtractAfterLastBackslash(media), parsed);
    EXPECT_EQ(parsed.Name, "Show Name");
    EXPECT_EQ(parsed.Ep, "05");

    mpv_.kill();
    mpv_.waitForFinished(10000);
    GetPlayingMedia(media);
    // Once the player is gone, the poll reports this fixed text instead of a path.
    EXPECT_EQ(media, "No players/media found");
}

TEST_F(MpvDetection, WindowLayerSeesMpvWithClassTitleAndTaskbarState) {
    std::optional<WindowEntry> w;
    // Assigning inside the predicate keeps the last window found for the checks below.
    ASSERT_TRUE(TestUtil::waitUntil([&] { return (w = mpvWindow()).has_value(); }, 20000))
        << "no mpv window on the display";
    EXPECT_EQ(w->className, "mpv");
    EXPECT_EQ(w->title, "A Different Title Tag - mpv");
    EXPECT_TRUE(w->onTaskbar);
    // The lookup by class "MPV" finds the window whose class is "mpv", so class matching ignores
    // case here.
    EXPECT_EQ(findWindowByClass(platformWindows().windows(), "MPV")->id, w->id);

    // The window manager marks it skip-taskbar on request (asked again until mpv has settled its
    // own window state); the layer must see the new state.
    const QString id = "0x" + QString::number(w->id, 16);
    EXPECT_TRUE(TestUtil::waitUntil(
        [&] {
            // The request is repeated on every try, and pumpEvents gives the window layer 100 ms
            // to see the changed state.
            QProcess::execute("wmctrl", {"-i", "-r", id, "-b", "add,skip_taskbar"});
            TestUtil::pumpEvents(100);
            return (w = mpvWindow()) && !w->onTaskbar;
        },
        10000));
}

} // namespace
