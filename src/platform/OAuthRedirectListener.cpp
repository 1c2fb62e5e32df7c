#include "OAuthRedirectListener.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace {
// A redirect request is one short line plus a few headers; anything larger is not one.
constexpr int MaxRequestBytes = 64 * 1024;

// Content-Length and "Connection: close" mark the end of the page; no-store keeps the answer out
// of caches.
QByteArray answer(const QByteArray& statusLine, const QByteArray& body) {
    return "HTTP/1.1 " + statusLine + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\nCache-Control: no-store\r\n\r\n" + body;
}
} // namespace

OAuthRedirectListener::OAuthRedirectListener(QObject* parent) : QObject(parent) {}

OAuthRedirectListener::~OAuthRedirectListener() { close(); }

bool OAuthRedirectListener::isListening() const { return !servers_.isEmpty(); }

void OAuthRedirectListener::close() {
    for (QTcpServer* s : servers_) {
        s->close();
        // deleteLater waits for the event loop, so a server is not freed while one of its signals
        // is still being handled.
        s->deleteLater();
    }
    servers_.clear();
    port_ = 0;
}

bool OAuthRedirectListener::listen(quint16 port) {
    close();
    // With a free port chosen by the system for 127.0.0.1, ::1 may still hold it elsewhere: retry.
    const int attempts = port == 0 ? 5 : 1;
    for (int i = 0; i < attempts; ++i)
        if (listenOnce(port)) return true;
    return false;
}

bool OAuthRedirectListener::listenOnce(quint16 port) {
    auto* v4 = new QTcpServer(this);
    if (!v4->listen(QHostAddress(QHostAddress::LocalHost), port)) {
        error_ = v4->errorString();
        delete v4;
        return false;
    }
    // The port actually bound, chosen by the system when `port` is 0; ::1 is bound to the same
    // number.
    const quint16 bound = v4->serverPort();
    servers_.append(v4);
    connect(v4, &QTcpServer::newConnection, this, [this, v4] { accept(v4); });

    auto* v6 = new QTcpServer(this);
    if (v6->listen(QHostAddress(QHostAddress::LocalHostIPv6), bound)) {
        servers_.append(v6);
        connect(v6, &QTcpServer::newConnection, this, [this, v6] { accept(v6); });
    } else {
        const bool taken = v6->serverError() == QAbstractSocket::AddressInUseError;
        error_ = v6->errorString();
        delete v6;
        if (taken) {
            close();
            return false;
        }
        // No IPv6 loopback on this machine: 127.0.0.1 alone serves "localhost".
    }
    port_ = bound;
    return true;
}

void OAuthRedirectListener::accept(QTcpServer* server) {
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        // The socket is parented to the listener, not to the server, so that a handler that closes
        // the listener does not free the socket it is answering.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void OAuthRedirectListener::readFrom(QTcpSocket* socket) {
    // Bytes from earlier readyRead signals are kept on the socket itself, so no table per socket
    // is needed.
    QByteArray buffer = socket->property("request").toByteArray() + socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        // After more than 64 KiB without the end of the headers, the connection is dropped without
        // an answer.
        if (buffer.size() > MaxRequestBytes)
            socket->abort();
        else
            socket->setProperty("request", buffer);
        return;
    }
    socket->setProperty("request", QVariant());
    // Only one request per connection is answered; later data on this socket is ignored.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);

    // "GET /done?code=x HTTP/1.1" splits into three parts, giving the path "/done" and the query
    // "code=x".
    const QList<QByteArray> parts = buffer.left(buffer.indexOf("\r\n")).split(' ');
    QByteArray reply;
    if (parts.size() != 3 || !parts[2].startsWith("HTTP/")) {
        reply = answer("400 Bad Request", "<html><body>Bad request</body></html>");
    } else {
        const QByteArray target = parts[1];
        const qsizetype q = target.indexOf('?');
        const QString path = QUrl::fromPercentEncoding(q < 0 ? target : target.left(q));
        const QString query = q < 0 ? QString() : QString::fromLatin1(target.mid(q + 1));
        std::optional<QByteArray> body;
        // The handler may close or delete the listener, and the socket with it; the guard then
        // stops any write to a freed socket.
        QPointer<QTcpSocket> guard(socket);
        if (parts[0] == "GET" && handler_) body = handler_(path, query);
        if (!guard) return;
        reply = body ? answer("200 OK", *body) : answer("404 Not Found", "<html><body>Not found</body></html>");
    }
    socket->write(reply);
    socket->disconnectFromHost();
}
