// Process list and open-file lookup over the fake process layer, and over real child processes.
#include <gtest/gtest.h>

#include <QProcess>

#include "playback/ProcessInfo.h"
#include "support/FakePlatformProcesses.h"
#include "support/TestUtil.h"

namespace {

TEST(ProcessInfo, RealProcessIsFoundByItsWindowsStyleName) {
    // A name longer than the kernel's 15 characters, as a program under a compatibility layer has.
    QProcess child;
    // Bash execs sleep with the long name as argument zero, so the executable's path still ends in
    // sleep while the listed name is the Windows-style one.
    child.start("bash", {"-c", "exec -a 'DivX Plus Player.exe' sleep 30"});
    ASSERT_TRUE(child.waitForStarted());
    // The rename happens only after bash execs, which can follow waitForStarted, so the lookup is
    // polled for up to 5000 ms.
    const bool found = TestUtil::waitUntil([] { return IsProcessRunning("DivX Plus Player.exe"); }, 5000);
    EXPECT_TRUE(found);
    // The name matches regardless of case, and the path fragment is matched against sleep's path
    // regardless of case.
    EXPECT_TRUE(IsProcessRunning("divx plus player.EXE", nullptr, false, "/SLEEP"));
    // A matching name is still rejected when the path lacks the fragment.
    EXPECT_FALSE(IsProcessRunning("DivX Plus Player.exe", nullptr, false, "/not-there/"));
    child.kill();
    // Waiting reaps the killed child, so the last check does not see it.
    child.waitForFinished();
    EXPECT_FALSE(IsProcessRunning("DivX Plus Player.exe"));
}

TEST(ProcessInfo, PathFragmentSkipsProcessesWhosePathCannotBeRead) {
    FakePlatformProcesses procs;
    procs.add("vlc");                      // another user's: no path
    procs.add("vlc", {}, "/opt/vlc/vlc");  // ours
    // A query ending in ".exe" finds a process listed without that suffix.
    EXPECT_TRUE(IsProcessRunning("vlc.exe"));
    EXPECT_TRUE(IsProcessRunning("vlc.exe", nullptr, false, "/OPT/"));
    // The pathless process is skipped rather than counted as a match when a fragment is given.
    EXPECT_FALSE(IsProcessRunning("vlc.exe", nullptr, false, "/usr/"));
    EXPECT_FALSE(IsProcessRunning("mpv.exe"));
}

TEST(ProcessInfo, ReuseWalksTheGivenSnapshotWithoutTakingANewOne) {
    FakePlatformProcesses procs;
    TProcessInfo info;
    procs.add("mpv");
    EXPECT_TRUE(IsProcessRunning("mpv.exe", &info, true)); // empty snapshot: taken on first read
    procs.clear();
    // listCalls counts the snapshots the fake has handed out.
    const int calls = procs.listCalls;
    EXPECT_TRUE(IsProcessRunning("mpv.exe", &info, true)); // still the old snapshot
    EXPECT_EQ(procs.listCalls, calls);
    // Without reuse a new snapshot is taken, and it is now empty.
    EXPECT_FALSE(IsProcessRunning("mpv.exe", &info, false)); // a fresh one
}

TEST(ProcessInfo, CancelledUpdateKeepsTheLastSnapshot) {
    FakePlatformProcesses procs;
    procs.add("mpv");
    TProcessInfo info;
    int after = 0;
    info.OnAfterUpdateList = [&](TProcessInfo*) { ++after; };
    info.UpdateList();
    procs.add("vlc");
    // Setting cancel in the before-hook leaves the old list in place and skips the after-hook.
    info.OnBeforeUpdateList = [](TProcessInfo*, bool& cancel) { cancel = true; };
    info.UpdateList();
    EXPECT_EQ(info.RunningProcesses().Count(), 1);
    EXPECT_EQ(after, 1);
    ASSERT_NE(info.RunningProcesses().FindByID(1000), nullptr);
    EXPECT_EQ(info.RunningProcesses().FindByID(1000)->ExeFile, "mpv");
    EXPECT_EQ(info.RunningProcesses().FindByID(4242), nullptr);
}

TEST(ProcessInfo, OpenFilesOfTheFirstProcessWithUnresolvedNamesMarked) {
    TestUtil::TempDir dir;
    const QString video = dir.write("Show - 05.mkv", "x");
    const QString removed = dir.file("old.avi");
    FakePlatformProcesses procs;
    procs.add("bash", {{dir.write("other.mkv", "z"), false}});
    const quint32 mpv =
        procs.add("mpv", {{video, false}, {removed, true}, {video, false}, {dir.file("missing.mp4"), false}});
    const QString lib = dir.write("libmpv.so", "");
    procs.mapped[mpv] = {{lib, false}};
    procs.add("mpv", {{dir.write("second.mkv", "y"), false}});

    QStringList files{"stale"};
    // "stale" shows the output list is replaced, not appended to.
    GetProcessOpenFiles("mpv.exe", files, nullptr, true, true, false);
    // Open files come in order with duplicates kept, then mapped files. Only the first mpv is
    // read, and names flagged or absent on disk carry the prefix.
    EXPECT_EQ(files, QStringList({video, "\\##\\" + removed, video, "\\##\\" + dir.file("missing.mp4"), lib}));

    GetProcessOpenFiles("mpv.exe", files, nullptr, false, false, false);
    EXPECT_EQ(files, QStringList({video, removed, video, dir.file("missing.mp4"), lib}));

    // No matching process leaves the list empty.
    GetProcessOpenFiles("vlc.exe", files, nullptr, false, true, false);
    EXPECT_TRUE(files.isEmpty());
}

TEST(ProcessInfo, SnapshotFailureReachesTheCaller) {
    FakePlatformProcesses procs;
    // A failing snapshot reaches both entry points as ProcessListError, not as an empty result.
    procs.failList = true;
    QStringList files;
    EXPECT_THROW(GetProcessOpenFiles("mpv.exe", files, nullptr, false, true, false), ProcessListError);
    TProcessInfo info;
    EXPECT_THROW(info.UpdateList(), ProcessListError);
}

} // namespace
