#pragma once
// A stand-in for g15daemon on loopback: greets each connection as the daemon does, records
// every byte its client sends and sends the client what a test asks (key states). It runs
// on a thread of its own, so a client may wait on it synchronously.
#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

class FakeG15Daemon {
public:
    // Listens on 127.0.0.1:`port` (0: a free port). `greeting` is sent on each connection
    // (empty: none).
    explicit FakeG15Daemon(quint16 port = 0, QByteArray greeting = QByteArrayLiteral("G15 daemon HELLO"));
    ~FakeG15Daemon();
    FakeG15Daemon(const FakeG15Daemon&) = delete;
    FakeG15Daemon& operator=(const FakeG15Daemon&) = delete;

    bool listening() const { return listenFd_ >= 0; }
    QString error() const { return error_; }
    quint16 port() const { return port_; }

    int connections() const;
    // Everything the current client sent so far.
    QByteArray received() const;
    // Sends bytes to the current client; false without one.
    bool send(const QByteArray& bytes);
    // A little-endian 32-bit key state word (or 64-bit, as daemons built with long words send).
    static QByteArray keyState(quint32 state, bool wide = false);

private:
    void run();

    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    quint16 port_ = 0;
    QString error_;
    QByteArray greeting_;
    mutable std::mutex mutex_;
    int clientFd_ = -1;
    int connections_ = 0;
    QByteArray received_;
    std::thread thread_;
};
