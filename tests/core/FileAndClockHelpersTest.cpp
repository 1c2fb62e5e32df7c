// The file test used before every read, and the UTC clock used by the caches.
#include <QDir>
#include <gtest/gtest.h>
#include <chrono>

#include "core/libunit.h"
#include "support/TestUtil.h"

namespace {

// Each helper must accept a file inside a created subfolder and reject a folder, a missing file, a
// file in a missing folder and an empty path.
TEST(FileHelpers, FileAndFolderExistAcceptsOnlyExistingFiles) {
    TestUtil::TempDir dir;
    const QString file = dir.write("sub/f.txt", "x");
    QDir(dir.path()).mkdir("folder");
    EXPECT_TRUE(FileAndFolderExist(file));
    EXPECT_TRUE(FileExistsChecked(file));
    for (const QString& path :
         {dir.file("folder"), dir.file("sub/missing.txt"), dir.file("none/f.txt"), QString()}) {
        EXPECT_FALSE(FileAndFolderExist(path)) << path.toStdString();
        EXPECT_FALSE(FileExistsChecked(path)) << path.toStdString();
    }
}

// Seconds since the epoch from the standard clock, read apart from the helpers under test.
qint64 systemSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// Both helpers are read between two standard-clock readings, so each result must fall inside that
// bracket even when a second passes between the calls.
TEST(ClockHelpers, UtcNowAndUnixSeconds) {
    const qint64 before = systemSeconds();
    const QDateTime now = NowUTC();
    const qint64 seconds = GetUTCUnixTime();
    const qint64 after = systemSeconds();
    EXPECT_EQ(now.timeSpec(), Qt::UTC);
    EXPECT_GE(now.toSecsSinceEpoch(), before);
    EXPECT_LE(now.toSecsSinceEpoch(), after);
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);
}

} // namespace
