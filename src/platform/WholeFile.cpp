#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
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

// Creates a new file beside `target` under a name nobody uses, with the mode the process's
// umask gives; -1 with errno set when none can be made.
int createTemporary(const QByteArray& target, QByteArray& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = target + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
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
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temporary.constData());
        return fail(systemError(code));
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int code = errno;
        ::unlink(temporary.constData());
        return fail(systemError(code));
    }
    // The new name reaches the disk with the folder's entry.
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

void ignoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

} // namespace WholeFile
