#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests: a route table of handlers, a log of every
// request received, keep-alive connections, and optionally TLS with a given certificate.
//
//   FakeHttpServer http;
//   http.route("GET", "/v2/anime/{id}", [](const FakeHttpServer::Request& r) {
//       return FakeHttpServer::Response::json(200, QJsonObject{{"id", r.param("id")}});
//   });
//   http.listen();            // then talk to http.baseUrl() + "/v2/anime/1"
#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QUrlQuery>
#include <functional>
#include <memory>

class QColor;
class QTcpServer;
class QTcpSocket;

class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QString path;                           // percent-decoded
        QString rawQuery;                       // as sent, without "?"
        QUrlQuery query;                        // the query items
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QHash<QString, QString> params;         // the route's {placeholders}

        // A header's value (name ignoring case), empty when absent.
        QByteArray header(const QByteArray& name) const;
        // Percent-decoded value of a query item.
        QString queryValue(const QString& name) const { return query.queryItemValue(name, QUrl::FullyDecoded); }
        // The body read as a form ("a=1&b=2"), values percent-decoded on request.
        QUrlQuery form() const;
        QString formValue(const QString& name) const;
        QString param(const QString& name) const { return params.value(name); }
    };

    struct Response {
        int status = 200;
        QByteArray reason; // the standard phrase of `status` when empty
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        int delayMs = 0; // the answer is sent this long after the request arrived

        static Response json(int status, const QJsonDocument& doc);
        static Response json(int status, const QJsonObject& object) { return json(status, QJsonDocument(object)); }
        static Response text(int status, const QByteArray& body, const QByteArray& type = "text/plain");
        static Response redirect(const QByteArray& location, int status = 302);
        // A 100 x 150 JPEG picture of one colour (a cover), status 200.
        static Response jpeg(const QColor& fill);
    };

    using Handler = std::function<Response(const Request&)>;

    explicit FakeHttpServer(QObject* parent = nullptr);
    ~FakeHttpServer() override;

    // Serves HTTPS with this certificate and key (call before listen()).
    void setTls(const QSslCertificate& certificate, const QSslKey& key);
    // Listens on 127.0.0.1 (`port` 0 picks a free one).
    bool listen(quint16 port = 0);
    void close();
    quint16 port() const;
    // "http://127.0.0.1:<port>" (or https).
    QString baseUrl() const;

    // Adds a route: `method` ("GET", "POST", ...; "*" for any) and a path whose segments may be
    // "{name}" placeholders (matched segments go to Request::params). Later routes win over
    // earlier ones, so a test can override one route of a prepared fake.
    void route(const QByteArray& method, const QString& pattern, Handler handler);
    // Answer of a request that matches no route (default: 404 with a JSON error).
    void setFallback(Handler handler) { fallback_ = std::move(handler); }

    const QList<Request>& requests() const { return log_; }
    // The logged requests with this method and path (path without query).
    QList<Request> requests(const QByteArray& method, const QString& path) const;
    void clearLog() { log_.clear(); }
    // Connections accepted so far (TLS: also those whose handshake failed).
    int connectionCount() const { return connections_; }

    static QByteArray reasonPhrase(int status);

private:
    class Server;
    struct Route {
        QByteArray method;
        QStringList segments;
        Handler handler;
    };
    void serve(QTcpSocket* socket);
    void readFrom(QTcpSocket* socket);
    Response dispatch(Request& request);

    Server* server_ = nullptr;
    QList<Route> routes_;
    Handler fallback_;
    QList<Request> log_;
    QSslCertificate certificate_;
    QSslKey key_;
    bool tls_ = false;
    int connections_ = 0;
    QHash<QTcpSocket*, QByteArray> buffers_;
};
