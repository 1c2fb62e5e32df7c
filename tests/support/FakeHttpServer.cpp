/*
 * Implements the test HTTP server. The inner QTcpServer subclass wraps each accepted descriptor in
 * a plain or TLS socket owned by the FakeHttpServer and hands it to serve(), which keeps one read
 * buffer per socket. readFrom() cuts whole requests out of that buffer, and dispatch() picks the
 * newest matching route, or the fallback, and fills the path parameters. Each request is then
 * logged and answered. The route table, log and buffers are shared by all connections, and several
 * requests on one connection are answered in order.
 */
#include "support/FakeHttpServer.h"

#include <QBuffer>
#include <QImage>
#include <QJsonObject>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

class FakeHttpServer::Server : public QTcpServer {
public:
    explicit Server(FakeHttpServer* owner) : QTcpServer(owner), owner_(owner) {}

protected:
    void incomingConnection(qintptr descriptor) override {
        // Counted before any TLS setup, so connections whose handshake later fails are counted as
        // well.
        ++owner_->connections_;
        if (!owner_->tls_) {
            auto* socket = new QTcpSocket(owner_);
            socket->setSocketDescriptor(descriptor);
            owner_->serve(socket);
            return;
        }
        auto* socket = new QSslSocket(owner_);
        socket->setSocketDescriptor(descriptor);
        socket->setLocalCertificate(owner_->certificate_);
        socket->setPrivateKey(owner_->key_);
        // The server does not ask clients for a certificate.
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        owner_->serve(socket);
        // serve() has already connected readyRead. A QSslSocket signals readyRead only for
        // decrypted data, so readFrom() always sees plain HTTP.
        socket->startServerEncryption();
    }

private:
    FakeHttpServer* owner_;
};

// Returns the first header with a matching name, so a repeated header yields its first value.
QByteArray FakeHttpServer::Request::header(const QByteArray& name) const {
    for (const auto& [k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
}

QUrlQuery FakeHttpServer::Request::form() const {
    QByteArray text = body;
    // Forms encode a space as '+', but QUrlQuery keeps '+' as a plus. Turning it into %20 first
    // makes "a+b" decode to "a b", while a literal plus sent as %2B is unaffected.
    text.replace('+', "%20");
    return QUrlQuery(QString::fromLatin1(text));
}

QString FakeHttpServer::Request::formValue(const QString& name) const {
    return form().queryItemValue(name, QUrl::FullyDecoded);
}

FakeHttpServer::Response FakeHttpServer::Response::json(int status, const QJsonDocument& doc) {
    return text(status, doc.toJson(QJsonDocument::Compact), "application/json; charset=utf-8");
}

FakeHttpServer::Response FakeHttpServer::Response::text(int status, const QByteArray& body, const QByteArray& type) {
    Response r;
    r.status = status;
    r.headers.append({"Content-Type", type});
    r.body = body;
    return r;
}

FakeHttpServer::Response FakeHttpServer::Response::jpeg(const QColor& fill) {
    QImage img(100, 150, QImage::Format_RGB32);
    img.fill(fill);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "jpeg");
    return text(200, bytes, "image/jpeg");
}

// No body and no Content-Type are set; readFrom() still adds Content-Length: 0.
FakeHttpServer::Response FakeHttpServer::Response::redirect(const QByteArray& location, int status) {
    Response r;
    r.status = status;
    r.headers.append({"Location", location});
    return r;
}

QByteArray FakeHttpServer::reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    // Any unlisted status gets the generic phrase; Response::reason overrides the phrase for any
    // status.
    default: return "Status";
    }
}

// Until setFallback() replaces it, an unmatched request gets 404 with a JSON error body.
FakeHttpServer::FakeHttpServer(QObject* parent) : QObject(parent), server_(new Server(this)) {
    fallback_ = [](const Request&) {
        return Response::json(404, QJsonObject{{"error", "not_found"}, {"message", "no such route"}});
    };
}

FakeHttpServer::~FakeHttpServer() { close(); }

void FakeHttpServer::setTls(const QSslCertificate& certificate, const QSslKey& key) {
    certificate_ = certificate;
    key_ = key;
    tls_ = true;
}

// Binds to loopback only. With port 0 the system picks a free port, which port() then reports.
bool FakeHttpServer::listen(quint16 port) { return server_->listen(QHostAddress(QHostAddress::LocalHost), port); }

void FakeHttpServer::close() {
    server_->close();
    // keys() is a copy, so iterating it is not disturbed when aborting a connected socket emits
    // disconnected and the handler removes that socket from buffers_.
    for (QTcpSocket* s : buffers_.keys()) s->abort();
}

quint16 FakeHttpServer::port() const { return server_->serverPort(); }

QString FakeHttpServer::baseUrl() const {
    return QStringLiteral("%1://127.0.0.1:%2").arg(tls_ ? "https" : "http").arg(port());
}

void FakeHttpServer::route(const QByteArray& method, const QString& pattern, Handler handler) {
    // The pattern is stored split on '/', so "/v2/anime/{id}" becomes "", "v2", "anime", "{id}",
    // and only paths of exactly four segments can match it.
    routes_.append({method, pattern.split(QLatin1Char('/')), std::move(handler)});
}

QList<FakeHttpServer::Request> FakeHttpServer::requests(const QByteArray& method, const QString& path) const {
    QList<Request> out;
    for (const Request& r : log_)
        if (r.method == method && r.path == path) out.append(r);
    return out;
}

void FakeHttpServer::serve(QTcpSocket* socket) {
    // The buffer lives until the socket disconnects, at which point the socket, parented to this
    // object, is deleted later.
    buffers_.insert(socket, {});
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        buffers_.remove(socket);
        socket->deleteLater();
    });
}

void FakeHttpServer::readFrom(QTcpSocket* socket) {
    QByteArray& buffer = buffers_[socket];
    buffer += socket->readAll();
    for (;;) {
        // Headers end at the first blank line; until it arrives, the partial request stays
        // buffered for the next readyRead.
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) return;
        // Splitting on LF and trimming each line removes the CR of every CRLF.
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        qsizetype length = 0;
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            // Lines with no colon, or with the colon first, are skipped.
            if (colon <= 0) continue;
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        // A missing or unparsable Content-Length counts as 0, so such a request carries no body.
        length = request.header("Content-Length").toLongLong();
        if (buffer.size() < headEnd + 4 + length) return; // wait for the rest of the body
        request.body = buffer.mid(headEnd + 4, length);
        // The request is removed from the buffer before it is answered, so the loop moves on to
        // any further request already buffered on the same connection.
        buffer.remove(0, headEnd + 4 + length);

        request.method = first.value(0);
        const QByteArray target = first.value(1);
        const qsizetype q = target.indexOf('?');
        // Only the path is percent-decoded here; the query stays raw for rawQuery and is parsed by
        // QUrlQuery.
        request.path = QUrl::fromPercentEncoding(q < 0 ? target : target.left(q));
        request.rawQuery = q < 0 ? QString() : QString::fromLatin1(target.mid(q + 1));
        request.query = QUrlQuery(request.rawQuery);

        Response response = dispatch(request);
        // Logged after dispatch, so the log entry carries the params the route filled in.
        log_.append(request);
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                         (response.reason.isEmpty() ? reasonPhrase(response.status) : response.reason) + "\r\n";
        for (const auto& [k, v] : response.headers) out += k + ": " + v + "\r\n";
        // Content-Length is always computed from the body, so handlers never set it.
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n" + response.body;
        if (response.delayMs > 0)
            QTimer::singleShot(response.delayMs, socket, [socket, out] { socket->write(out); });
        else
            socket->write(out);
    }
}

FakeHttpServer::Response FakeHttpServer::dispatch(Request& request) {
    const QStringList segments = request.path.split(QLatin1Char('/'));
    // Routes are tried newest first, so a later route with the same method and pattern overrides
    // an earlier one.
    for (auto it = routes_.crbegin(); it != routes_.crend(); ++it) {
        if (it->method != "*" && it->method != request.method) continue;
        if (it->segments.size() != segments.size()) continue;
        QHash<QString, QString> params;
        bool match = true;
        for (int i = 0; i < segments.size() && match; ++i) {
            const QString& p = it->segments[i];
            // A {name} segment accepts any non-empty segment. An empty path segment must equal the
            // pattern text, so "/v2/anime/" does not match "/v2/anime/{id}".
            if (p.startsWith(QLatin1Char('{')) && p.endsWith(QLatin1Char('}')) && !segments[i].isEmpty())
                params.insert(p.mid(1, p.size() - 2), segments[i]);
            else
                match = p == segments[i];
        }
        if (!match) continue;
        request.params = params;
        return it->handler(request);
    }
    return fallback_(request);
}
