// Moves and renames must never replace an existing file or folder, and a move across file
// systems must keep the source until its copy is complete and in place.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/MoveFileNoReplace.h"
#include "support/TestUtil.h"

using TestUtil::TempDir;
using TestUtil::readAll;

namespace {

// Names in `dir` other than "." and "..", hidden ones included (leftover temporary copies).
QStringList entries(const QString& dir) {
    // Sorted by name. Hidden and system entries are counted so that a leftover temporary copy
    // shows up.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(MoveFileNoReplace, SameFileSystemRenamesButNeverReplaces) {
    struct Case {
        const char* name;
        const char* source;      // created as a file "f:<content>" or a folder "d" (with a file inside)
        const char* target;      // "" = absent, else as for source
        bool moved;
    };
    const Case cases[] = {
        {"file to free name", "f:a", "", true},
        {"folder to free name", "d", "", true},
        {"file onto file", "f:a", "f:b", false},
        {"file onto folder", "f:a", "d", false},
        {"folder onto empty folder", "d", "e", false}, // plain rename() would replace an empty folder
        {"folder onto file", "d", "f:b", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        // An empty spec creates nothing, leaving that name absent.
        auto make = [&](const QString& spec, const QString& name) {
            if (spec.startsWith("f:")) tmp.write(name, spec.mid(2).toUtf8());
            else if (spec == "d") tmp.write(name + "/inside.txt", "x");
            else if (spec == "e") QDir().mkpath(tmp.file(name));
        };
        make(c.source, "src");
        make(c.target, "dst");
        QString error;
        EXPECT_EQ(MoveFileNoReplace(tmp.file("src"), tmp.file("dst"), &error), c.moved) << error.toStdString();
        EXPECT_EQ(QFileInfo::exists(tmp.file("src")), !c.moved);
        if (!c.moved) {
            EXPECT_FALSE(error.isEmpty());
            // the target is exactly what it was
            const QString t = c.target;
            QStringList expected;
            if (t == "d") expected << "inside.txt";
            if (t.startsWith("f:")) {
                EXPECT_EQ(readAll(tmp.file("dst")), t.mid(2).toUtf8());
            } else {
                EXPECT_EQ(entries(tmp.file("dst")), expected);
            }
        }
        // After a move only "dst" remains; after a refusal both names remain. Any extra entry
        // would be a leftover copy.
        EXPECT_EQ(entries(tmp.path()).size(), c.moved ? 1 : 2);
    }
}

TEST(MoveFileNoReplace, MissingSourceOrEmptyPathFails) {
    TempDir tmp;
    QString error;
    EXPECT_FALSE(MoveFileNoReplace(tmp.file("absent"), tmp.file("dst"), &error));
    EXPECT_FALSE(error.isEmpty());
    tmp.write("a", "a");
    // Empty paths fail without touching the existing file. The error out-parameter may be left
    // out.
    EXPECT_FALSE(MoveFileNoReplace(tmp.file("a"), QString()));
    EXPECT_FALSE(MoveFileNoReplace(QString(), tmp.file("a")));
    EXPECT_EQ(readAll(tmp.file("a")), "a");
}

class CrossFileSystemMove : public ::testing::Test {
protected:
    // Skips unless /dev/shm is writable and lies on a different device from the local test folder,
    // since only then is the move a real copy across file systems.
    void SetUp() override {
        // /dev/shm is a tmpfs on most Linux systems; the test folders live on another one.
        if (!QFileInfo(QStringLiteral("/dev/shm")).isWritable()
            || QStorageInfo(QStringLiteral("/dev/shm")).device() == QStorageInfo(local.path()).device())
            GTEST_SKIP() << "no second writable file system";
        // QTemporaryDir replaces the XXXXXX with random characters and removes the folder when it
        // is destroyed.
        other = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/sorvane-move-XXXXXX"));
        ASSERT_TRUE(other->isValid());
    }
    // The hook is static state shared by all moves, so it is cleared after each test to keep it
    // from reaching the next one.
    void TearDown() override { MoveFileNoReplaceSeam::setCopyDoneHook({}); }

    TempDir local;
    std::unique_ptr<QTemporaryDir> other;
};

TEST_F(CrossFileSystemMove, FileArrivesWholeWithItsTimeAndTheSourceGoes) {
    // The size is no round number of mebibytes and ends in a distinct marker, so a cut-short copy
    // shows in the comparison.
    const QByteArray content = QByteArray(3 * 1024 * 1024 + 17, 'z') + "end";
    const QString src = local.write("episode 01.mkv", content);
    QFile f(src);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1500000000);
    f.setFileTime(stamp, QFileDevice::FileModificationTime);
    f.close();
    const QString dst = other->path() + "/episode 01.mkv";
    QString error;
    ASSERT_TRUE(MoveFileNoReplace(src, dst, &error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(src));
    EXPECT_EQ(readAll(dst), content);
    // The modification time must survive the copy, not become the time of the move.
    EXPECT_EQ(QFileInfo(dst).lastModified(), stamp);
    // Only the moved file is there, so no temporary copy was left behind.
    EXPECT_EQ(entries(other->path()), QStringList{"episode 01.mkv"});
}

TEST_F(CrossFileSystemMove, FolderTreeWithLinkIsMoved) {
    local.write("Show/S01/e1.mkv", "one");
    local.write("Show/.hidden", "h");
    // A relative link. After the move it must resolve inside the copied tree, which shows it was
    // copied as a link with its relative target.
    ASSERT_EQ(symlink("S01/e1.mkv", QFile::encodeName(local.file("Show/latest")).constData()), 0);
    const QString dst = other->path() + "/Show";
    ASSERT_TRUE(MoveFileNoReplace(local.file("Show"), dst));
    EXPECT_FALSE(QFileInfo::exists(local.file("Show")));
    EXPECT_EQ(readAll(dst + "/S01/e1.mkv"), "one");
    EXPECT_EQ(readAll(dst + "/.hidden"), "h");
    EXPECT_EQ(QFileInfo(dst + "/latest").symLinkTarget(), dst + "/S01/e1.mkv");
}

TEST_F(CrossFileSystemMove, SourceStaysUntilTheCopyIsCompleteAndAbortLeavesNoTrace) {
    const QString src = local.write("a.mkv", "payload");
    const QString dst = other->path() + "/a.mkv";
    bool sawComplete = false;
    // The hook gets the path of the finished temporary copy before the copy is put in place.
    // Returning false aborts the move. At that moment the source must still exist, the target must
    // not, and the copy must be whole.
    MoveFileNoReplaceSeam::setCopyDoneHook([&](const QString& temp) {
        sawComplete = QFileInfo::exists(src) && !QFileInfo::exists(dst) && readAll(temp) == "payload";
        return false; // abort: as if the copy had failed at the last moment
    });
    QString error;
    EXPECT_FALSE(MoveFileNoReplace(src, dst, &error));
    EXPECT_TRUE(sawComplete);
    EXPECT_EQ(readAll(src), "payload");
    // The abort removes the temporary copy too.
    EXPECT_TRUE(entries(other->path()).isEmpty()) << entries(other->path()).join(",").toStdString();

    MoveFileNoReplaceSeam::setCopyDoneHook({});
    // Without the hook, the same move now succeeds, so the aborted attempt left nothing in the
    // way.
    ASSERT_TRUE(MoveFileNoReplace(src, dst));
    EXPECT_EQ(readAll(dst), "payload");
}

TEST_F(CrossFileSystemMove, ExistingTargetIsNeverReplaced) {
    const QString src = local.write("a.mkv", "new");
    const QString dst = other->path() + "/a.mkv";
    QFile f(dst);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    // The target appears after the pre-check, while the copy is being made.
    const QString dst2 = other->path() + "/b.mkv";
    // The hook creates dst2 after the pre-check but before the copy is put in place. It returns
    // true, so the move goes on and must then refuse to replace the file.
    MoveFileNoReplaceSeam::setCopyDoneHook([&](const QString&) {
        QFile g(dst2);
        return g.open(QIODevice::WriteOnly) && g.write("racer") == 5;
    });
    // dst already exists, so this move is refused at once. dst2 only appears through the hook, yet
    // it is kept as well.
    EXPECT_FALSE(MoveFileNoReplace(src, dst));
    EXPECT_FALSE(MoveFileNoReplace(src, dst2));
    EXPECT_EQ(readAll(dst), "old");
    EXPECT_EQ(readAll(dst2), "racer");
    EXPECT_EQ(readAll(src), "new");
    // Both targets keep their own content, and no temporary copy remains beside them.
    EXPECT_EQ(entries(other->path()), (QStringList{"a.mkv", "b.mkv"}));
}
