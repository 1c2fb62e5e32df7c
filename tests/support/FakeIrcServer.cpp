/*
 * Implements the scripted IRC peer and a loopback port that refuses connections. The server holds
 * at most one client: a new connection aborts the previous one and resets the line buffer and the
 * gone flag. lines_ keeps growing across clients. onReadyRead() splits incoming bytes into lines
 * that waitForLine() searches, and all wait helpers poll through TestUtil::waitUntil.
 */
#include "support/FakeIrcServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include "support/TestUtil.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

RefusingPort::RefusingPort() {
    // Binding to loopback with port 0 lets the system assign a free port, which getsockname reads
    // back. The socket never listens, so connecting to it is refused. If any step fails, port()
    // stays 0.
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port_ = ntohs(a.sin_port);
}

RefusingPort::~RefusingPort() {
    if (fd_ >= 0) ::close(fd_);
}

FakeIrcServer::FakeIrcServer(QObject* parent) : QObject(parent), server_(new QTcpServer(this)) {
    connect(server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = server_->nextPendingConnection()) {
            // Aborting the old client first keeps client_ on the newest connection only.
            if (client_) client_->abort();
            client_ = s;
            buffer_.clear();
            gone_ = false;
            connect(s, &QTcpSocket::readyRead, this, &FakeIrcServer::onReadyRead);
            connect(s, &QTcpSocket::disconnected, this, [this, s] {
                // Only the current client sets gone_; a disconnect from a replaced socket is
                // ignored.
                if (client_ == s) gone_ = true;
            });
        }
    });
}

FakeIrcServer::~FakeIrcServer() {
    if (client_) client_->abort();
}

bool FakeIrcServer::listen() {
    return server_->listen(QHostAddress::LocalHost, 0);
}

quint16 FakeIrcServer::port() const {
    return server_->serverPort();
}

bool FakeIrcServer::waitForClient(int timeoutMs) {
    return TestUtil::waitUntil([this] { return hasClient(); }, timeoutMs);
}

bool FakeIrcServer::hasClient() const {
    return client_ && client_->state() == QAbstractSocket::ConnectedState;
}

void FakeIrcServer::sendRaw(const QByteArray& bytes) {
    if (client_) {
        client_->write(bytes);
        client_->flush();
    }
}

void FakeIrcServer::sendLine(const QString& line) {
    sendRaw(line.toUtf8() + "\r\n");
}

void FakeIrcServer::welcome(const QString& nick, const QString& isupport) {
    sendLine(QStringLiteral(":irc.test 001 %1 :Welcome").arg(nick));
    sendLine(QStringLiteral(":irc.test 005 %1 %2 :are supported by this server").arg(nick, isupport));
    sendLine(QStringLiteral(":irc.test 376 %1 :End of MOTD command").arg(nick));
}

QString FakeIrcServer::waitForLine(const QString& start, int timeoutMs) {
    QString found;
    TestUtil::waitUntil(
        [&] {
            for (const QString& l : lines_)
                if (l.startsWith(start)) {
                    found = l;
                    return true;
                }
            return false;
        },
        timeoutMs);
    return found;
}

void FakeIrcServer::dropClient() {
    if (client_) client_->disconnectFromHost();
}

bool FakeIrcServer::waitForClientGone(int timeoutMs) {
    // Also true once client_ is null, which QPointer brings about when the socket is destroyed.
    return TestUtil::waitUntil([this] { return gone_ || !client_; }, timeoutMs);
}

void FakeIrcServer::onReadyRead() {
    if (!client_) return;
    buffer_.append(client_->readAll());
    for (;;) {
        // Lines end at LF; a CR before it is dropped, a CR anywhere else stays visible.
        const qsizetype end = buffer_.indexOf('\n');
        if (end < 0) break;
        QByteArray line = buffer_.left(end);
        buffer_.remove(0, end + 1);
        if (line.endsWith('\r')) line.chop(1);
        lines_ << QString::fromUtf8(line);
    }
}
