#include "PlatformProcesses.h"

#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Reads a small /proc file into `buf`; returns the byte count, -1 on failure.
ssize_t readSmallFile(const char* path, char* buf, size_t size) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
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

class ProcFsProcesses final : public PlatformProcesses {
public:
    QList<ProcessEntry> processes() override {
        DIR* dir = ::opendir("/proc");
        if (!dir)
            throw ProcessListError(std::string("cannot list /proc: ") + std::strerror(errno));
        QList<ProcessEntry> list;
        list.reserve(512);
        char path[320];
        char buf[4096];
        while (const dirent* d = ::readdir(dir)) {
            if (!isAllDigits(d->d_name))
                continue;
            ProcessEntry entry;
            entry.pid = static_cast<quint32>(std::strtoul(d->d_name, nullptr, 10));
            std::snprintf(path, sizeof path, "/proc/%s/stat", d->d_name);
            const ssize_t n = readSmallFile(path, buf, sizeof buf - 1);
            if (n <= 0 || !parseStat(buf, n, entry))
                continue; // ended between the listing and the read
            std::snprintf(path, sizeof path, "/proc/%s/exe", d->d_name);
            entry.exeName = baseName(readLink(path));
            std::snprintf(path, sizeof path, "/proc/%s/cmdline", d->d_name);
            const ssize_t c = readSmallFile(path, buf, sizeof buf - 1);
            if (c > 0) {
                buf[c] = '\0'; // argv[0] ends at the first NUL
                entry.argv0Name = baseName(QString::fromLocal8Bit(buf));
            }
            list.append(entry);
        }
        ::closedir(dir);
        std::sort(list.begin(), list.end(),
                  [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
        return list;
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

bool stripDeletedSuffix(QString& path) {
    static const QLatin1String suffix(" (deleted)");
    if (!path.endsWith(suffix))
        return false;
    path.chop(suffix.size());
    return true;
}
