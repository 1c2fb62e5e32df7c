// File and folder helpers on real temporary trees.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "core/libunit.h"
#include "support/TestUtil.h"

using TestUtil::readAll;

namespace {

// root/
//   a.mkv  b.txt  .hidden/x.mkv
//   Show.S01/e01.mkv  Show.S01/deeper/e02.avi
//   z/e03.MKV  z/loop -> root  z/[G] S - 04.mkv  z/G S - 04.mkv
class SearchTree : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("a.mkv", "0123456789");
        dir.write("b.txt", "abc");
        dir.write(".hidden/x.mkv", "h");
        dir.write("Show.S01/e01.mkv", "1");
        dir.write("Show.S01/deeper/e02.avi", "2");
        dir.write("z/e03.MKV", "3");
        dir.write("z/[G] S - 04.mkv", "4");
        dir.write("z/G S - 04.mkv", "4");
        // The link makes z/loop point back at the root, so a search that followed links would list
        // every file again. ASSERT stops SetUp here, because without the link the rows that claim
        // links are not followed would check nothing.
        ASSERT_TRUE(QFile::link(dir.path(), dir.file("z/loop")));
        // The two done flags are globals shared by every test and the search functions, so each
        // fixture starts them false.
        root = dir.path();
        FileSearchDone = false;
        FolderSearchDone = false;
    }
    // Drops the root and the one slash after it, so root + "/z/e03.MKV" becomes "z/e03.MKV". It
    // only works if every result begins with root exactly as stored here.
    QStringList relative(const QStringList& list) const {
        QStringList out;
        for (const QString& p : list) out << p.mid(root.size() + 1);
        return out;
    }
    TestUtil::TempDir dir;
    QString root;
};

} // namespace

// Several things follow from the expected lists. A folder's files come before its subfolders are
// entered, and names are ordered in lower case ('[' < 'e' < 'g' in z). Nothing under .hidden or
// z/loop ever appears. "*.*" also matches a name without a dot, such as "z". FileSearchDone ends
// true only after a one-level search or a stop at the first hit.
TEST_F(SearchTree, SearchFilesFlags) {
    const struct {
        const char* name;
        const char* mask;
        qint64 size;
        bool sizeMatch, videoOnly, noRecursion, stopAtFirst;
        QStringList expected;
        bool doneAfter;
    } cases[] = {
        {"videos, whole tree, links not followed twice", "*.*", 0, false, true, false, false,
         {"a.mkv", "Show.S01/e01.mkv", "Show.S01/deeper/e02.avi", "z/[G] S - 04.mkv", "z/e03.MKV", "z/G S - 04.mkv"}, false},
        {"one level lists matching folders too, never . or ..", "*.*", 0, false, false, true, false,
         {"a.mkv", "b.txt", "Show.S01", "z"}, true},
        {"size match", "*.*", 3, true, false, false, false, {"b.txt"}, false},
        {"mask ignores case", "*.mkv", 0, false, false, false, false,
         {"a.mkv", "Show.S01/e01.mkv", "z/[G] S - 04.mkv", "z/e03.MKV", "z/G S - 04.mkv"}, false},
        {"brackets in a mask are the characters themselves", "[g] s - 04.MKV", 0, false, true, false, true,
         {"z/[G] S - 04.mkv"}, true},
        {"? stands for one character", "e0?.*", 0, false, false, false, false,
         {"Show.S01/e01.mkv", "Show.S01/deeper/e02.avi", "z/e03.MKV"}, false},
        {"first hit whatever its extension", "*.txt", 0, false, true, false, true, {"b.txt"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This is reset for every row, because a flag left true by a previous row would cut this
        // row's descent short, as the next test shows.
        FileSearchDone = false;
        QStringList list{"kept"};
        SearchFiles(list, root, c.mask, c.size, c.sizeMatch, c.videoOnly, c.noRecursion, c.stopAtFirst);
        EXPECT_EQ(list.takeFirst(), "kept"); // the list is never cleared
        EXPECT_EQ(relative(list), c.expected);
        EXPECT_EQ(FileSearchDone, c.doneAfter);
    }
}

TEST_F(SearchTree, ASetDoneFlagStopsTheDescent) {
    FileSearchDone = true;
    QStringList list;
    // With the flag already set, only the root's own matching file is listed and no subfolder is
    // entered. The trailing slash on the root must not be doubled in the results, or relative()
    // would leave a leading slash.
    SearchFiles(list, root + "/", "*.mkv", 0, false, false, false, false);
    EXPECT_EQ(relative(list), QStringList{"a.mkv"});
}

TEST_F(SearchTree, SearchFoldersLevelOrder) {
    QStringList all;
    SearchFolders(all, root, false, false);
    EXPECT_EQ(relative(all), (QStringList{"Show.S01", "z", "Show.S01/deeper"}));
    EXPECT_FALSE(FolderSearchDone);

    QStringList direct;
    // A one-level folder search sets FolderSearchDone but leaves FileSearchDone alone, so the two
    // flags are independent.
    SearchFolders(direct, root, false, true);
    EXPECT_EQ(relative(direct), (QStringList{"Show.S01", "z"}));
    EXPECT_TRUE(FolderSearchDone);
    EXPECT_FALSE(FileSearchDone);

    // This is cleared so the stop-at-first call starts from the same flag state as the first call.
    FolderSearchDone = false;
    QStringList first;
    // With stop-at-first only the first folder in order is kept, and the flag is set.
    SearchFolders(first, root, true, false);
    EXPECT_EQ(relative(first), QStringList{"Show.S01"});
    EXPECT_TRUE(FolderSearchDone);
}

// DeleteFolder must refuse an empty path, relative paths and the filesystem root. A link, whether
// at the top or inside the tree, is removed as a link and its target is left alone. A plain file
// path is deleted like a folder.
TEST(FolderOperations, DeleteFolderRefusesBadPathsAndNeverFollowsLinks) {
    TestUtil::TempDir dir;
    dir.write("keep/precious.txt", "p");
    dir.write("victim/sub/f.txt", "f");
    ASSERT_TRUE(QFile::link(dir.file("keep"), dir.file("victim/link-to-keep")));
    ASSERT_TRUE(QFile::link(dir.file("keep"), dir.file("top-link")));
    // The working directory is the temp dir, so "victim" and "./victim" would resolve to the real
    // folder. Its survival therefore proves that these paths were refused rather than missed.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));

    for (const QString& bad : {QString(), QStringLiteral("victim"), QStringLiteral("./victim"), QStringLiteral("/"), QStringLiteral("//")})
        DeleteFolder(bad);
    EXPECT_TRUE(QFileInfo::exists(dir.file("victim/sub/f.txt")));

    // Only the link itself may go. keep's contents are checked after victim, with its inner link,
    // has been removed too.
    DeleteFolder(dir.file("top-link"));
    EXPECT_FALSE(QFileInfo(dir.file("top-link")).isSymLink());
    DeleteFolder(dir.file("victim"));
    EXPECT_FALSE(QFileInfo::exists(dir.file("victim")));
    EXPECT_EQ(readAll(dir.file("keep/precious.txt")), "p");

    const QString file = dir.write("single.log", "x");
    DeleteFolder(file);
    EXPECT_FALSE(QFileInfo::exists(file));
}

// When the destination folder exists, the source is moved inside it under its own name. When the
// destination is absent, even with a missing parent such as New, the source becomes that folder. A
// clash inside the destination fails and leaves both sides as they were. A file or a missing
// source returns false.
TEST(FolderOperations, MoveFolderIntoOrOntoButNeverOver) {
    TestUtil::TempDir dir;
    dir.write("Settings/a.xml", "a");
    dir.write("P/keep.txt", "k");
    EXPECT_TRUE(MoveFolder(dir.file("Settings"), dir.file("P")));
    EXPECT_EQ(readAll(dir.file("P/Settings/a.xml")), "a");

    dir.write("Settings/a.xml", "second");
    EXPECT_FALSE(MoveFolder(dir.file("Settings"), dir.file("P"))); // P/Settings exists
    EXPECT_EQ(readAll(dir.file("P/Settings/a.xml")), "a");
    EXPECT_EQ(readAll(dir.file("Settings/a.xml")), "second");

    EXPECT_TRUE(MoveFolder(dir.file("Settings"), dir.file("New/Name")));
    EXPECT_EQ(readAll(dir.file("New/Name/a.xml")), "second");
    EXPECT_FALSE(MoveFolder(dir.file("P/keep.txt"), dir.file("Q"))); // not a folder
    EXPECT_FALSE(MoveFolder(dir.file("absent"), dir.file("Q")));
}

// A folder is copied inside the destination as dst/src. A file that already exists there is kept
// and makes the result false, yet missing files such as sub/b.txt are still copied.
TEST(FolderOperations, CopyFolderKeepsExistingFiles) {
    TestUtil::TempDir dir;
    dir.write("src/a.txt", "new a");
    dir.write("src/sub/b.txt", "b");
    dir.write("dst/src/a.txt", "old a");
    EXPECT_FALSE(CopyFolder(dir.file("src"), dir.file("dst")));
    EXPECT_EQ(readAll(dir.file("dst/src/a.txt")), "old a");
    EXPECT_EQ(readAll(dir.file("dst/src/sub/b.txt")), "b");

    const QString log = dir.write("AnimeLog2.log", "log");
    // A single file is copied to the exact target path, the missing folder P is created, and the
    // source stays.
    EXPECT_TRUE(CopyFolder(log, dir.file("P/AnimeLog2.log")));
    EXPECT_EQ(readAll(dir.file("P/AnimeLog2.log")), "log");
    EXPECT_EQ(readAll(log), "log");
}

// qCompress puts a 4-byte length before the zlib data, so mid(4) leaves a bare zlib stream. That
// stream inflates to 12 × 50000 = 600000 bytes.
TEST(Streams, DecompressStreamInPlace) {
    const QByteArray text = QByteArray("title table ").repeated(50000);
    QByteArray stream = qCompress(text).mid(4); // a zlib stream with its header
    ASSERT_TRUE(DecompressStreamInPlace(stream));
    EXPECT_EQ(stream, text);

    // The inputs here are a truncated stream, bytes that are not zlib, and an empty array. Each
    // must fail and leave the buffer byte-for-byte as it was.
    for (QByteArray bad : {qCompress(text).mid(4).left(100), QByteArray("not zlib at all"), QByteArray()}) {
        const QByteArray before = bad;
        EXPECT_FALSE(DecompressStreamInPlace(bad));
        EXPECT_EQ(bad, before);
    }
}

TEST(FileFacts, SizeAndReadOnly) {
    TestUtil::TempDir dir;
    const QString f = dir.write("f.bin", QByteArray(5000, 'x'));
    EXPECT_EQ(GetFileSize64(f), 5000);
    // A folder and a missing path both report 0, so 0 does not by itself mean an empty file.
    EXPECT_EQ(GetFileSize64(dir.path()), 0);
    EXPECT_EQ(GetFileSize64(dir.file("absent")), 0);
    // Owner read only, with the write bit cleared, gives ClearReadOnly something to undo.
    QFile::setPermissions(f, QFileDevice::ReadOwner);
    EXPECT_TRUE(ClearReadOnly(f));
    EXPECT_TRUE(QFileInfo(f).permission(QFileDevice::WriteOwner));
    EXPECT_FALSE(ClearReadOnly(dir.file("absent")));
}

// ---- renaming media files by the pattern --------------------------------------------------------

#include "core/Settings.h"

// Each row is run in its own temp dir. The tag is [MID#<last argument>#<episode>#]. The name loses
// ':', '/', '?', '*' and '|', so "Show: The/Movie?*|" becomes "Show TheMovie". The episode is
// padded to the digits of the total: 7 of 12 gives "07" and 7 of 120 gives "007". With no fansub
// in the file, "[]" vanishes and the leading space stays. A file that already has its target name,
// or a tag in any case, returns -2 and is left unchanged.
TEST(RenameByTemplate, PatternTable) {
    struct Case {
        const char* pattern;
        const char* file;
        const char* name;
        int episode, total;
        bool tagOnly;
        int result;
        const char* after; // the file's name afterwards
    };
    const Case cases[] = {
        {"[%FANSUB%] %NAME% - %EP% %MALTAG%", "[Grp] show 07 [720p].mkv", "Show: The/Movie?*|", 7, 12, false, 0,
         "[Grp] Show TheMovie - 07 [MID#42#7#].mkv"},
        {"[%FANSUB%] %NAME% - %EP% %MALTAG%", "show 07.mkv", "Show", 7, 12, false, 0, " Show - 07 [MID#42#7#].mkv"},
        {"%NAME% - %EP%", "a.avi", "Show", 7, 120, false, 0, "Show - 007.avi"},
        {"%NAME% %MALTAG%", "a.avi", "Show", 7, 12, false, 0, "Show [MID#42#7#].avi"},
        {"%NAME% - %EP%", "Show - 07.avi", "Show", 7, 12, false, -2, "Show - 07.avi"},
        {"", "x.mkv", "", 7, 12, true, 0, "x[MID#42#7#].mkv"},
        {"", "x[mid#42#7#].mkv", "", 7, 12, true, -2, "x[mid#42#7#].mkv"},
    };
    // The pattern is a process-wide setting read by RenameByTemplate, so it is restored after the
    // loop for later tests.
    const QString savedPattern = PlgOpt_FileProcessing_RenameFilePattern;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TestUtil::TempDir dir;
        PlgOpt_FileProcessing_RenameFilePattern = c.pattern;
        const QString original = dir.write(c.file, "video");
        QString path = original;
        EXPECT_EQ(RenameByTemplate(path, c.name, c.episode, c.tagOnly, c.total, 42), c.result);
        EXPECT_EQ(path, c.result == 0 ? dir.file(c.after) : original);
        // Whatever the result, exactly one file holding the original bytes remains under the
        // expected name, so a rename never leaves a copy behind.
        EXPECT_EQ(readAll(dir.file(c.after)), "video");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    }
    PlgOpt_FileProcessing_RenameFilePattern = savedPattern;
}

// A taken target name gives -1 and neither file changes. A missing source also gives -1 and leaves
// its path as given.
TEST(RenameByTemplate, ExistingTargetFailsAndNothingIsOverwritten) {
    TestUtil::TempDir dir;
    const QString file = dir.write("x.mkv", "mine");
    dir.write("x[MID#42#7#].mkv", "someone else's");
    QString path = file;
    EXPECT_EQ(RenameByTemplate(path, "", 7, true, 12, 42), -1);
    EXPECT_EQ(path, dir.file("x[MID#42#7#].mkv")); // the attempted name, for the caller's report
    EXPECT_EQ(readAll(file), "mine");
    EXPECT_EQ(readAll(dir.file("x[MID#42#7#].mkv")), "someone else's");

    QString missing = dir.file("gone.mkv");
    EXPECT_EQ(RenameByTemplate(missing, "", 7, true, 12, 42), -1);
    EXPECT_EQ(missing, dir.file("gone.mkv"));
}

// ---- list-view logs -------------------------------------------------------------------------------

#include <QTreeWidget>

#include "support/ScriptedDialogs.h"

// Each item is saved as an <LVItem> block with one element per column, named by the column
// caption, using CRLF line ends and a two-space indent. Loading matches elements by caption only.
TEST(ListViewLog, SavesAndReadsBackByColumnCaption) {
    TestUtil::TempDir dir;
    QTreeWidget view;
    view.setHeaderLabels({"Name", "Size", "Status"});
    auto* a = new QTreeWidgetItem(QStringList{"[Grp] Ünïcode 東京 - 01.mkv", "350 MB", "done"});
    auto* b = new QTreeWidgetItem(QStringList{"second", "", "queued"});
    view.addTopLevelItems({a, b});
    const QString file = dir.file("TorrentsLog2.log");
    SaveListViewLog(&view, file);
    const QByteArray bytes = readAll(file);
    // UTF-8 without a byte-order mark, so names outside any single-byte code page survive.
    EXPECT_TRUE(bytes.startsWith(QString("<LVItem>\r\n  <Name>[Grp] Ünïcode 東京 - 01.mkv</Name>\r\n").toUtf8()));
    EXPECT_TRUE(bytes.endsWith("  <Status>queued</Status>\r\n</LVItem>\r\n"));

    QTreeWidget back;
    back.setHeaderLabels({"Name", "Size", "State"}); // a renamed column reads back empty
    // After the load the stale row must be gone and the count must be 2, which shows that loading
    // replaces the view's items rather than appending to them.
    back.addTopLevelItem(new QTreeWidgetItem(QStringList{"stale"}));
    LoadListViewLog(&back, file);
    ASSERT_EQ(back.topLevelItemCount(), 2);
    EXPECT_EQ(back.topLevelItem(0)->text(0), a->text(0));
    EXPECT_EQ(back.topLevelItem(0)->text(1), "350 MB");
    EXPECT_EQ(back.topLevelItem(0)->text(2), "");
    EXPECT_EQ(back.topLevelItem(1)->text(0), "second");

    LoadListViewLog(&back, dir.file("absent.log")); // nothing happens
    EXPECT_EQ(back.topLevelItemCount(), 2);
}

// Texts from outside (a feed's titles) may hold anything: a cell holding tags of its own column, of
// another column or of the item reads back as it was, and makes no item or cell of its own.
TEST(ListViewLog, MarkupInACellStaysInItsCell) {
    // The names include closing tags for their own and the other column, a forged item boundary
    // with CRLF, doubled brackets, and CDATA markers in both orders. "&lt;b&gt;" reading back
    // unchanged shows that text which already looks like an entity is not turned into "<b>".
    TestUtil::TempDir dir;
    QTreeWidget view;
    view.setHeaderLabels({"Name", "Status"});
    const QStringList names = {"a</Name><Status>forged</Status>", "</LVItem>\r\n<LVItem>\r\n  <Name>extra</Name>",
                               "<<Name>>x", "x]]>y <![CDATA[z", "&lt;b&gt; & <i>"};
    for (const QString& name : names)
        view.addTopLevelItem(new QTreeWidgetItem(QStringList{name, "done"}));
    const QString file = dir.file("TorrentsLog2.log");
    SaveListViewLog(&view, file);

    QTreeWidget back;
    back.setHeaderLabels({"Name", "Status"});
    LoadListViewLog(&back, file);
    ASSERT_EQ(back.topLevelItemCount(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(back.topLevelItem(i)->text(0), names[i]);
        EXPECT_EQ(back.topLevelItem(i)->text(1), "done") << names[i].toStdString();
    }
}

// A path under a regular file cannot be created. The failure must reach the user through the
// dialog text, and the blocking file must stay untouched.
TEST(ListViewLog, AFailedSaveIsReported) {
    TestUtil::TempDir dir;
    const QString blocker = dir.write("not-a-folder", "x");
    QTreeWidget view;
    view.setHeaderLabels({"Name"});
    view.addTopLevelItem(new QTreeWidgetItem(QStringList{"row"}));
    ScriptedDialogs dialogs;
    SaveListViewLog(&view, blocker + "/TorrentsLog2.log");
    EXPECT_TRUE(dialogs.texts().startsWith("Failed to save log: "));
    EXPECT_EQ(readAll(blocker), "x");
}
