// The /proc process layer on the test's own process and on real child processes.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <optional>

#include <fcntl.h>
#include <unistd.h>

#include "platform/PlatformProcesses.h"
#include "support/TestUtil.h"

namespace {

// Paths of the entries in the order given, so order and repeats can be compared as one list.
QStringList pathsOf(const QList<OpenFileEntry>& files) {
    QStringList paths;
    for (const OpenFileEntry& f : files)
        paths << f.path;
    return paths;
}

// Holds POSIX descriptors open for the test's lifetime.
struct Fds {
    // Every descriptor opened through open() or pushed by the test is closed by the destructor,
    // which is why the pipe's two ends are added by hand.
    std::vector<int> fds;
    ~Fds() {
        for (int fd : fds)
            ::close(fd);
    }
    int open(const QString& path) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        fds.push_back(fd);
        return fd;
    }
};

// The process list must hold this process with its parent pid and at least one thread. All three
// name sources, the executable, argv[0] and the kernel's short name, must give the test binary's
// name, and the whole list must be sorted by pid.
TEST(PlatformProcesses, OwnProcessIsListedWithItsNamesAndParent) {
    const QList<ProcessEntry> list = platformProcesses().processes();
    const auto self = std::find_if(list.begin(), list.end(),
                                   [](const ProcessEntry& e) { return e.pid == quint32(::getpid()); });
    ASSERT_NE(self, list.end());
    EXPECT_EQ(self->parentPid, quint32(::getppid()));
    EXPECT_GE(self->threadCount, 1u);
    EXPECT_EQ(self->exeName, "test_platform");
    EXPECT_EQ(self->argv0Name, "test_platform");
    EXPECT_EQ(self->comm, "test_platform");
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(),
                               [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; }));

    QString path;
    // executablePath reports success as its bool and puts the answer in the out parameter. Here
    // the answer is absolute and ends in the test binary's name.
    ASSERT_TRUE(platformProcesses().executablePath(quint32(::getpid()), path));
    EXPECT_EQ(QFileInfo(path).fileName(), "test_platform");
    EXPECT_TRUE(QFileInfo(path).isAbsolute());
}

// Entries come back in descriptor order: the video, the removed file, then the video again through
// its second descriptor. The pipe's two ends, opened in between, are left out. Only entries under
// the temp folder are compared, since the process holds other descriptors too.
TEST(PlatformProcesses, OpenFilesKeepDescriptorOrderSkipPipesAndFlagDeletedFiles) {
    TestUtil::TempDir dir;
    const QString video = dir.write("Show - 05.mkv", "x");
    const QString gone = dir.write("gone.avi", "y");
    Fds fds;
    ASSERT_GE(fds.open(video), 0);
    int pipeFds[2];
    // A pipe has no path in the file system, so its ends test that non-file descriptors are
    // skipped.
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    fds.fds.push_back(pipeFds[0]);
    fds.fds.push_back(pipeFds[1]);
    ASSERT_GE(fds.open(gone), 0);
    ASSERT_GE(fds.open(video), 0); // the same file through a second descriptor
    // The file is removed while a descriptor still holds it open, which is what must make it
    // listed as deleted.
    ASSERT_TRUE(QFile::remove(gone));

    const QList<OpenFileEntry> files = platformProcesses().descriptorFiles(quint32(::getpid()));
    QList<OpenFileEntry> ours;
    for (const OpenFileEntry& f : files)
        if (f.path.startsWith(dir.path()))
            ours.append(f);
    ASSERT_EQ(pathsOf(ours), QStringList({video, gone, video}));
    EXPECT_FALSE(ours[0].deleted);
    EXPECT_TRUE(ours[1].deleted);
    // Every listed entry, ours or not, has an absolute path, so no pipe, socket or other non-path
    // name is among them.
    for (const OpenFileEntry& f : files)
        EXPECT_TRUE(f.path.startsWith('/')) << f.path.toStdString();
    // The program's own executable is mapped, so it is among the mapped files, once.
    QString exe;
    ASSERT_TRUE(platformProcesses().executablePath(quint32(::getpid()), exe));
    const QStringList mapped = pathsOf(platformProcesses().mappedFiles(quint32(::getpid())));
    // The count must be exactly one, not just at least one: an executable is usually mapped in
    // several regions, yet it is listed once.
    EXPECT_EQ(mapped.count(exe), 1);
    for (const QString& path : mapped)
        EXPECT_TRUE(path.startsWith('/')) << path.toStdString();
}

TEST(PlatformProcesses, UnknownProcessHasNoFilesAndNoPath) {
    // No process has this pid, so both file lists must be empty and executablePath must return
    // false.
    const quint32 unused = 0x7ffffff0; // above any pid_max
    EXPECT_TRUE(platformProcesses().descriptorFiles(unused).isEmpty());
    EXPECT_TRUE(platformProcesses().mappedFiles(unused).isEmpty());
    QString path;
    EXPECT_FALSE(platformProcesses().executablePath(unused, path));
}

// Each row sets the three names a process can be known by and asks whether it is the wanted
// executable. The rows show that case and the .exe ending are ignored. A kernel name cut to 15
// characters is matched through argv[0], even when exe names a loader or is empty. A name that
// only shares a prefix, a different program and an empty wanted name do not match.
TEST(PlatformProcesses, ExecutableNamesMatchTheirLinuxProcesses) {
    struct Case {
        const char* comm;
        const char* exe;
        const char* argv0;
        const char* wanted;
        bool matches;
    } cases[] = {
        {"mpv", "mpv", "mpv", "mpv.exe", true},
        {"vlc", "vlc", "vlc", "VLC.EXE", true},
        {"vlc", "vlc", "vlc", "vlc", true},
        {"smplayer", "smplayer", "smplayer", "smplayer.exe", true},
        {"kodi.bin", "kodi.bin", "kodi.bin", "Kodi.exe", true},
        {"kodi", "kodi", "kodi", "Kodi.exe", true},
        // the kernel name holds 15 characters; the full name comes from argv[0]
        {"PotPlayerMini.e", "wine64-preloader", "PotPlayerMini.exe", "PotPlayerMini.exe", true},
        {"DivX Plus Playe", "", "DivX Plus Player.exe", "DivX Plus Player.exe", true},
        {"PotPlayerMini64", "wine64-preloader", "PotPlayerMini64.exe", "PotPlayerMini.exe", false},
        {"mpv", "mpv", "mpv", "mpv-hc.exe", false},
        {"mpvx", "mpvx", "mpvx", "mpv.exe", false},
        {"bash", "bash", "bash", "", false},
        {"mpv", "mpv", "mpv", "kodi.exe", false},
    };
    for (const Case& c : cases) {
        ProcessEntry e;
        e.comm = c.comm;
        e.exeName = c.exe;
        e.argv0Name = c.argv0;
        EXPECT_EQ(processMatchesExe(e, c.wanted), c.matches) << c.comm << " / " << c.wanted;
    }
}

// sameXDisplay compares host and display number only. The screen after the dot, leading zeros and
// a unix: prefix are ignored, and so is the case of the host. An empty name matches nothing, not
// even another empty one.
TEST(PlatformProcesses, DisplayNamesCompareByHostAndNumber) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {":0", ":0", true},       {":0", ":0.0", true},   {":0", "unix:0", true},  {":10.0", ":10.1", true},
        {":00", ":0", true},      {":0", ":1", false},    {":1", ":10", false},    {"host:0", ":0", false},
        {"Host:0", "host:0.0", true}, {"", ":0", false},  {":0", "", false},       {"", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sameXDisplay(c.a, c.b), c.same) << c.a << " / " << c.b;
}

// A child started with the given DISPLAY (null: none), sleeping until the test ends.
class Sleeper {
public:
    // The test's own DISPLAY is removed first, so the child gets exactly the given value or none.
    // Any wrapper's words come before sleep 30, so a wrapper program can start sleep.
    explicit Sleeper(const char* display, const QStringList& wrapper = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        if (display)
            env.insert("DISPLAY", display);
        process.setProcessEnvironment(env);
        const QStringList command = wrapper + QStringList{"sleep", "30"};
        process.start(command.first(), command.mid(1));
    }
    // Killing the child on destruction keeps a failed assertion from leaving a sleeper running for
    // its 30 seconds.
    ~Sleeper() {
        process.kill();
        process.waitForFinished(5000);
    }
    // processId() is 0 until the process is running, so callers wait for waitForStarted before
    // using it.
    quint32 pid() const { return quint32(process.processId()); }
    QProcess process;
};

// Reads the whole list again on each call, which lets the tests poll for a process to appear or to
// go.
bool listed(quint32 pid) {
    for (const ProcessEntry& e : platformProcesses().processes())
        if (e.pid == pid)
            return true;
    return false;
}

// onProgramDisplay compares the DISPLAY each child was started with against the program's own
// DISPLAY at the time of the call. Here :77.0 counts as :77, while :78 and no DISPLAY at all do
// not.
TEST(PlatformProcesses, OnlyProcessesStartedForTheProgramsDisplayAreOnIt) {
    const QByteArray saved = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":77");
    Sleeper same(":77.0"), other(":78"), none(nullptr);
    for (Sleeper* s : {&same, &other, &none})
        ASSERT_TRUE(s->process.waitForStarted(5000));
    // All three children must be listed before they are asked about.
    ASSERT_TRUE(TestUtil::waitUntil([&] { return listed(same.pid()) && listed(other.pid()) && listed(none.pid()); },
                                    5000));
    EXPECT_TRUE(platformProcesses().onProgramDisplay(same.pid()));
    EXPECT_FALSE(platformProcesses().onProgramDisplay(other.pid()));
    EXPECT_FALSE(platformProcesses().onProgramDisplay(none.pid()));
    // The program itself without a display: nothing is on it.
    qunsetenv("DISPLAY");
    EXPECT_FALSE(platformProcesses().onProgramDisplay(same.pid()));
    // DISPLAY is put back, or unset if it was empty, so later tests see the environment they
    // started with.
    qputenv("DISPLAY", saved);
    if (saved.isEmpty())
        qunsetenv("DISPLAY");
}

TEST(PlatformProcesses, AnotherUsersProcessIsNotListed) {
    // Without root no process of another user can be started here, so the check falls back to pid
    // 1.
    if (::geteuid() != 0) {
        // Init belongs to root, never to an ordinary user.
        EXPECT_FALSE(listed(1));
        return;
    }
    Sleeper ours(nullptr);
    // setpriv switches to uid and gid 65534 with no supplementary groups, then runs sleep.
    Sleeper theirs(nullptr, {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    ASSERT_TRUE(ours.process.waitForStarted(5000));
    ASSERT_TRUE(theirs.process.waitForStarted(5000));
    // setpriv changes the user, then becomes sleep.
    const QString comm = QString("/proc/%1/comm").arg(theirs.pid());
    // Until the exec, this pid's comm still names setpriv. Waiting for sleep means the process
    // already runs as the other user when the list is checked.
    ASSERT_TRUE(TestUtil::waitUntil(
        [&] {
            QFile f(comm);
            return f.open(QIODevice::ReadOnly) && f.readAll().trimmed() == "sleep";
        },
        5000));
    ASSERT_TRUE(TestUtil::waitUntil([&] { return listed(ours.pid()); }, 5000));
    // Our own sleeper is listed, while theirs, alive at the same time, is not.
    EXPECT_FALSE(listed(theirs.pid()));
}

// bash blocks on read, so its entry is first seen with comm bash. The line written later lets it
// exec sleep with argv[0] renamed-by-exec under the same pid. The list must show the new names on
// a later read and drop the entry once the child is killed.
TEST(PlatformProcesses, ANameChangedByExecIsReadAgain) {
    // A launcher script that becomes the program it starts keeps its process id.
    QProcess child;
    child.start("bash", {"-c", "read line; exec -a renamed-by-exec sleep 30"});
    ASSERT_TRUE(child.waitForStarted(5000));
    const quint32 pid = quint32(child.processId());
    const auto entry = [pid]() -> std::optional<ProcessEntry> {
        for (const ProcessEntry& e : platformProcesses().processes())
            if (e.pid == pid)
                return e;
        return std::nullopt;
    };
    ASSERT_TRUE(TestUtil::waitUntil([&] { return entry().has_value(); }, 5000));
    EXPECT_EQ(entry()->comm, "bash");
    child.write("go\n");
    // entry() is tested before it is dereferenced, since the child may not have reached its exec
    // yet.
    EXPECT_TRUE(TestUtil::waitUntil([&] { return entry() && entry()->argv0Name == "renamed-by-exec"; }, 5000));
    EXPECT_EQ(entry()->comm, "sleep");
    child.kill();
    child.waitForFinished(5000);
    EXPECT_TRUE(TestUtil::waitUntil([&] { return !entry().has_value(); }, 5000));
}

} // namespace
