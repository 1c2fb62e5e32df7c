// File processing on real files: the episode that just ended is renamed, tagged and moved into
// its anime's folder; nothing is ever replaced, and a file a player still holds open stays.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <memory>

#include "core/AppCore.h"
#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "playback/AnimeFixture.h"
#include "playback/PluginFileProcessing.h"
#include "playback/PluginNowPlaying.h"
#include "playback/PluginPlayNext.h"
#include "support/RecordingPlugins.h"
#include "support/TestUtil.h"

namespace {

// Drives the file-processing plug-in against real files in a temporary folder. Each test sets the
// plug-in's global options and fills the now-playing record through ended(), which fires
// EvNoMedia. It then reads back the outcome events the recorder captured and the files left on
// disk. The now-playing plug-in exists before any processing plug-in, since ended() writes its
// LastPlaySet and processing reads and updates that same record. kName is an episode 5 file name
// used by most tests.
const QString kName = "[Grp] Show Name - 05 [720p].mkv";

// Each test starts from default settings and a recorder in the logging slot. List entry 101 points
// at a freshly made anime folder, and the pattern "%NAME% - %EP%" renames kName to "Show Name -
// 05.mkv".
class FileProcessing : public ::testing::Test {
protected:
    void SetUp() override {
        SetDefaults();
        // Puts the recorder in the logging slot so the events the plug-ins send end up in
        // recorder.calls().
        recorder.load(PlugLogging);
        nowPlaying = std::make_unique<TPlgNowPlaying>();
        animeFolder = dir.file("anime/Show Name/");
        // The trailing slash on animeFolder lets the tests join file names to it with a plain +.
        QDir().mkpath(animeFolder);
        // Entry 101 is the MyAnimeDB id ended() writes, which ties the played episode to this
        // folder.
        list.entry(101).pd_AnimeFolder = animeFolder;
        PlgOpt_FileProcessing_RenameFilePattern = "%NAME% - %EP%";
    }
    void TearDown() override {
        // Processing goes first, while the now-playing record it reads still exists.
        processing.reset();
        nowPlaying.reset();
    }

    // The record of the episode that just ended, as the now-playing plug-in leaves it.
    void ended(const QString& folder, const QString& file, int episode = 5) {
        // The record is reset to empty first, so no field from an earlier call carries over. It is
        // then filled as a fully recognised list entry 101 of 12 episodes.
        AnimeEpSet& r = nowPlaying->LastPlaySet;
        r = AnimeEpSet{};
        r.Name = "Show Name";
        r.Ep = episode;
        r.EpTotal = 12;
        r.MyAnimeDB = 101;
        r.FullData = true;
        r.PlayingFolder = folder;
        r.PlayingFile = file;
        // Clearing here limits outcomes() and seen() to what this one event produces, so a test
        // can call ended() twice and check each call alone.
        recorder.clear();
        // Built on first use, so the plug-in is constructed after the test body has set its
        // options; later calls reuse the same instance.
        if (!processing) processing = std::make_unique<TPlgFileProcessing>();
        // The processing runs within this call, which is why every test checks files and events
        // right after it.
        processing->PluginEvent(EvNoMedia, 0, 0, 0, {}, {}, {});
    }
    const AnimeEpSet& last() const { return nowPlaying->LastPlaySet; }
    // Events of one code in the order sent; their st and v fields carry the paths and ids the
    // tests check.
    QList<RecordingPlugins::Call> seen(int ev) const {
        QList<RecordingPlugins::Call> out;
        for (const auto& c : recorder.calls())
            if (c.kind == RecordingPlugins::Event && c.ev == ev) out << c;
        return out;
    }
    // Takes every event code from EvFileRenamed to EvFileMoveFailed inclusive, so the rename and
    // move outcome codes must be contiguous for all of them to be caught.
    QList<int> outcomes() const {
        QList<int> out;
        for (const auto& c : recorder.calls())
            if (c.kind == RecordingPlugins::Event && c.ev >= EvFileRenamed && c.ev <= EvFileMoveFailed)
                out << c.ev;
        return out;
    }

    // Declared first, it is destroyed last, after the plug-ins and the temporary folder.
    RecordingPlugins recorder{{PlugLogging}};
    AnimeFixture::LoadedList list;
    TestUtil::TempDir dir;
    QString animeFolder;
    std::unique_ptr<TPlgNowPlaying> nowPlaying;
    std::unique_ptr<TPlgFileProcessing> processing;
};

TEST_F(FileProcessing, RenamedTaggedAndMovedIntoTheAnimeFolder) {
    const QString downloads = dir.file("downloads/");
    const QString path = dir.write("downloads/" + kName, "video");
    PlgOpt_FileProcessing_RenameFileAfterWatch = true;
    PlgOpt_FileProcessing_RenameUsePattern = true;
    PlgOpt_FileProcessing_MoveFileAfterWatch = true;
    ended(downloads, kName);

    // The pattern rename gives the first name. A second rename appends the tag for id 101, episode
    // 5 before the extension, and the tagged file is then moved: three events in that order.
    const QString renamed = "Show Name - 05.mkv";
    const QString tagged = "Show Name - 05[MID#101#5#].mkv";
    EXPECT_EQ(outcomes(), QList<int>({EvFileRenamed, EvFileRenamed, EvFileMoved}));
    const auto renames = seen(EvFileRenamed);
    EXPECT_EQ(renames[0].st1, path);
    EXPECT_EQ(renames[0].st2, downloads + renamed);
    EXPECT_EQ(renames[1].st1, downloads + renamed);
    EXPECT_EQ(renames[1].st2, downloads + tagged);
    // The tagging rename carries the list id in v1 and the episode in v2.
    EXPECT_EQ(renames[1].v1, 101);
    EXPECT_EQ(renames[1].v2, 5);
    const auto moved = seen(EvFileMoved);
    EXPECT_EQ(moved[0].st1, downloads + tagged);
    EXPECT_EQ(moved[0].st2, animeFolder + tagged);
    // st3 of the move event is the anime's name.
    EXPECT_EQ(moved[0].st3, "Show Name");
    // The record follows the file to its new name and folder, so later steps see where it is now.
    EXPECT_EQ(last().PlayingFile, tagged);
    EXPECT_EQ(last().PlayingFolder, animeFolder);
    EXPECT_EQ(TestUtil::readAll(animeFolder + tagged), "video");
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(Busy);
}

TEST_F(FileProcessing, NothingIsEverReplaced) {
    PlgOpt_FileProcessing_MoveFileAfterWatch = true;
    // A file of the same name already in the anime folder.
    const QString there = dir.write("anime/Show Name/" + kName, "already there");
    const QString path = dir.write("downloads/" + kName, "new download");
    ended(dir.file("downloads/"), kName);
    // A file of the same name in the anime folder makes the move fail instead of overwriting it.
    // st2 names the file that blocked it, and both keep their contents.
    EXPECT_EQ(outcomes(), QList<int>{EvFileMoveFailed});
    EXPECT_EQ(seen(EvFileMoveFailed)[0].st2, there);
    EXPECT_EQ(TestUtil::readAll(there), "already there");
    EXPECT_EQ(TestUtil::readAll(path), "new download");
    // After the failure the record still points at the old folder.
    EXPECT_EQ(last().PlayingFolder, dir.file("downloads/"));

    // Two episodes under a pattern that names only the series: the second cannot take the name.
    PlgOpt_FileProcessing_MoveFileAfterWatch = false;
    PlgOpt_FileProcessing_RenameFileAfterWatch = true;
    PlgOpt_FileProcessing_RenameUsePattern = true;
    PlgOpt_FileProcessing_RenameUseOnlyTag = false;
    // With a pattern of only the series name, both episodes map to "Show Name.mkv", and each gives
    // a single rename event.
    PlgOpt_FileProcessing_RenameFilePattern = "%NAME%";
    const QString four = dir.write("eps/[G] Show Name - 04.mkv", "four");
    const QString five = dir.write("eps/[G] Show Name - 05.mkv", "five");
    ended(dir.file("eps/"), "[G] Show Name - 04.mkv", 4);
    EXPECT_EQ(outcomes(), QList<int>{EvFileRenamed});
    ended(dir.file("eps/"), "[G] Show Name - 05.mkv", 5);
    // Episode 5 would need the name episode 4 already took, so it fails and "four" stays under it.
    EXPECT_EQ(outcomes(), QList<int>{EvFileRenameFailed});
    EXPECT_EQ(seen(EvFileRenameFailed)[0].st1, five);
    EXPECT_EQ(seen(EvFileRenameFailed)[0].st2, dir.file("eps/Show Name.mkv"));
    EXPECT_EQ(TestUtil::readAll(dir.file("eps/Show Name.mkv")), "four");
    EXPECT_EQ(TestUtil::readAll(five), "five");
    // After the failed rename the record keeps the old name.
    EXPECT_EQ(last().PlayingFile, "[G] Show Name - 05.mkv");
    EXPECT_FALSE(QFile::exists(four));
}

TEST_F(FileProcessing, CasesThatDoNothing) {
    PlgOpt_FileProcessing_RenameFileAfterWatch = true;
    PlgOpt_FileProcessing_MoveFileAfterWatch = true;
    const QString path = dir.write("anime/Show Name/" + kName, "v");
    const QString tagged = "[Grp] Show Name - 05 [720p][MID#101#5#].mkv";
    // A symbolic link to the anime folder's parent, so the same folder is reached by a second
    // path; the rest of the test depends on it.
    ASSERT_TRUE(QFile::link(dir.file("anime"), dir.file("link")));

    // In its folder, reached through a link: tagged, but not moved onto itself.
    ended(dir.file("link/Show Name/"), kName);
    // Reached through the link, the file already sits in its anime folder, so only the tagging
    // rename happens and no move onto itself is tried.
    EXPECT_EQ(outcomes(), QList<int>{EvFileRenamed});
    EXPECT_TRUE(QFile::exists(animeFolder + tagged));
    ended(animeFolder, tagged);
    // Run again on the tagged file in place, nothing is left to do and no event is sent.
    EXPECT_TRUE(outcomes().isEmpty()) << "already tagged and in place";

    // With recognition from the web, or a record that is no list entry: nothing at all.
    PlgOpt_Recognition_UseWeb = true;
    dir.write("elsewhere/" + kName, "v");
    // With PlgOpt_Recognition_UseWeb on, even a file outside the anime folder is left alone.
    ended(dir.file("elsewhere/"), kName);
    EXPECT_TRUE(outcomes().isEmpty());
    PlgOpt_Recognition_UseWeb = false;
    nowPlaying->LastPlaySet.FullData = false;
    // The record still names the file elsewhere, but with FullData false EvMediaClosed changes
    // nothing either.
    processing->PluginEvent(EvMediaClosed, 0, 0, 0, {}, {}, {});
    EXPECT_TRUE(outcomes().isEmpty());
    EXPECT_TRUE(QFile::exists(dir.file("elsewhere/" + kName)));
    // Other events are not the end of an episode.
    processing->PluginEvent(EvMatchFound, 5, 101, 0, {}, {}, {});
    EXPECT_TRUE(outcomes().isEmpty());
    Q_UNUSED(path);
}

TEST_F(FileProcessing, AMissingFileIsLookedForUnderTheRootFolders) {
    PlgOpt_FileProcessing_MoveFileAfterWatch = true;
    // The search for a file missing from its recorded folder goes under these roots and into
    // nested folders, as "deep/er" shows.
    PlgPlayNextRootFolders = {dir.file("roots")};
    const QString real = dir.write("roots/deep/er/" + kName, "v");
    TPlgPlayNext playNext; // the search needs play-next loaded

    // "was-here/" does not exist; the file found under the roots is moved, so the move reports the
    // found path in st1.
    ended(dir.file("was-here/"), kName);
    EXPECT_EQ(outcomes(), QList<int>{EvFileMoved});
    EXPECT_EQ(seen(EvFileMoved)[0].st1, real);
    EXPECT_EQ(last().PlayingFolder, animeFolder);

    // Not looked for when that option is off, nor for a name that is no video.
    PlgOpt_FileProcessing_LookForTheFile = false;
    dir.write("roots/x/[Grp] Show Name - 06.mkv", "v");
    // With LookForTheFile off, episode 6 under the roots is never found and nothing happens.
    ended(dir.file("was-here/"), "[Grp] Show Name - 06.mkv", 6);
    EXPECT_TRUE(outcomes().isEmpty());
    PlgOpt_FileProcessing_LookForTheFile = true;
    dir.write("roots/x/notes.txt", "v");
    QString name = "notes.txt";
    // A name that is no video gives false even though a file of that name exists under the roots,
    // and the name passed by reference is left unchanged.
    EXPECT_FALSE(LocateFile(name));
    EXPECT_EQ(name, "notes.txt");
}

// A process that calls itself "mpv" (a watched player) and keeps `path` open, until killed.
// The shell opens the file before it runs the player under that name: both are waited for.
class FakePlayer {
public:
    explicit FakePlayer(const QString& path) {
        // The path comes in as $0 of the script, so its text is never parsed as shell code. exec
        // -a then replaces the shell with sleep under the player's name, keeping the redirected
        // standard input open.
        process_.start("bash", {"-c", "exec -a mpv sleep 60 < \"$0\"", path});
        const bool started = process_.waitForStarted(10000);
        // The process id stays the same across exec, so this /proc entry shows the renamed
        // process.
        const QString proc = QString("/proc/%1/").arg(process_.processId());
        // True only once the command line starts with the player's name and its NUL separator and
        // fd 0 links to path, waited for up to ten seconds because the exec happens after start
        // returns.
        holding_ = started && TestUtil::waitUntil(
                                  [&] {
                                      return TestUtil::readAll(proc + "cmdline").startsWith(QByteArray("mpv\0", 4)) &&
                                             QFileInfo(proc + "fd/0").symLinkTarget() == path;
                                  },
                                  10000);
    }
    ~FakePlayer() {
        // Killed and reaped at the end of the test body, so the file is released before the
        // fixture removes the folder.
        process_.kill();
        process_.waitForFinished(10000);
    }
    bool holding() const { return holding_; }

private:
    QProcess process_;
    bool holding_ = false;
};

TEST_F(FileProcessing, AFileAPlayerHoldsOpenStaysWhereItIs) {
    PlgOpt_FileProcessing_RenameFileAfterWatch = true;
    PlgOpt_FileProcessing_MoveFileAfterWatch = true;
    const QString path = dir.write("downloads/" + kName, "video");
    FakePlayer player(path);
    ASSERT_TRUE(player.holding()) << "the stand-in player never opened the file";

    ended(dir.file("downloads/"), kName);
    // With the file held open both steps fail. The move's target is the unrenamed name in the
    // anime folder, and that folder stays empty.
    ASSERT_EQ(outcomes(), QList<int>({EvFileRenameFailed, EvFileMoveFailed}));
    EXPECT_EQ(seen(EvFileRenameFailed)[0].st1, path);
    EXPECT_EQ(seen(EvFileMoveFailed)[0].st1, path);
    EXPECT_EQ(seen(EvFileMoveFailed)[0].st2, animeFolder + kName);
    EXPECT_EQ(TestUtil::readAll(path), "video");
    EXPECT_TRUE(QDir(animeFolder).isEmpty());
}

} // namespace
