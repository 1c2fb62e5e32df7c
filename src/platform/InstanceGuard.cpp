#include "InstanceGuard.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QByteArray frame(const QByteArray& body) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << quint32(body.size());
    out.append(body);
    return out;
}

// Only processes of the same user may talk to the guard.
bool peerIsSameUser(QLocalSocket* socket) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == geteuid();
}

// A lock file that no running process holds: its holder ended without removing it (killed, or
// the file system full when it tried). The lock's own stale check cannot always tell: it trusts
// the process id written inside (unreadable in a damaged file, or taken by a later process of
// the same name), and its removal needs a helper file that a full file system refuses. Every
// holder keeps the file locked (flock) while it runs, and the system drops that lock when the
// holder dies. A file younger than a few seconds may belong to an instance starting right now,
// between creating the file and locking it: it is left alone.
bool abandonedLockFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() || info.lastModified().msecsTo(QDateTime::currentDateTime()) < 3000) return false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (free) ::flock(fd, LOCK_UN);
    ::close(fd);
    return free;
}

} // namespace

InstanceGuard::InstanceGuard(const QString& name, const QString& folder, QObject* parent)
    : InstanceGuard(name, folder.isEmpty() ? defaultFolders() : QStringList{folder}, parent) {}

InstanceGuard::InstanceGuard(const QString& name, const QStringList& folders, QObject* parent)
    : QObject(parent), name_(name), folders_(folders) {}

QStringList InstanceGuard::defaultFolders() {
    QStringList out;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) out << runtime;
    const QString own = QStringLiteral("sorvane2-%1").arg(geteuid());
    out << QDir::tempPath() + QLatin1Char('/') + own;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty()) out << cache + QLatin1Char('/') + own;
    return out;
}

bool InstanceGuard::usableFolder(const QString& folder, QString* why) const {
    if (!QDir::isAbsolutePath(folder)) {
        *why = folder + QStringLiteral(": not an absolute path");
        return false;
    }
    // The longest name the guard puts there: a later instance's socket with the largest pid.
    const QByteArray longest = QFile::encodeName(folder + QLatin1Char('/') + name_ + QStringLiteral("-4194304.sock"));
    if (longest.size() >= qsizetype(sizeof(sockaddr_un::sun_path))) {
        *why = folder + QStringLiteral(": too long for socket names");
        return false;
    }
    const QByteArray native = QFile::encodeName(folder);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) {
        QDir().mkpath(QFileInfo(folder).absolutePath());
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
            *why = folder + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if (::lstat(native.constData(), &st) != 0) {
            *why = folder + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
    }
    // Another user's folder (planted first under our name) or a link could let them take
    // the guard's names: never used.
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
        *why = folder + QStringLiteral(": not a folder of this user");
        return false;
    }
    if ((st.st_mode & 0022) != 0 && ::chmod(native.constData(), 0700) != 0) {
        *why = folder + QStringLiteral(": others may write to it");
        return false;
    }
    return true;
}

InstanceGuard::~InstanceGuard() {
    if (server_) server_->close();
}

qint64 InstanceGuard::holderPid() const {
    if (folder_.isEmpty()) return 0;
    qint64 pid = 0;
    QString host, app;
    return QLockFile(path(QStringLiteral(".lock"))).getLockInfo(&pid, &host, &app) ? pid : 0;
}

QString InstanceGuard::path(const QString& suffix) const { return folder_ + QLatin1Char('/') + name_ + suffix; }

bool InstanceGuard::listenOn(const QString& socketPath) {
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // Whoever holds the lock owns this name; a socket file left by a crashed holder is stale.
    QLocalServer::removeServer(socketPath);
    if (!server->listen(socketPath)) {
        delete server;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &InstanceGuard::onNewConnection);
    if (server_) server_->deleteLater();
    server_ = server;
    return true;
}

int InstanceGuard::acquireIn(const QString& folder, QString* why) {
    if (!usableFolder(folder, why)) return -1;
    folder_ = folder;
    lock_ = std::make_unique<QLockFile>(path(QStringLiteral(".lock")));
    lock_->setStaleLockTime(0); // only a dead holder makes the lock stale, never its age
    bool locked = lock_->tryLock(0);
    if (!locked && lock_->error() == QLockFile::LockFailedError && abandonedLockFile(path(QStringLiteral(".lock")))
        && QFile::remove(path(QStringLiteral(".lock"))))
        locked = lock_->tryLock(0);
    if (locked) {
        if (listenOn(path(QStringLiteral(".sock")))) {
            first_ = true;
            return 1;
        }
        // Something else stands where the socket belongs (a folder, a full file system).
        *why = path(QStringLiteral(".sock")) + QStringLiteral(": cannot listen there");
        lock_->unlock();
    } else if (lock_->error() == QLockFile::LockFailedError) {
        lock_.reset();
        return 0;
    } else {
        *why = path(QStringLiteral(".lock")) + QStringLiteral(": cannot create the lock file");
    }
    lock_.reset();
    folder_.clear();
    return -1;
}

bool InstanceGuard::acquire() {
    QStringList reasons;
    for (const QString& folder : folders_) {
        QString why;
        switch (acquireIn(folder, &why)) {
        case 1: return true;
        case 0: return false;
        default: reasons << why; break;
        }
    }
    unavailable_ = true;
    reason_ = reasons.join(QStringLiteral("; "));
    return true;
}

bool InstanceGuard::send(const QString& socketPath, const QByteArray& body, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    QLocalSocket socket;
    // The first instance may be starting and not listen yet: try again for a short while.
    for (;;) {
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(qMax(1, timeoutMs - int(clock.elapsed())))) break;
        if (clock.elapsed() >= timeoutMs) return false;
        QThread::msleep(50);
    }
    socket.write(frame(body));
    if (!socket.waitForBytesWritten(qMax(1, timeoutMs - int(clock.elapsed())))) return false;
    // One byte back once the message was handled.
    while (socket.bytesAvailable() < 1) {
        const int left = timeoutMs - int(clock.elapsed());
        if (left <= 0 || !socket.waitForReadyRead(left)) return false;
    }
    return socket.read(1) == "1";
}

bool InstanceGuard::sendActivate(bool raise, const QString& title, const QString& param, int timeoutMs) {
    QByteArray body;
    QDataStream s(&body, QIODevice::WriteOnly);
    s << Marker << quint8(Activate) << raise << title << param;
    return send(path(QStringLiteral(".sock")), body, timeoutMs);
}

bool InstanceGuard::registerAsLater(int timeoutMs) {
    if (first_ || !ownSocket_.isEmpty()) return true;
    const QString own = path(QStringLiteral("-%1.sock").arg(QCoreApplication::applicationPid()));
    if (!listenOn(own)) return false;
    ownSocket_ = own;
    QByteArray body;
    QDataStream s(&body, QIODevice::WriteOnly);
    s << Marker << quint8(Register) << own;
    return send(path(QStringLiteral(".sock")), body, timeoutMs);
}

void InstanceGuard::onNewConnection() {
    while (QLocalSocket* socket = server_ ? server_->nextPendingConnection() : nullptr) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(socket)) {
            socket->abort();
            continue;
        }
        // Drop connections that never finish their message.
        QTimer::singleShot(10000, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() < 4) return;
            QDataStream head(socket->peek(4));
            quint32 size = 0;
            head >> size;
            if (size > MaxMessage) {
                socket->abort();
                return;
            }
            if (socket->bytesAvailable() < 4 + qint64(size)) return;
            socket->read(4);
            const QByteArray body = socket->read(size);
            handle(socket, body);
        });
    }
}

void InstanceGuard::handle(QLocalSocket* socket, const QByteArray& body) {
    QDataStream s(body);
    quint32 marker = 0;
    quint8 command = 0;
    s >> marker >> command;
    if (marker != Marker) {
        socket->abort();
        return;
    }
    bool ok = false;
    switch (command) {
    case Activate: {
        bool raise = false;
        QString title, param;
        s >> raise >> title >> param;
        if (s.status() == QDataStream::Ok && first_) {
            socket->write("1");
            socket->flush();
            ok = true;
            emit activateRequested(raise, title, param);
        }
        break;
    }
    case Register: {
        QString other;
        s >> other;
        // Only sockets beside our own, named like a later instance's, are remembered.
        if (s.status() == QDataStream::Ok && first_ && QFileInfo(other).absolutePath() == QFileInfo(path({})).absolutePath()
            && QFileInfo(other).fileName().startsWith(name_ + QLatin1Char('-')) && other.endsWith(QLatin1String(".sock"))) {
            laterOnes_.removeAll(other);
            laterOnes_.append(other);
            ok = true;
        }
        break;
    }
    case TakeOver: {
        // The list is read item by item: a count larger than the message could hold is refused
        // before anything is reserved for it (every text takes at least its 4-byte length).
        QStringList others;
        quint32 count = 0;
        s >> count;
        if (s.status() == QDataStream::Ok && qint64(count) * 4 <= body.size() - s.device()->pos()) {
            for (quint32 i = 0; i < count && s.status() == QDataStream::Ok; ++i) {
                QString other;
                s >> other;
                others << other;
            }
        } else {
            s.setStatus(QDataStream::ReadCorruptData);
        }
        if (s.status() == QDataStream::Ok && !first_ && !ownSocket_.isEmpty()) {
            ok = true;
            socket->write("1");
            socket->flush();
            // The old first frees the lock right after this answer.
            QTimer::singleShot(0, this, [this, others] { takeOver(others); });
        }
        break;
    }
    default:
        break;
    }
    if (!ok) {
        socket->abort();
        return;
    }
    if (command == Register) socket->write("1");
    socket->flush();
    socket->disconnectFromServer();
}

void InstanceGuard::takeOver(const QStringList& others) {
    auto lock = std::make_unique<QLockFile>(path(QStringLiteral(".lock")));
    lock->setStaleLockTime(0);
    if (!lock->tryLock(5000)) return;
    lock_ = std::move(lock);
    first_ = true;
    const QString own = ownSocket_;
    ownSocket_.clear();
    if (!listenOn(path(QStringLiteral(".sock")))) return;
    QLocalServer::removeServer(own);
    laterOnes_ = others;
    laterOnes_.removeAll(own);
    emit tookOver();
}

void InstanceGuard::release() {
    if (first_) {
        // Hand over to the newest later instance that still answers; it adopts the rest.
        while (!laterOnes_.isEmpty()) {
            const QString newest = laterOnes_.takeLast();
            QByteArray body;
            QDataStream s(&body, QIODevice::WriteOnly);
            s << Marker << quint8(TakeOver) << laterOnes_;
            if (send(newest, body, 2000)) break;
        }
        // Closing removes the socket file; it must happen before the lock is free, or it could
        // remove the socket of the instance that takes over.
        if (server_) server_->close();
        if (lock_) lock_->unlock();
        lock_.reset();
        first_ = false;
    } else if (server_) {
        server_->close();
        ownSocket_.clear();
    }
    if (server_) server_->deleteLater();
}
