// A real mpv on the test's X server plays an episode of a show in the user's list: one poll of
// the recognition plug-in reports the match with the entry's id and the episode.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <tuple>

#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "core/libunit.h"
#include "listservice/PluginAnimeList.h"
#include "playback/ProcessInfo.h"
#include "playback/AnimeFixture.h"
#include "playback/PluginRecognition.h"
#include "support/RecordingPlugins.h"
#include "support/TestUtil.h"

namespace {

// A short test video of the given file name in `dir`.
QString makeVideo(TestUtil::TempDir& dir, const QString& fileName) {
    const QString video = dir.file(fileName);
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-t",
                            "30", "-c:v", "mpeg4", video});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0 ? video : QString();
}

// mpv plays the video while the recognition plug-in polls once, after clearing the recorder; false
// when mpv never held the video open.
bool pollWhileMpvPlays(const QString& video, TPlgRecognition& recognition, RecordingPlugins& recorder) {
    QProcess mpv;
    mpv.start("mpv", {"--no-config", "--vo=x11", "--ao=null", "--loop-file=inf", "--force-window=yes",
                      "--really-quiet", video});
    if (!mpv.waitForStarted(10000)) return false;
    const QString fileName = QFileInfo(video).fileName();
    const bool held =
        TestUtil::waitUntil([&] { return GetPlayerVideoFile("mpv.exe").endsWith(fileName); }, 20000);
    if (held) {
        recorder.clear();
        recognition.CheckMedia(false);
    }
    mpv.kill();
    mpv.waitForFinished(10000);
    return held;
}

TEST(RecognitionE2E, MpvPlayingAnEpisodeOfAListedShowIsMatched) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (scripts/test.sh runs one)";
    ASSERT_FALSE(QStandardPaths::findExecutable("mpv").isEmpty()) << "mpv is not installed";
    SetDefaults();
    PlgRecognitionPlayers = {"24# MPV"};

    TestUtil::TempDir dir;
    const QString video = makeVideo(dir, "[Group] Show Name - 05 [720p].mkv");
    ASSERT_FALSE(video.isEmpty()) << "ffmpeg could not make the test video";

    AnimeFixture::LoadedList list; // holds "Show Name" with id 101
    RecordingPlugins recorder{{PlugLogging}};
    recorder.load(PlugLogging);
    // The plug-in as the engine loads it; its first poll finds nothing yet.
    TPlgRecognition recognition;
    recognition.TimerMPCQuery.stop();
    ASSERT_TRUE(pollWhileMpvPlays(video, recognition, recorder)) << "mpv never held the video open";

    const RecordingPlugins::Call* match = nullptr;
    for (const auto& c : recorder.calls())
        if (c.kind == RecordingPlugins::Event && c.ev == EvMatchFound) match = &c;
    ASSERT_NE(match, nullptr) << "no match reported";
    EXPECT_EQ(match->v2, 101);
    EXPECT_EQ(match->v1, 5);
    EXPECT_EQ(match->st1, "Show Name");
    EXPECT_EQ(match->st3, "[Group] Show Name - 05 [720p].mkv");
}

// mpv plays files whose names tell siblings and years apart: a season the list holds only as a
// sibling's is not in the list, and a year picks the entry of that year.
TEST(RecognitionE2E, MpvPlayingSiblingsAndYearsIsMatchedToTheRightEntryOrNone) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server (scripts/test.sh runs one)";
    ASSERT_FALSE(QStandardPaths::findExecutable("mpv").isEmpty()) << "mpv is not installed";
    SetDefaults();
    PlgRecognitionPlayers = {"24# MPV"};

    AnimeFixture::LoadedList list;
    for (auto [id, title, episodes] : {std::tuple{1301, "Kuro Tsubasa √A", 12}, {1302, "Kuro Tsubasa:re 2nd Season", 12},
                                       {1501, "Hagane Kishi", 51}, {1502, "Hagane Kishi (2019)", 24}})
        PlgAnimeList->CurrentAnimes.push_back(AnimeFixture::makeEntry(id, QString::fromUtf8(title), {}, episodes));
    const struct {
        const char* file;
        int event; // EvMatchFound or EvMediaNotInList
        int id, episode;
    } cases[] = {
        {"[G] Kuro Tsubasa S2 - 05 [1080p].mkv", EvMediaNotInList, 0, 5},
        {"[G] Hagane Kishi (2019) - 15 [1080p].mkv", EvMatchFound, 1502, 15},
    };
    TestUtil::TempDir dir;
    RecordingPlugins recorder{{PlugLogging}};
    recorder.load(PlugLogging);
    TPlgRecognition recognition;
    recognition.TimerMPCQuery.stop();
    for (const auto& c : cases) {
        const QString video = makeVideo(dir, QString::fromUtf8(c.file));
        ASSERT_FALSE(video.isEmpty()) << "ffmpeg could not make " << c.file;
        ASSERT_TRUE(pollWhileMpvPlays(video, recognition, recorder)) << "mpv never held " << c.file;
        const RecordingPlugins::Call* answer = nullptr;
        for (const auto& call : recorder.calls())
            if (call.kind == RecordingPlugins::Event && (call.ev == EvMatchFound || call.ev == EvMediaNotInList))
                answer = &call;
        ASSERT_NE(answer, nullptr) << "no answer for " << c.file;
        EXPECT_EQ(answer->ev, c.event) << c.file;
        EXPECT_EQ(answer->v1, c.episode) << c.file;
        if (c.event == EvMatchFound) {
            EXPECT_EQ(answer->v2, c.id) << c.file;
        }
    }
}

} // namespace
