#pragma once
// A scripted IRC server on 127.0.0.1 for tests: it accepts one client at a time, logs every line
// the client sends (CR LF removed, decoded as UTF-8) and sends whatever the test tells it to.
//
//   FakeIrcServer irc;
//   irc.listen();
//   client.connectToServer("127.0.0.1", irc.port());
//   irc.waitForLine("USER ");          // registration arrived
//   irc.welcome("[4]me_Sorvane");      // 001, 005, 376
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QTcpServer;
class QTcpSocket;

// A loopback port that refuses connections: bound but never listening, so no other program can
// take it while the object lives.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    quint16 port() const { return port_; }

private:
    int fd_ = -1;
    quint16 port_ = 0;
};

class FakeIrcServer : public QObject {
    Q_OBJECT
public:
    explicit FakeIrcServer(QObject* parent = nullptr);
    ~FakeIrcServer() override;

    bool listen();
    quint16 port() const;

    // Waits (bounded) for a client to connect.
    bool waitForClient(int timeoutMs = 5000);
    bool hasClient() const;
    // Sends raw bytes, or one line with CR LF appended.
    void sendRaw(const QByteArray& bytes);
    void sendLine(const QString& line);
    // The usual welcome: 001, the 005 announcements (`isupport`, e.g. "CHANNELLEN=50") and 376.
    void welcome(const QString& nick, const QString& isupport = QStringLiteral("CHANNELLEN=50"));

    // Every line received so far.
    const QStringList& lines() const { return lines_; }
    // Waits (bounded) for a line starting with `start`; returns it, or an empty text.
    QString waitForLine(const QString& start, int timeoutMs = 5000);
    // Closes the client's connection from the server's side.
    void dropClient();
    // Waits (bounded) until the client has closed the connection.
    bool waitForClientGone(int timeoutMs = 5000);

private:
    void onReadyRead();

    QTcpServer* server_;
    QPointer<QTcpSocket> client_;
    QByteArray buffer_;
    QStringList lines_;
    bool gone_ = false;
};
