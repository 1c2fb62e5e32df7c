#include "PlatformProcesses.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads a small /proc file (relative to `dirFd`) into `buf`; returns the byte count, -1 on failure.
ssize_t readSmallFileAt(int dirFd, const char* path, char* buf, size_t size) {
    const int fd = ::openat(dirFd, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    ssize_t total = 0;
    while (static_cast<size_t>(total) < size) {
        const ssize_t n = ::read(fd, buf + total, size - static_cast<size_t>(total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        total += n;
    }
    ::close(fd);
    return total;
}

QString readLink(const char* path) {
    char buf[4096];
    const ssize_t n = ::readlink(path, buf, sizeof buf);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buf)
        return {};
    return QString::fromLocal8Bit(buf, static_cast<int>(n));
}

QString baseName(const QString& path) {
    const int cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

bool isAllDigits(const char* s) {
    if (!*s)
        return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9')
            return false;
    return true;
}

// Parses /proc/<pid>/stat: "pid (comm) state ppid ... priority nice num_threads ...".
bool parseStat(const char* text, ssize_t len, ProcessEntry& entry) {
    const char* open = static_cast<const char*>(std::memchr(text, '(', static_cast<size_t>(len)));
    const char* close = nullptr;
    for (const char* p = text + len - 1; p > text; --p)
        if (*p == ')') {
            close = p;
            break;
        }
    if (!open || !close || close < open)
        return false;
    entry.comm = QString::fromLocal8Bit(open + 1, static_cast<int>(close - open - 1));
    // Fields after the closing parenthesis, counted from 3 (state).
    long long fields[18] = {};
    const char* p = close + 1;
    const char* end = text + len;
    for (int field = 3; field <= 20 && p < end; ++field) {
        while (p < end && *p == ' ')
            ++p;
        const char* start = p;
        while (p < end && *p != ' ')
            ++p;
        if (field >= 4)
            fields[field - 3] = std::strtoll(std::string(start, p).c_str(), nullptr, 10);
    }
    entry.parentPid = static_cast<quint32>(fields[4 - 3]);
    entry.priority = static_cast<qint32>(fields[18 - 3]);
    entry.threadCount = static_cast<quint32>(fields[20 - 3]);
    return true;
}

// The processes a poll looks at are mostly the same from one poll to the next. A process is known
// by its id and the inode of its /proc entry (the listing gives it; a new process under an old id
// gets a new one), which stands for its start: its owner and names are read when it first appears,
// and again when its executable changed (an exec). A poll over known processes is one listing of
// /proc and a few link reads.
class ProcFsProcesses final : public PlatformProcesses {
public:
    QList<ProcessEntry> processes() override {
        const int procFd = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (procFd < 0)
            throw ProcessListError(std::string("cannot open /proc: ") + std::strerror(errno));
        const int listFd = ::fcntl(procFd, F_DUPFD_CLOEXEC, 0);
        DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
        if (!dir) {
            const int error = errno;
            if (listFd >= 0)
                ::close(listFd);
            ::close(procFd);
            throw ProcessListError(std::string("cannot list /proc: ") + std::strerror(error));
        }
        const uid_t me = ::geteuid();
        ++round_;
        QList<ProcessEntry> list;
        list.reserve(known_.size() + 16);
        while (const dirent* d = ::readdir(dir)) {
            if (!isAllDigits(d->d_name))
                continue;
            const quint32 pid = static_cast<quint32>(std::strtoul(d->d_name, nullptr, 10));
            const auto it = known_.find(pid);
            if (it != known_.end() && d->d_ino != 0 && it->inode == d->d_ino) {
                // The process of the last listing: its names stand, unless an exec changed them.
                it->round = round_;
                if (!it->ours)
                    continue;
                ++it->listings;
                const bool check =
                    !it->settled || it->listings <= YoungListings || (pid + round_) % RecheckEvery == 0;
                if (check && !refreshAfterExec(procFd, d->d_name, *it)) {
                    known_.erase(it);
                    continue;
                }
                list.append(it->entry);
                continue;
            }
            // A new process, or a new one under an old id.
            struct stat st {};
            if (::fstatat(procFd, d->d_name, &st, 0) != 0)
                continue; // ended meanwhile
            Known fresh;
            fresh.inode = st.st_ino;
            fresh.round = round_;
            fresh.ours = st.st_uid == me;
            if (fresh.ours && !readNames(procFd, d->d_name, pid, fresh))
                continue; // ended between the listing and the read
            if (fresh.ours)
                list.append(fresh.entry);
            known_.insert(pid, std::move(fresh));
        }
        ::closedir(dir);
        ::close(procFd);
        for (auto it = known_.begin(); it != known_.end();)
            it = it->round == round_ ? std::next(it) : known_.erase(it);
        std::sort(list.begin(), list.end(),
                  [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
        return list;
    }

    bool onProgramDisplay(quint32 pid) override {
        const auto it = known_.find(pid);
        QByteArray display;
        if (it != known_.end() && it->displayRead) {
            display = it->display;
        } else {
            display = displayVariableOf(pid);
            if (it != known_.end()) {
                it->display = display;
                it->displayRead = true;
            }
        }
        return sameXDisplay(QString::fromLocal8Bit(display), qEnvironmentVariable("DISPLAY"));
    }

    bool executablePath(quint32 pid, QString& path) override {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/%u/exe", pid);
        path = readLink(link);
        stripDeletedSuffix(path);
        return !path.isEmpty();
    }

    QList<OpenFileEntry> descriptorFiles(quint32 pid) override {
        QList<OpenFileEntry> files;
        char path[96];
        std::snprintf(path, sizeof path, "/proc/%u/fd", pid);
        DIR* dir = ::opendir(path);
        if (!dir)
            return files;
        QList<int> fds;
        while (const dirent* d = ::readdir(dir))
            if (isAllDigits(d->d_name))
                fds.append(std::atoi(d->d_name));
        ::closedir(dir);
        std::sort(fds.begin(), fds.end());
        for (const int fd : fds) {
            std::snprintf(path, sizeof path, "/proc/%u/fd/%d", pid, fd);
            OpenFileEntry entry;
            entry.path = readLink(path);
            // Pipes, sockets and anonymous inodes read as "pipe:[…]", "socket:[…]", "anon_inode:…".
            if (!entry.path.startsWith(QLatin1Char('/')))
                continue;
            entry.deleted = stripDeletedSuffix(entry.path);
            files.append(entry);
        }
        return files;
    }

    QList<OpenFileEntry> mappedFiles(quint32 pid) override {
        QList<OpenFileEntry> files;
        char path[320];
        std::snprintf(path, sizeof path, "/proc/%u/maps", pid);
        FILE* f = std::fopen(path, "re");
        if (!f)
            return files;
        QSet<QString> seen;
        char* line = nullptr;
        size_t cap = 0;
        ssize_t len;
        while ((len = ::getline(&line, &cap, f)) > 0) {
            // "address perms offset dev inode   path": the path follows the fifth field's blanks.
            int i = 0;
            if (std::sscanf(line, "%*s %*s %*s %*s %*s %n", &i) != 0 || i <= 0 || i >= len || line[i] != '/')
                continue;
            ssize_t end = len;
            if (end > i && line[end - 1] == '\n')
                --end;
            OpenFileEntry entry;
            entry.path = QString::fromLocal8Bit(line + i, static_cast<int>(end - i));
            entry.deleted = stripDeletedSuffix(entry.path);
            if (seen.contains(entry.path))
                continue;
            seen.insert(entry.path);
            files.append(entry);
        }
        std::free(line);
        std::fclose(f);
        return files;
    }

private:
    // A process is looked at closely in its first listings (a launcher becomes its program by an
    // exec soon after it starts) and then once every so many listings.
    static constexpr int YoungListings = 3;
    static constexpr quint32 RecheckEvery = 16;

    struct Known {
        ino_t inode = 0;        // of /proc/<pid>: a new process under an old id has a new one
        bool ours = false;      // the program's user's
        std::string exeTarget;  // the executable link as read
        ProcessEntry entry;
        QByteArray display;     // the DISPLAY variable, once read
        bool displayRead = false;
        quint64 round = 0;      // the last listing that saw the process
        int listings = 0;       // how many listings have seen it
        // False while the names were read in the middle of an exec: the new program's arguments
        // appear a moment after its executable and kernel name.
        bool settled = false;
    };

    static std::string exeLinkOf(int procFd, const char* pidText) {
        char path[320];
        char target[4096];
        std::snprintf(path, sizeof path, "%s/exe", pidText);
        const ssize_t n = ::readlinkat(procFd, path, target, sizeof target);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof target)
            return {};
        return std::string(target, size_t(n));
    }

    // Reads the names of a process into `k`; false when it is gone.
    static bool readNames(int procFd, const char* pidText, quint32 pid, Known& k) {
        k.exeTarget = exeLinkOf(procFd, pidText);
        k.display.clear();
        k.displayRead = false;
        if (!readEntry(procFd, pidText, pid, k.exeTarget, k.entry))
            return false;
        // A kernel thread or a zombie has neither executable nor arguments.
        k.settled = k.exeTarget.empty() || !k.entry.argv0Name.isEmpty();
        return true;
    }

    // Reads the names again when the executable changed or they were read unsettled; false when
    // the process is gone.
    static bool refreshAfterExec(int procFd, const char* pidText, Known& k) {
        if (k.settled && exeLinkOf(procFd, pidText) == k.exeTarget)
            return true;
        return readNames(procFd, pidText, k.entry.pid, k);
    }

    // The names and counts of one process; false when it is gone.
    static bool readEntry(int procFd, const char* pidText, quint32 pid, std::string_view exe,
                          ProcessEntry& entry) {
        char path[320];
        char buf[4096];
        entry = ProcessEntry();
        entry.pid = pid;
        std::snprintf(path, sizeof path, "%s/stat", pidText);
        const ssize_t n = readSmallFileAt(procFd, path, buf, sizeof buf - 1);
        if (n <= 0 || !parseStat(buf, n, entry))
            return false;
        entry.exeName = baseName(QString::fromLocal8Bit(exe.data(), static_cast<qsizetype>(exe.size())));
        std::snprintf(path, sizeof path, "%s/cmdline", pidText);
        const ssize_t c = readSmallFileAt(procFd, path, buf, sizeof buf - 1);
        if (c > 0) {
            buf[c] = '\0'; // argv[0] ends at the first NUL
            entry.argv0Name = baseName(QString::fromLocal8Bit(buf));
        }
        return true;
    }

    // The value of DISPLAY in the process's environment; empty when it has none or is not ours.
    static QByteArray displayVariableOf(quint32 pid) {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%u/environ", pid);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return {};
        QByteArray env;
        char buf[8192];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0 || env.size() > (4 << 20))
                break;
            env.append(buf, n);
        }
        ::close(fd);
        for (const QByteArray& var : env.split('\0'))
            if (var.startsWith("DISPLAY="))
                return var.mid(8);
        return {};
    }

    QHash<quint32, Known> known_;
    quint64 round_ = 0;
};

PlatformProcesses*& installed() {
    static PlatformProcesses* current = nullptr;
    return current;
}

bool nameMatches(const QString& name, const QString& exe, const QString& stem) {
    return !name.isEmpty() && (name.compare(exe, Qt::CaseInsensitive) == 0 ||
                               name.compare(stem, Qt::CaseInsensitive) == 0);
}

} // namespace

PlatformProcesses& platformProcesses() {
    static ProcFsProcesses procFs;
    PlatformProcesses* current = installed();
    return current ? *current : procFs;
}

PlatformProcesses* setPlatformProcesses(PlatformProcesses* replacement) {
    PlatformProcesses* previous = installed();
    installed() = replacement;
    return previous;
}

bool processMatchesExe(const ProcessEntry& process, const QString& exe) {
    if (exe.isEmpty())
        return false;
    const QString stem = exe.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) ? exe.chopped(4) : exe;
    for (const QString* name : {&process.comm, &process.exeName, &process.argv0Name}) {
        if (nameMatches(*name, exe, stem))
            return true;
        // Debian's Kodi runs as "kodi.bin".
        if (stem.compare(QLatin1String("kodi"), Qt::CaseInsensitive) == 0 &&
            name->compare(QLatin1String("kodi.bin"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

namespace {
struct XDisplay {
    QString host;
    QString number;
};

// "host:number.screen"; false when the text is no display name of that form.
bool parseXDisplay(const QString& text, XDisplay& d) {
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    d.host = text.left(colon);
    if (d.host == QLatin1String("unix"))
        d.host.clear();
    const QString rest = text.mid(colon + 1);
    const qsizetype dot = rest.indexOf(QLatin1Char('.'));
    d.number = dot < 0 ? rest : rest.left(dot);
    bool ok = false;
    const uint value = d.number.toUInt(&ok);
    d.number = QString::number(value); // ":00" is ":0"
    return ok;
}
} // namespace

bool sameXDisplay(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty())
        return false;
    XDisplay x, y;
    if (!parseXDisplay(a, x) || !parseXDisplay(b, y))
        return a == b;
    return x.host.compare(y.host, Qt::CaseInsensitive) == 0 && x.number == y.number;
}

bool stripDeletedSuffix(QString& path) {
    static const QLatin1String suffix(" (deleted)");
    if (!path.endsWith(suffix))
        return false;
    path.chop(suffix.size());
    return true;
}
