#include "platform/WholeFile.h"

#include <QDir>
#include <QSaveFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace WholeFile {

bool write(const QString& path, const QByteArray& bytes, QString* error,
           std::optional<QFileDevice::Permissions> permissions) {
    QSaveFile file(path);
    const auto fail = [&](const QString& reason) {
        file.cancelWriting();
        if (error) *error = QDir::toNativeSeparators(path) + QStringLiteral(": ") + reason;
        return false;
    };
    if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
    if (permissions) file.setPermissions(*permissions);
    // A short write is no error to the layers below: the count is what tells.
    if (file.write(bytes) != bytes.size())
        return fail(file.error() != QFileDevice::NoError
                        ? file.errorString()
                        : QStringLiteral("not all of the data could be written (is the disk full?)"));
    if (!file.flush()) return fail(file.errorString());
    // A file system that allocates late reports a full disk only here.
    if (::fsync(file.handle()) != 0 && errno != EINVAL && errno != EROFS)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (!file.commit()) {
        if (error) *error = QDir::toNativeSeparators(path) + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

void ignoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

} // namespace WholeFile
