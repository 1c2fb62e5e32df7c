// The file and folder tools: folder-name matching, the rows and proposals, and the batch file
// operations with their undo on real files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTreeWidget>

#include "core/Settings.h"
#include "core/libunit.h"
#include "listservice/TAnimeObject.h"
#include "playback/AnimeFixture.h"
#include "playback/PluginFileFolderTools.h"
#include "playback/PluginRecognition.h"
#include "support/TestUtil.h"

namespace {

using AnimeFixture::fixtureList;
using TestUtil::TempDir;

// Turns each log line of a batch result into its text with LogLineText, keeping the log's order,
// so a whole batch log can be checked with one QStringList comparison.
QStringList logTexts(const BatchResult& r) {
    QStringList out;
    for (const LogLine& l : r.log) out << LogLineText(l);
    return out;
}

// Each case passes a whole path and the result is lower-cased before the check, so only the
// normalisation is tested: the group tag and resolution go, underscores and brackets around the
// year become spaces, a trailing slash and padding spaces are dropped, and "!!" stays.
TEST(FolderMatchNameTest, NormalisesFolderNames) {
    const struct {
        const char* folder;
        const char* expected;
    } cases[] = {
        {"/media/anime/[Group] Show_Name (2009) [1080p]", "show name 2009"}, // the year stays in the title
        {"/media/anime/Show Name/", "show name"},
        {"/media/anime/Kanon_(2006)", "kanon 2006"},
        {"/media/anime/  Working!!  ", "working!!"},
    };
    // The folder path is streamed into the failure message so a broken case names itself.
    for (const auto& c : cases)
        EXPECT_EQ(FolderMatchName(QString::fromUtf8(c.folder)).toLower(), QString::fromUtf8(c.expected)) << c.folder;
}

// Each folder name is matched twice with no view: strict (false), where only an exact display
// title or synonym gives an id, and full (true), where key words and the start of a title also
// count. "Abc" gives -1 in both, so a short name gets no second round.
TEST(FolderMatchTest, StrictScanUsesOnlyExactMatchers) {
    const auto list = fixtureList();
    // Default MatchStatusFilters, so no entry of the fixture is left out by its status.
    const TitleMatcher m(&list, MatchStatusFilters{});
    const struct {
        const char* folder;
        int strict;
        int full;
    } cases[] = {
        {"[Group] Show_Name (2009) [1080p]", 101, 101}, // the display title
        {"Wagnaria!!", 103, 103},                       // a synonym
        {"Show Name Extended Edition", -1, 105},        // key words only
        {"Kanon Kyoto Animation Remake", -1, 102},      // synonym key words only
        {"Xyz Season", -1, 104},                        // the start of a title only
        {"Abc", -1, -1},                                // too short for a second round
        {"Nothing Like It", -1, -1},
    };
    for (const auto& c : cases) {
        // The dummy "/a/" parent makes each case a path, the form FolderMatchName takes in the
        // other tests.
        const QString n = FolderMatchName(QStringLiteral("/a/") + QString::fromUtf8(c.folder));
        EXPECT_EQ(MatchFolderName(m, n, false, nullptr), c.strict) << c.folder;
        EXPECT_EQ(MatchFolderName(m, n, true, nullptr), c.full) << c.folder;
    }
}

// With a view passed, a full-mode key-word match may only return an id listed in column 0 of a
// row: with 101 and 105 listed the longer title wins (105), with only 101 listed the shorter one
// is taken, and with only 102 nothing matches.
TEST(FolderMatchTest, KeyWordMatchesOnlyListedRows) {
    const auto list = fixtureList();
    const TitleMatcher m(&list, MatchStatusFilters{});
    const QString n = FolderMatchName(QStringLiteral("/a/Show Name Extended Edition"));
    const struct {
        std::vector<int> rows;
        int expected;
    } cases[] = {{{101, 105}, 105}, {{101}, 101}, {{102}, -1}};
    for (const auto& c : cases) {
        // A fresh view per case; items built with the view as parent belong to it and go with it
        // at the end of the iteration.
        QTreeWidget view;
        for (int id : c.rows) new QTreeWidgetItem(&view, {QString::number(id)});
        // The row count labels the failing case.
        EXPECT_EQ(MatchFolderName(m, n, true, &view), c.expected) << c.rows.size();
    }
}

// Rows are built unfiltered, each given an old folder, and only 101 and 103 are checked, so
// KeepCheckedRows leaves those two in list order.
TEST(FolderMatchTest, LaterFolderWinsAndUncheckedRowsGo) {
    const auto list = fixtureList();
    const TitleMatcher m(&list, MatchStatusFilters{});
    auto rows = BuildFolderToolRows(list, FolderToolFilters{});
    for (auto& r : rows) {
        r.folder = "/old/" + QString::number(r.id);
        r.checked = r.id == 101 || r.id == 103;
    }
    KeepCheckedRows(rows, true);
    ASSERT_EQ(rows.size(), 2u);
    int steps = 0;
    // Strict matching, no view, a progress callback counted once per folder, and a keep-going
    // callback that always answers true. "/x/Show Name" and "/y/[G] Show_Name" both match 101; the
    // later one is what the row keeps.
    ProposeFoundFolders(rows, {"/x/Show Name", "/y/[G] Show_Name", "/z/Other"}, m, false, nullptr,
                        [&](qsizetype) { ++steps; }, [] { return true; });
    // Three folders were given, so three progress steps.
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(rows[0].folder, "/y/[G] Show_Name");
    EXPECT_EQ(rows[1].folder, ""); // no folder found: its assignment would be removed

    // Stopping (the window closed) leaves the rest untouched.
    KeepCheckedRows(rows, true);
    // The second run is asked to stop at once: rows[0] does not keep the folder found by the first
    // run, and nothing new is proposed.
    ProposeFoundFolders(rows, {"/x/Show Name"}, m, false, nullptr, [](qsizetype) {}, [] { return false; });
    EXPECT_EQ(rows[0].folder, "");
}

// Fixture changes: 101 gets an existing folder, 103 a folder that does not exist, and 104 status
// 4. The default filters leave out 104 only; onlyFolderErrors keeps just 103; "SHOW" matches
// titles with any case but all of them are watching, so hiding watching leaves none; onlyAiring
// keeps the entries with airing 2 and, with completed off, 102 goes too.
TEST(FolderToolRowsTest, FiltersAndAcceptSendsOnlyChangedCheckedRows) {
    TempDir tmp;
    auto list = fixtureList();
    list[0]->pd_AnimeFolder = tmp.path();             // 101: existing folder
    list[2]->pd_AnimeFolder = tmp.file("missing");    // 103: set but missing
    list[3]->my_status = 4;                            // 104: dropped
    auto ids = [](const std::vector<FolderToolRow>& rows) {
        std::vector<int> out;
        for (const auto& r : rows) out.push_back(r.id);
        return out;
    };
    EXPECT_EQ(ids(BuildFolderToolRows(list, {})), (std::vector<int>{101, 102, 103, 105, 106}));
    FolderToolFilters f;
    f.onlyFolderErrors = true;
    EXPECT_EQ(ids(BuildFolderToolRows(list, f)), (std::vector<int>{103}));
    f = {};
    f.text = "SHOW";
    f.watching = false;
    EXPECT_EQ(ids(BuildFolderToolRows(list, f)), (std::vector<int>{}));
    f = {};
    f.onlyAiring = true;
    f.completed = false;
    EXPECT_EQ(ids(BuildFolderToolRows(list, f)), (std::vector<int>{101, 103}));

    // All rows but 106 are checked; in row order 101, 102, 103, 105, 106, index 1 is 102 and index
    // 2 is 103.
    auto rows = BuildFolderToolRows(list, {});
    for (auto& r : rows) r.checked = r.id != 106;
    rows[1].folder = "/new/kanon"; // 102 changed
    rows[2].folder.clear();        // 103 cleared
    // The folder the list holds now for an id, empty when the id is not in the list;
    // ChangedFolderRows compares each row against it.
    const auto current = [&](int id) {
        for (const auto& e : list)
            if (e->series_animedb_id == id) return e->pd_AnimeFolder;
        return QString();
    };
    // Without the flag the cleared 103 is sent as an empty folder; with it, only the non-empty
    // change for 102 is sent. Each request carries id, folder and title.
    EXPECT_EQ(ChangedFolderRows(rows, current, false),
              (std::vector<FolderRequest>{{102, "/new/kanon", "Kanon"}, {103, "", "Working!!"}}));
    EXPECT_EQ(ChangedFolderRows(rows, current, true), (std::vector<FolderRequest>{{102, "/new/kanon", "Kanon"}}));

    // The unchecked 106 is dropped, leaving four rows, and 103 (now index 2) gets a folder named
    // by its title under the base.
    ProposeNewFolders(rows, "/base");
    EXPECT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2].folder, "/base/Working!!");
}

TEST(FolderToolRowsTest, NewFolderNamesAreNeverHiddenEmptyOrTheBaseFolder) {
    // 300 one-byte letters are cut to 255, the byte limit checked below.
    const QString longTitle = QString(300, QLatin1Char('a'));
    const QString wide = QString(200, QChar(0x4E16)); // 3 bytes each in UTF-8
    // With a 4-byte pair: "x" plus 63 pairs is 1 + 252 = 253 bytes, and a 64th pair would reach
    // 257, so the cut falls between pairs.
    const QString clapper = QString::fromUtf8("\xF0\x9F\x8E\xAC"); // two UTF-16 units, 4 bytes
    const struct {
        QString title;
        QString folder;
    } cases[] = {
        {"Kanon", "Kanon"},
        {".hack//Sign", "hack Sign"},
        {"...Nanda", "Nanda"},
        {" . .hack", "hack"},
        {"???", "42"},
        {"", "42"},
        {".", "42"},
        {"..", "42"},
        {"/..", "42"},
        {"a/b\\c:d", "a b c d"},
        {QString("Line\nBreak") + QChar(0) + "End", "Line Break End"},
        {"Working!!", "Working!!"},
        {"Re:Zero .", "Re Zero ."},
        {longTitle, QString(255, QLatin1Char('a'))},
        {wide, QString(85, QChar(0x4E16))},
        {"x" + clapper.repeated(100), "x" + clapper.repeated(63)}, // a pair is never split
    };
    for (const auto& c : cases) {
        // The 255-byte bound is also checked on its own, apart from each expected name; 200
        // three-byte characters give 85, that is 255 / 3.
        const QString name = NewFolderName(c.title, 42);
        EXPECT_EQ(name, c.folder) << c.title.toStdString();
        EXPECT_LE(name.toUtf8().size(), 255);
    }

    // The proposal puts the name under the base folder, never the base folder itself.
    std::vector<FolderToolRow> rows(3);
    const char* titles[] = {".hack//Sign", "???", "Kanon"};
    for (int i = 0; i < 3; ++i) {
        rows[size_t(i)].id = 100 + i;
        rows[size_t(i)].name = titles[i];
        rows[size_t(i)].checked = true;
    }
    ProposeNewFolders(rows, "/base");
    EXPECT_EQ(rows[0].folder, "/base/hack Sign");
    EXPECT_EQ(rows[1].folder, "/base/101");
    EXPECT_EQ(rows[2].folder, "/base/Kanon");
}

// A folder gets a trailing slash; the root and an empty path both give "", no folder to drop on.
TEST(FolderToolRowsTest, TreeDropFolder) {
    EXPECT_EQ(TreeDropFolder("/media/Anime/Show"), "/media/Anime/Show/");
    EXPECT_EQ(TreeDropFolder("/"), "");
    EXPECT_EQ(TreeDropFolder(""), "");
}

// ---- batch operations on real files -----------------------------------------------------------

class FileBatchTest : public ::testing::Test {
protected:
    // Each test gets its own src and dst folders under a fresh temporary folder. The rename
    // pattern is a global that a test below changes, so it is set again before each test.
    void SetUp() override {
        src = tmp.path() + "/src";
        dst = tmp.path() + "/dst";
        QDir().mkpath(src);
        QDir().mkpath(dst);
        PlgOpt_FileProcessing_RenameFilePattern = "%NAME% - %EP%";
    }
    // An ASSERT in a void helper only returns from put; the failure is still recorded and the test
    // goes on.
    static void put(const QString& folder, const QString& name, const QByteArray& bytes) {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray bytesOf(const QString& path) { return TestUtil::readAll(path); }

    // Each test's own temporary folder; src and dst live under it.
    TempDir tmp;
    QString src, dst;
    // Shared by the operations of one test, so a later operation or undo sees the entries of an
    // earlier one.
    UndoList undo;
};

// The '|' in a name is carried through as it is. "gone.mkv" does not exist, so it is the one
// error; the log follows the order of the names given, and only the two moves that worked leave an
// undo entry.
TEST_F(FileBatchTest, MoveAndUndoRoundTrip) {
    put(src, "a|b 01.mkv", "A");
    put(src, "c 02.mkv", "C");
    const auto r = MoveFilesToFolder(src, {"a|b 01.mkv", "c 02.mkv", "gone.mkv"}, dst, undo);
    EXPECT_EQ(r.errors, 1);
    EXPECT_EQ(logTexts(r), (QStringList{"# Move successful: " + src + "/a|b 01.mkv -> " + dst + "/",
                                         "# Move successful: " + src + "/c 02.mkv -> " + dst + "/",
                                         "! MOVE FAILED (Source File Error): " + src + "/gone.mkv"}));
    ASSERT_EQ(undo.size(), 2u);
    EXPECT_EQ(bytesOf(dst + "/a|b 01.mkv"), "A");

    // The flag is true after moves and false after renames in these tests, and the log wording
    // ("Move" or "Rename") follows it. A finished undo empties the list.
    const auto u = UndoBatch(undo, true);
    EXPECT_EQ(u.errors, 0);
    EXPECT_EQ(logTexts(u)[0], "# Undo Move successful: " + dst + "/a|b 01.mkv -> " + src + "/");
    EXPECT_TRUE(undo.empty());
    EXPECT_EQ(bytesOf(src + "/a|b 01.mkv"), "A");
    EXPECT_EQ(bytesOf(src + "/c 02.mkv"), "C");
}

// Source src + "/" and target src are seen as the same folder despite the slash: one Failure line,
// no file moved, and the undo entry from before stays.
TEST_F(FileBatchTest, SameFolderKeepsUndo) {
    put(src, "a 01.mkv", "A");
    undo = {{"/x/old", "/y/new"}};
    const auto r = MoveFilesToFolder(src + "/", {"a 01.mkv"}, src, undo);
    EXPECT_EQ(logTexts(r), QStringList{"!!! Error: Same Folders"});
    // A log line is indexable by its parts; the first part carries the colour.
    EXPECT_EQ(r.log[0][0].color, FolderToolsLogColor::Failure);
    EXPECT_EQ(undo.size(), 1u);
    EXPECT_TRUE(QFile::exists(src + "/a 01.mkv"));
    // A missing target folder: nothing at all happens.
    EXPECT_TRUE(MoveFilesToFolder(src, {"a 01.mkv"}, tmp.file("nowhere"), undo).log.empty());
}

// No operation, and no undo, ever replaces a file already there: both files keep their bytes.
TEST_F(FileBatchTest, NeverReplacesAFile) {
    struct Case {
        const char* label;
        // Given the case's own src and dst folders and undo list, it lays out the files and runs
        // one operation.
        std::function<BatchResult(const QString& src, const QString& dst, UndoList& undo)> run;
        QString kept;      // the file already at the target
        QString keptBytes;
        QString source;    // the file that was to move
        QString expectedLine;
    };
    const Case cases[] = {
        {"move into a folder holding the name",
         [](const QString& src, const QString& dst, UndoList& undo) {
             put(src, "Show 01.mkv", "SOURCE");
             put(dst, "Show 01.mkv", "TARGET");
             // Both folders hold "Show 01.mkv", so the move's target name is taken.
             return MoveFilesToFolder(src, {"Show 01.mkv"}, dst, undo);
         },
         "dst/Show 01.mkv", "TARGET", "src/Show 01.mkv", "! MOVE FAILED: "},
        {"rename onto an existing name",
         [](const QString& src, const QString&, UndoList& undo) {
             put(src, "[G] Show Name - 03.mkv", "SOURCE");
             put(src, "Show Name - 03.mkv", "TARGET");
             // With the last field false the name comes from the pattern "%NAME% - %EP%": "Show
             // Name" with episode 3 is "Show Name - 03.mkv", a name that already exists.
             return RenameFilesFor(src, {"[G] Show Name - 03.mkv"}, {101, "Show Name", 12, false}, undo);
         },
         "src/Show Name - 03.mkv", "TARGET", "src/[G] Show Name - 03.mkv", "! Rename FAILED: "},
        {"tag removal onto an existing name",
         [](const QString& src, const QString&, UndoList& undo) {
             put(src, "Show 04[MID#101#4#].mkv", "SOURCE");
             put(src, "Show 04.mkv", "TARGET");
             // Removing the tag would leave "Show 04.mkv", which is already there.
             return RemoveTagsFrom(src, {"Show 04[MID#101#4#].mkv"}, undo);
         },
         "src/Show 04.mkv", "TARGET", "src/Show 04[MID#101#4#].mkv", "! Remove Tag FAILED: "},
        {"undo onto a path taken again",
         [](const QString& src, const QString& dst, UndoList& undo) {
             put(src, "Show 05.mkv", "SOURCE");
             // The move first succeeds, then a new file takes the old path, so the undo's target
             // is occupied.
             EXPECT_EQ(MoveFilesToFolder(src, {"Show 05.mkv"}, dst, undo).errors, 0);
             put(src, "Show 05.mkv", "TARGET");
             return UndoBatch(undo, true);
         },
         "src/Show 05.mkv", "TARGET", "dst/Show 05.mkv", "! Undo MOVE FAILED: "},
    };
    // Each case gets a fresh folder and its own undo list so no case sees another's files. Each
    // must log one error, end with its failure line, and leave both the existing file and the
    // source file (still at its source path) with their bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir fresh;
        QDir().mkpath(fresh.file("src"));
        QDir().mkpath(fresh.file("dst"));
        UndoList caseUndo;
        const BatchResult r = c.run(fresh.file("src"), fresh.file("dst"), caseUndo);
        EXPECT_EQ(r.errors, 1);
        ASSERT_FALSE(r.log.empty());
        EXPECT_TRUE(LogLineText(r.log.back()).startsWith(c.expectedLine)) << LogLineText(r.log.back()).toStdString();
        EXPECT_EQ(bytesOf(fresh.file(c.kept)), c.keptBytes.toUtf8());
        EXPECT_EQ(bytesOf(fresh.file(c.source)), "SOURCE");
    }
}

// With the last field true the file keeps its name and gains a tag built from the id 101 and the
// episode, 3. Episode 00 in "Show Name - 00.mkv" is not identified and counts as the one error.
TEST_F(FileBatchTest, RenameAndTagRemovalShareUndo) {
    put(src, "[G] Show Name - 03.mkv", "3");
    put(src, "[G] Show Name - 04.mkv", "4");
    put(src, "Show Name - 00.mkv", "n");
    auto r = RenameFilesFor(src, {"[G] Show Name - 03.mkv", "Show Name - 00.mkv"}, {101, "Show Name", 12, true}, undo);
    EXPECT_EQ(logTexts(r), (QStringList{"# Rename successful: [G] Show Name - 03.mkv -> [G] Show Name - 03[MID#101#3#].mkv",
                                         "!!! Unable to identify episode: Show Name - 00.mkv"}));
    EXPECT_EQ(r.errors, 1);
    // The tag is there already: skipped, counted as an error, nothing renamed.
    UndoList again;
    // A file that already has the tag is skipped with the Skipped colour; its own undo list stays
    // empty, so nothing was renamed.
    r = RenameFilesFor(src, {"[G] Show Name - 03[MID#101#3#].mkv"}, {101, "Show Name", 12, true}, again);
    EXPECT_EQ(logTexts(r),
              QStringList{"! Skipped: [G] Show Name - 03[MID#101#3#].mkv -> [G] Show Name - 03[MID#101#3#].mkv"});
    EXPECT_EQ(r.log[0][0].color, FolderToolsLogColor::Skipped);
    EXPECT_TRUE(again.empty());

    // Tag removal restores the tagged file's name; the untagged file has no tag to read and is
    // logged as such.
    r = RemoveTagsFrom(src, {"[G] Show Name - 03[MID#101#3#].mkv", "[G] Show Name - 04.mkv"}, undo);
    EXPECT_EQ(logTexts(r), (QStringList{"# Remove Tag successful: [G] Show Name - 03[MID#101#3#].mkv -> [G] Show Name - 03.mkv",
                                         "!!! Unable to identify Mal ID Tag: [G] Show Name - 04.mkv"}));
    ASSERT_EQ(undo.size(), 1u); // the rename's undo line was replaced
    // The rename and tag removal moved the same bytes.
    EXPECT_EQ(bytesOf(src + "/[G] Show Name - 03.mkv"), "3");

    // Undo of the tag removal puts the tag back, as the single entry is now that removal's.
    r = UndoBatch(undo, false);
    EXPECT_EQ(logTexts(r), QStringList{"# Undo Rename successful: [G] Show Name - 03.mkv -> [G] Show Name - 03[MID#101#3#].mkv"});
    EXPECT_EQ(bytesOf(src + "/[G] Show Name - 03[MID#101#3#].mkv"), "3");
}

// Removing the tag from a name that is only a tag would leave ".mkv", a hidden name: refused, one
// error, no undo entry, and the file keeps its name.
TEST_F(FileBatchTest, RefusesNamesThatWouldHideTheFile) {
    put(src, "[MID#101#1#].mkv", "T");
    auto r = RemoveTagsFrom(src, {"[MID#101#1#].mkv"}, undo);
    EXPECT_EQ(r.errors, 1);
    EXPECT_TRUE(undo.empty());
    EXPECT_EQ(bytesOf(src + "/[MID#101#1#].mkv"), "T");

    // With "%FANSUB%" the file named below yields no name before ".mkv", which is refused the same
    // way; SetUp sets the pattern again for the next test.
    PlgOpt_FileProcessing_RenameFilePattern = "%FANSUB%";
    put(src, "Show Name - 02.mkv", "2");
    r = RenameFilesFor(src, {"Show Name - 02.mkv"}, {101, "Show Name", 12, false}, undo);
    EXPECT_EQ(r.errors, 1);
    EXPECT_TRUE(undo.empty());
    EXPECT_EQ(bytesOf(src + "/Show Name - 02.mkv"), "2");
    EXPECT_FALSE(QFile::exists(src + "/.mkv"));
}

// An entry holds the path before and the path after; undo moves the second back to the first. Here
// the second path does not exist, so undo logs the source error and still empties the list.
TEST_F(FileBatchTest, UndoOfAVanishedFileLogsAndEmpties) {
    undo = {{src + "/a.mkv", dst + "/a.mkv"}};
    const auto r = UndoBatch(undo, false);
    EXPECT_EQ(logTexts(r), QStringList{"! Undo RENAME FAILED (Source File Error): " + dst + "/a.mkv"});
    EXPECT_TRUE(undo.empty());
}

} // namespace

// ---- the window ---------------------------------------------------------------------------------

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include "listservice/PluginAnimeList.h"
#include "playback/PluginPlayNext.h"
#include "support/CoreHarness.h"
#include "support/ScriptedDialogs.h"
#include "core/AppCore.h"
#include "ui/XFileFolderTools.h"
#include "ui/XSettingsWizard.h"
#include "ui/main.h"

namespace {

// Members are built in order and destroyed in reverse. LoadedList swaps UserDir to its own folder,
// SetUp swaps it again to profile, TearDown restores the list's folder, and the list's destructor,
// run after TearDown, restores the first one.
class FileFolderToolsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The window keeps its place in the profile's settings.
        savedUserDir = UserDir;
        UserDir = profile.path() + "/";
        QDir().mkpath(roots.file("[G] Show_Name (2009)"));
        QDir().mkpath(roots.file("Kanon"));
        QDir().mkpath(roots.file("Unrelated"));
        PlgPlayNextRootFolders = {roots.path()};
        // Clicking the main window's button loads the tools into the global FileFolderTools; the
        // first test checks that it disables the button.
        SorvMain->ButtonBatchId->click();
    }
    void TearDown() override {
        // A test may already have closed the window, which sets the global to null.
        if (FileFolderTools) FileFolderToolsUnload();
        TestUtil::pumpEvents(20);
        UserDir = savedUserDir;
    }
    // Checks column 0 of every top-level row, so every row takes part in the scan or accept that
    // follows.
    void checkAll() {
        for (int i = 0; i < FileFolderTools->ListView1->topLevelItemCount(); ++i)
            FileFolderTools->ListView1->topLevelItem(i)->setCheckState(0, Qt::Checked);
    }

    CoreHarness h;
    ScriptedDialogs dialogs;
    AnimeFixture::LoadedList list;
    TPlgPlayNext playNext;
    TestUtil::TempDir roots;
    TestUtil::TempDir profile;
    QString savedUserDir;
};

// 102 already holds roots/Kanon, so the scan's proposal for it equals its current folder and no
// request goes out. Only events after the count taken before accept are read: v1 is the id, st1
// the folder; column 3 is the folder column.
TEST_F(FileFolderToolsWindow, ScanThenAcceptAsksOnlyForChangedRows) {
    ASSERT_TRUE(FileFolderTools);
    EXPECT_EQ(FileFolderToolsLoaded, 1);
    EXPECT_FALSE(SorvMain->ButtonBatchId->isEnabled());
    list.entry(102).pd_AnimeFolder = roots.file("Kanon"); // already assigned: no request for it
    FileFolderTools->FillAnimeList();
    checkAll();
    FileFolderTools->FindFolders(false);
    EXPECT_EQ(FileFolderTools->ListView1->topLevelItem(0)->text(3), roots.file("[G] Show_Name (2009)"));
    const int before = h.events(EvSetAnimeFolderRequest).size();
    FileFolderTools->AcceptFolderUpdates();
    const auto sent = h.events(EvSetAnimeFolderRequest).mid(before);
    QStringList got;
    for (const auto& c : sent) got << QString::number(c.v1) + "=" + c.st1;
    // 101 gets its folder; the other checked rows without a folder found ask for none; 102 is unchanged.
    EXPECT_TRUE(got.contains("101=" + roots.file("[G] Show_Name (2009)"))) << got.join(",").toStdString();
    for (const QString& g : got) EXPECT_FALSE(g.startsWith("102=")) << g.toStdString();
}

// Each status filter is named as the list names its status, whole.
TEST_F(FileFolderToolsWindow, StatusFiltersAreNamedAsTheListNamesTheStatuses) {
    // Statuses 1, 3, 6 and 2 each checked against the list's own text for them.
    ASSERT_TRUE(FileFolderTools);
    const struct {
        QCheckBox* filter;
        int status;
    } filters[] = {{FileFolderTools->FilterWatching, 1},
                   {FileFolderTools->FilterOnHold, 3},
                   {FileFolderTools->FilterPtw, 6},
                   {FileFolderTools->FilterCompleted, 2}};
    for (const auto& f : filters)
        EXPECT_EQ(f.filter->text(), AnimeStatusToStr(f.status)) << "status " << f.status;
}

TEST_F(FileFolderToolsWindow, CreateFoldersMakesVisibleFoldersUnderTheBaseFolder) {
    ASSERT_TRUE(FileFolderTools);
    TestUtil::TempDir base;
    list.entry(101).pd_NameOverride = ".hack//Sign";
    list.entry(102).pd_NameOverride = "???";
    FileFolderTools->GoToFolder(base.path());
    FileFolderTools->FillAnimeList();
    checkAll();
    const int before = h.events(EvSetAnimeFolderRequest).size();
    FileFolderTools->BtCreateFolders->click();
    ASSERT_TRUE(FileFolderTools->BtAcceptFolders->isEnabled());
    FileFolderTools->BtAcceptFolders->click();
    QMap<int, QString> sent;
    for (const auto& c : h.events(EvSetAnimeFolderRequest).mid(before)) sent[c.v1] = c.st1;
    EXPECT_EQ(sent.value(101), base.file("hack Sign"));
    EXPECT_EQ(sent.value(102), base.file("102"));
    for (const QString& folder : sent) {
        EXPECT_NE(QDir::cleanPath(folder), QDir::cleanPath(base.path())) << "never the base folder";
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
        EXPECT_FALSE(QFileInfo(folder).fileName().startsWith('.')) << folder.toStdString();
    }
    const QStringList hidden = QDir(base.path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : hidden) EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
}

// Steps run in order and build on one another. The background of column 2 is read as a colour
// name, or "none" without a brush; 101 is airing, 105 is not.
TEST_F(FileFolderToolsWindow, RowColoursFollowChecksAndFolderChanges) {
    ASSERT_TRUE(FileFolderTools);
    QTreeWidget* view = FileFolderTools->ListView1;
    auto row = [view](int id) {
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            if (view->topLevelItem(i)->text(0) == QString::number(id)) return view->topLevelItem(i);
        // Cast so both returns have one type, as a lambda's deduced return type must be the same
        // on every path.
        return static_cast<QTreeWidgetItem*>(nullptr);
    };
    auto background = [&row](int id) {
        const QBrush b = row(id)->background(2);
        return b.style() == Qt::NoBrush ? QString("none") : b.color().name();
    };
    // Colours are compared by name, each built with fromColorRef.
    const QString airing = fromColorRef(5632715).name(), checked = fromColorRef(16115681).name(),
                  missing = fromColorRef(0xC080FF).name();
    ASSERT_TRUE(row(101) && row(105));
    EXPECT_EQ(row(101)->foreground(1).color(), fromColorRef(0xFF0000)) << "watching: blue text";
    const struct {
        const char* name;
        std::function<void()> act;
        QString show101, show105; // 101 is airing, 105 is not
    } steps[] = {
        {"as filled", [] {}, airing, "none"},
        {"a row checked", [&] { row(105)->setCheckState(0, Qt::Checked); }, airing, checked},
        {"checked again off", [&] { row(105)->setCheckState(0, Qt::Unchecked); }, airing, "none"},
        {"the ID column checks every row", [&] { emit view->header()->sectionClicked(0); },
         checked, checked},
        {"and unchecks them", [&] { emit view->header()->sectionClicked(0); }, airing, "none"},
        {"a folder that is missing comes back",
         [&] { SendEvent(EvAnimeFolderUpdated, 101, 0, 0, roots.file("gone"), {}, {}); }, missing, "none"},
        {"an existing folder", [&] { SendEvent(EvAnimeFolderUpdated, 101, 0, 0, roots.file("Kanon"), {}, {}); },
         airing, "none"},
    };
    // A checked row shows the checked colour over the airing one; a folder reported as not
    // existing shows its own colour until an existing folder is reported.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(background(101), s.show101);
        EXPECT_EQ(background(105), s.show105);
    }
}

// Names are overridden so that case decides the order: by code units "Cherry", "Kanon", "Show
// Name" and "Zebra" would come before "apple", but the sort puts them between the lower-case
// names. The clicked column is kept in FolderToolsSortColumn.
TEST_F(FileFolderToolsWindow, SortingIgnoresTheCaseOfLettersAndTheStatusBarFollowsTheFolder) {
    ASSERT_TRUE(FileFolderTools);
    list.entry(103).pd_NameOverride = "apple";
    list.entry(106).pd_NameOverride = "banana";
    list.entry(104).pd_NameOverride = "Cherry";
    list.entry(105).pd_NameOverride = "Zebra";
    FileFolderTools->FillAnimeList();
    QTreeWidget* view = FileFolderTools->ListView1;
    emit view->header()->sectionClicked(1);
    QStringList names;
    for (int i = 0; i < view->topLevelItemCount(); ++i) names << view->topLevelItem(i)->text(1);
    EXPECT_EQ(names, (QStringList{"apple", "banana", "Cherry", "Kanon", "Show Name", "Zebra"}));
    EXPECT_EQ(FolderToolsSortColumn, 1);

    for (const QString& folder : {roots.file("Kanon"), roots.file("Unrelated")}) {
        FileFolderTools->GoToFolder(folder);
        // cleanPath drops any trailing slash before comparing the status bar with the folder.
        EXPECT_EQ(QDir::cleanPath(FileFolderTools->JvStatusBar1->text()), QDir::cleanPath(folder));
    }
}

// "Use Selected Path in tool" scans the folder chosen in the tree and nothing else: without one
// the scan is refused (it never falls back to the program's working folder), and only absolute
// folders are ever assigned.
TEST_F(FileFolderToolsWindow, TheSelectedPathScanNeedsAChosenFolder) {
    // The working folder holds a matching "Kanon", so a scan that fell back to it would fill rows.
    // With the selected-path option on and no tree selection, CurrentFolder is empty and the scan
    // only shows its dialog.
    ASSERT_TRUE(FileFolderTools);
    TestUtil::TempDir work; // the working folder holds a folder that would match
    QDir().mkpath(work.file("Kanon"));
    const QString savedCwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    FileFolderTools->UseSelectedPathintool1->trigger();
    ASSERT_TRUE(FileFolderTools->UseSelectedPathintool1->isChecked());
    FileFolderTools->FoldersTree->setCurrentIndex({});
    ASSERT_TRUE(FileFolderTools->CurrentFolder().isEmpty());
    checkAll();
    FileFolderTools->FindFolders(false);
    EXPECT_EQ(dialogs.texts(), "You must select a folder on the left to search in.");
    for (int i = 0; i < FileFolderTools->ListView1->topLevelItemCount(); ++i)
        EXPECT_EQ(FileFolderTools->ListView1->topLevelItem(i)->text(3), "") << i;

    // A relative folder is never assigned, though it exists from the working folder.
    const int before = h.events(EvSetAnimeFolderRequest).size();
    // A relative folder is not sent; an absolute one and an empty one (clearing) are, in that
    // order.
    FileFolderTools->RequestSetFolder(102, "Kanon");
    FileFolderTools->RequestSetFolder(102, work.file("Kanon"));
    FileFolderTools->RequestSetFolder(102, QString());
    QStringList sent;
    for (const auto& c : h.events(EvSetAnimeFolderRequest).mid(before)) sent << c.st1;
    EXPECT_EQ(sent, (QStringList{work.file("Kanon"), QString()}));
    // The working folder is put back before the tree is used again.
    QDir::setCurrent(savedCwd);

    // With a folder chosen the scan proposes its sub-folders, by their whole path.
    FileFolderTools->GoToFolder(roots.path());
    FileFolderTools->FillAnimeList();
    checkAll();
    FileFolderTools->FindFolders(false);
    EXPECT_EQ(FileFolderTools->ListView1->topLevelItem(0)->text(3), roots.file("[G] Show_Name (2009)"));
}

// Every change of the folder list the window asks for reaches the disk at once: a kill right after
// "Clear All", the Delete key or a drop on the tree never brings the old folders back.
TEST_F(FileFolderToolsWindow, EveryFolderChangeIsOnDiskAtOnce) {
    // A local profile and saved folder hide the fixture's members of the same names, so the file
    // read is under this test's own profile.
    ASSERT_TRUE(FileFolderTools);
    TestUtil::TempDir profile;
    const QString savedUserDir = UserDir;
    UserDir = profile.path() + "/";
    // "(no file)" makes an unreadable file fail the comparison instead of matching an empty list.
    const auto onDisk = [] {
        QFile f(SettingsFolder() + "PlgPlayNextFolders");
        if (!f.open(QIODevice::ReadOnly)) return QStringList{"(no file)"};
        return QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    };
    QTreeWidget* view = FileFolderTools->ListView1;
    const auto select = [view](int id) {
        view->clearSelection();
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            if (view->topLevelItem(i)->text(0) == QString::number(id)) {
                view->setCurrentItem(view->topLevelItem(i));
                view->topLevelItem(i)->setSelected(true);
            }
    };
    const struct {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"Clear All",
         [&] {
             // Clear All asks first; the scripted answer is OK so the clear goes ahead.
             dialogs.answer(Dialogs::IdOk);
             FileFolderTools->ClearAllFoldersButton->click();
         }},
        {"the Delete key",
         [&] {
             select(101);
             QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
             QCoreApplication::sendEvent(view, &del);
         }},
        {"a drop on the tree",
         [&] {
             FileFolderTools->GoToFolder(roots.file("Unrelated"));
             select(101);
             QTreeView* tree = FileFolderTools->FoldersTree;
             const QModelIndex node = tree->currentIndex();
             // Waits until the node has a laid-out rectangle whose centre maps back to it, so the
             // drop lands on that node.
             ASSERT_TRUE(TestUtil::waitUntil([&] {
                 const QRect r = tree->visualRect(node);
                 return r.isValid() && tree->indexAt(r.center()) == node;
             }));
             // Handed to the window's filter of the tree as a real drop reaches it: the application
             // passes a drop only to the widget that took the drag (a drag needs a mouse held).
             QMimeData data;
             QDropEvent drop(QPointF(tree->visualRect(node).center()), Qt::CopyAction, &data, Qt::LeftButton,
                             Qt::NoModifier);
             // Called through QObject* so the window's own eventFilter runs by virtual dispatch,
             // with the tree's viewport as the watched object.
             static_cast<QObject*>(FileFolderTools)->eventFilter(tree->viewport(), &drop);
         }},
    };
    // Each case starts from two assignments saved to disk and a refilled list, checks the disk
    // matches, then acts: the in-memory folder list must change and the file must already equal
    // it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SendEvent(EvSetAnimeFolderRequest, 101, 0, 0, roots.file("Kanon"), {}, {});
        SendEvent(EvSetAnimeFolderRequest, 102, 0, 0, roots.file("[G] Show_Name (2009)"), {}, {});
        ASSERT_TRUE(SaveSettings(true, ListPlayNextFolders, true));
        FileFolderTools->FillAnimeList();
        const QStringList before = PlgPlayNextFolders;
        ASSERT_EQ(onDisk(), before);
        c.act();
        EXPECT_NE(PlgPlayNextFolders, before);
        EXPECT_EQ(onDisk(), PlgPlayNextFolders);
    }
    UserDir = savedUserDir;
}

// The taskbar option makes the scan report to the harness. The close is queued with w as context,
// so it runs only while the scan processes events and is dropped if the window is already gone.
TEST_F(FileFolderToolsWindow, ClosingDuringAScanFreesTheWindowWhenTheScanEnds) {
    ASSERT_TRUE(FileFolderTools);
    checkAll();
    Opt_System_UseW7Taskbar = true;
    QPointer<TFileFolderTools> w = FileFolderTools;
    QTimer::singleShot(0, w, [w] { w->close(); });
    w->FindFolders(true);
    // The scan showed on the taskbar and its end took it off.
    EXPECT_TRUE(h.taskbar.calls.contains("state 1"));
    EXPECT_EQ(h.taskbar.calls.value(h.taskbar.calls.size() - 1), "state 0") << h.taskbar.calls.join(", ").toStdString();
    // Ending the scan after the close unloads the tools: the global is null, the loaded flag 0 and
    // the button enabled again; the window object itself goes later, hence the wait on w.
    EXPECT_EQ(FileFolderTools, nullptr);
    EXPECT_EQ(FileFolderToolsLoaded, 0);
    EXPECT_TRUE(SorvMain->ButtonBatchId->isEnabled());
    EXPECT_TRUE(TestUtil::waitUntil([&] { return w.isNull(); }));
}

// Closing stores the geometry under the fixed placement key; restoring into a probe widget proves
// it was written, and reopening from the main window gives back the same size and top-left corner.
TEST_F(FileFolderToolsWindow, KeepsItsPlaceBetweenOpenings) {
    ASSERT_TRUE(FileFolderTools);
    FileFolderTools->setGeometry(QRect(40, 60, 1000, 650));
    const QRect placed = FileFolderTools->geometry();
    FileFolderTools->close();
    QWidget probe;
    EXPECT_TRUE(WindowPlacements::restore(FileFolderToolsPlacement, &probe));
    EXPECT_EQ(FileFolderToolsPlacement, "Software/Sorvane2/BatchTags2/");
    SorvMain->ButtonBatchId->click();
    ASSERT_TRUE(FileFolderTools);
    EXPECT_EQ(FileFolderTools->geometry().size(), placed.size());
    EXPECT_EQ(FileFolderTools->geometry().topLeft(), placed.topLeft());
}

// The filter's Base colour changes on enter and returns on leave. The clear action shows only
// while there is text; typing hides rows, and triggering it empties the text, hides itself and
// brings back every row.
TEST_F(FileFolderToolsWindow, FilterEditLightsUpAndClearsWithItsButton) {
    ASSERT_TRUE(FileFolderTools);
    QLineEdit* edit = FileFolderTools->Anime1Filter;
    QAction* clear = FileFolderTools->Anime1FilterClear;
    auto base = [edit] { return edit->palette().color(QPalette::Base); };
    EXPECT_EQ(base(), fromColorRef(15724510));
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(edit, &enter);
    EXPECT_EQ(base(), fromColorRef(13882275));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(edit, &leave);
    EXPECT_EQ(base(), fromColorRef(15724510));

    const int all = FileFolderTools->ListView1->topLevelItemCount();
    EXPECT_FALSE(clear->isVisible()) << "no button while the filter is empty";
    edit->setText("kanon");
    EXPECT_TRUE(clear->isVisible());
    EXPECT_LT(FileFolderTools->ListView1->topLevelItemCount(), all);
    clear->trigger();
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_FALSE(clear->isVisible());
    EXPECT_EQ(FileFolderTools->ListView1->topLevelItemCount(), all);
}

// The older-settings source is scripted: only one key exists, every list read is recorded and
// returns one line, and deletes do nothing. SetOlderSettingsSource hands back the previous source,
// put back at the end.
TEST_F(FileFolderToolsWindow, SetupWizardRefusesToImportWhileTheToolsAreOpen) {
    ASSERT_TRUE(FileFolderTools);
    LoginState = 7; // signed off: only the open tools stand in the way
    QStringList read;
    OlderSettingsSource src;
    src.keyExists = [](const QString& key) { return key == "Sorvane1"; };
    src.readList = [&read](const QString& key) {
        read << key;
        return QStringList{"|5|/anime/Show|"};
    };
    src.deleteKey = [](const QString&) {};
    const OlderSettingsSource old = SetOlderSettingsSource(src);
    auto* wizard = new TSettingsWizard();
    wizard->RadioButton1->setChecked(true);
    // While the tools are open the import is refused with a dialog before any list is read, and
    // the button stays enabled for another try.
    wizard->Button1->click();
    EXPECT_TRUE(dialogs.texts().contains("File/Folder tools must be closed before proceeding."))
        << dialogs.texts().toStdString();
    EXPECT_TRUE(read.isEmpty());
    EXPECT_TRUE(wizard->Button1->isEnabled());

    // Once the tools are closed the same click imports.
    FileFolderTools->close();
    // The same click after closing the tools reads the older settings.
    wizard->Button1->click();
    EXPECT_FALSE(read.isEmpty());
    wizard->close();
    SetOlderSettingsSource(old);
}

} // namespace
