#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WholeFile {

namespace {

QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

mode_t toMode(QFileDevice::Permissions p) {
    mode_t m = 0;
    if (p & QFileDevice::ReadOwner) m |= S_IRUSR;
    if (p & QFileDevice::WriteOwner) m |= S_IWUSR;
    if (p & QFileDevice::ExeOwner) m |= S_IXUSR;
    if (p & QFileDevice::ReadGroup) m |= S_IRGRP;
    if (p & QFileDevice::WriteGroup) m |= S_IWGRP;
    if (p & QFileDevice::ExeGroup) m |= S_IXGRP;
    if (p & QFileDevice::ReadOther) m |= S_IROTH;
    if (p & QFileDevice::WriteOther) m |= S_IWOTH;
    if (p & QFileDevice::ExeOther) m |= S_IXOTH;
    return m;
}

const QByteArray kTemporaryEnd = ".sorvane-tmp";
constexpr int kRandomDigits = 13; // a 64-bit number in base 36, zero-padded

// Creates a new file beside `target` under a name nobody uses, with the mode the process's
// umask gives, and locks it (the lock tells a start's clean-up that a writer still works on it);
// -1 with errno set when none can be made. The name is the writer's own form:
// "." + the target's name + "." + 13 base-36 digits + ".sorvane-tmp".
int createTemporary(const QByteArray& target, QByteArray& name) {
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = target.left(slash + 1), base = target.mid(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray digits =
            QByteArray::number(QRandomGenerator::global()->generate64(), 36).rightJustified(kRandomDigits, '0');
        name = folder + '.' + base + '.' + digits + kTemporaryEnd;
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return fd;
        }
        // A clean-up may have taken the new file for a stale one before the lock was on it:
        // then it removes the file (or has removed it), and another name is tried.
        struct stat st {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

bool isTemporaryName(const QString& name) {
    static const QRegularExpression form(QStringLiteral("^\\..+\\.[0-9a-z]{%1}\\.sorvane-tmp$").arg(kRandomDigits));
    return form.match(name).hasMatch();
}

bool writeAll(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

bool write(const QString& path, const QByteArray& bytes, QString* error,
           std::optional<QFileDevice::Permissions> permissions) {
    const QByteArray target = QFile::encodeName(path);
    const auto fail = [&](const QString& reason) {
        if (error) *error = QDir::toNativeSeparators(path) + QStringLiteral(": ") + reason;
        return false;
    };
    // The name itself is replaced: a symbolic link standing there becomes a file of ours, and
    // the file it pointed to is left alone. An existing file keeps its permission bits unless
    // the caller names them, and one the user made read-only stays as it is.
    struct stat old {};
    const bool oldIsFile = ::lstat(target.constData(), &old) == 0 && S_ISREG(old.st_mode);
    if (oldIsFile && ::access(target.constData(), W_OK) != 0)
        return fail(QStringLiteral("the existing file is not writable"));

    QByteArray temporary;
    const int fd = createTemporary(target, temporary);
    if (fd < 0) return fail(systemError(errno));
    const auto discard = [&](int code, const QString& reason) {
        ::close(fd);
        ::unlink(temporary.constData());
        return fail(reason.isEmpty() ? systemError(code) : reason);
    };
    const mode_t wanted = permissions ? toMode(*permissions) : oldIsFile ? mode_t(old.st_mode & 07777) : mode_t(0);
    if ((permissions || oldIsFile) && ::fchmod(fd, wanted) != 0) return discard(errno, {});
    if (!writeAll(fd, bytes)) {
        const int code = errno;
        return discard(code, code == ENOSPC || code == EFBIG || code == EDQUOT
                                 ? systemError(code) + QStringLiteral(" (not all of the data could be written)")
                                 : QString());
    }
    // A file system that allocates late reports a full disk only here.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) return discard(errno, {});
    // Renamed while still open and locked, so that no clean-up takes it for a stale one.
    if (::rename(temporary.constData(), target.constData()) != 0) return discard(errno, {});
    if (::close(fd) != 0) return fail(systemError(errno));
    // The new name reaches the disk with the folder's entry.
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

void ignoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

int removeStaleTemporaries(const QString& folder) {
    int removed = 0;
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({QStringLiteral(".*") + QString::fromLatin1(kTemporaryEnd)}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!isTemporaryName(name)) continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat held {}, there {};
        // A writer that still runs holds its lock; only the file that is still under that name goes.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid()
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.constData(), &there) == 0
            && there.st_ino == held.st_ino && there.st_dev == held.st_dev && ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

} // namespace WholeFile
