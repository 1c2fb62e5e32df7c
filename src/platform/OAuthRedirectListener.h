#pragma once
// The small web server that receives the browser's redirect at the end of a sign-in. It listens
// on the loopback addresses only (127.0.0.1 and ::1, on one port), reads each request's line and
// headers, and answers it with a page the owner supplies or with "404 Not Found".
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

class OAuthRedirectListener : public QObject {
    Q_OBJECT
public:
    // Called for every request with its path (percent-decoded) and its raw query text (without
    // "?"). A returned body is sent as "200 OK" (HTML); no value gives the default "404" answer.
    using Handler = std::function<std::optional<QByteArray>(const QString& path, const QString& query)>;

    explicit OAuthRedirectListener(QObject* parent = nullptr);
    ~OAuthRedirectListener() override;

    void setHandler(Handler handler) { handler_ = std::move(handler); }

    // Starts listening on `port` of both loopback addresses (0 picks a free port, the same for
    // both). False when 127.0.0.1 cannot be bound, or when another program holds the port on ::1
    // (a browser resolving "localhost" to ::1 would reach it instead). Restarts when running.
    bool listen(quint16 port);
    void close();
    bool isListening() const;
    // The port actually listened on (0 when not listening).
    quint16 port() const { return port_; }
    QString errorString() const { return error_; }

private:
    bool listenOnce(quint16 port);
    void accept(QTcpServer* server);
    void readFrom(QTcpSocket* socket);

    Handler handler_;
    QList<QTcpServer*> servers_;
    quint16 port_ = 0;
    QString error_;
};
