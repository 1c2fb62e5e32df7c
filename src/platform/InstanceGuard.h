#pragma once
// Tells the first running instance of the program from later ones and lets a later instance
// talk to the first. A lock file in the user's runtime folder decides who is first (the lock is
// freed by the system when its holder dies, so a crash never blocks the next start); the first
// instance listens on a local socket beside it that only the same user can reach.
//
// A later instance that keeps running (several instances allowed) listens on a socket of its own
// and registers with the first. When the first ends it hands the guard over to the newest
// registered instance still running, so a later start still finds a running instance.
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class QLocalServer;
class QLocalSocket;

class InstanceGuard : public QObject {
    Q_OBJECT
public:
    // Every message carries this marker; anything else is dropped.
    static constexpr quint32 Marker = 71421;
    // Longest message accepted (a theme path and a window title fit many times).
    static constexpr qint64 MaxMessage = 64 * 1024;

    // `folder` holds the lock file and the sockets; empty = the default folders (below).
    explicit InstanceGuard(const QString& name = QStringLiteral("Sorvane2"), const QString& folder = {}, QObject* parent = nullptr);
    // The folders to try, in order: the first one that can hold a private guard is used.
    InstanceGuard(const QString& name, const QStringList& folders, QObject* parent = nullptr);
    ~InstanceGuard() override;

    // The folders tried by default: the user's runtime folder (XDG_RUNTIME_DIR, when it is an
    // absolute path), then private folders of our own in the temporary folder and in the
    // user's cache folder, which stand in when the runtime folder is missing or unusable.
    static QStringList defaultFolders();

    // Tries to become the first instance. Returns true when this is the first instance (it then
    // listens for later ones); false when another instance holds the guard. When no folder can
    // hold a guard (`unavailable()` is then true) it also returns true: the program runs
    // without a guard.
    bool acquire();
    bool isFirst() const { return first_; }
    bool unavailable() const { return unavailable_; }
    // Why the folders tried could not hold a guard.
    QString unavailableReason() const { return reason_; }
    // The process id the guard's lock names as its holder; 0 when it names none.
    qint64 holderPid() const;
    // The folder the guard lives in (empty before `acquire`, or without a guard).
    QString folder() const { return folder_; }

    // From a later instance: asks the first to come to the front (`raise`) and, when `param` is
    // not empty, hands it the parameter together with this instance's window title. Waits until
    // the first has handled it. Returns false when no first instance answered.
    bool sendActivate(bool raise, const QString& title, const QString& param, int timeoutMs = 5000);

    // From a later instance that keeps running: listens on its own socket and registers with the
    // first, so that it can take over the guard when the first ends.
    bool registerAsLater(int timeoutMs = 3000);

    // Gives the guard up. The first instance hands it over to the newest registered instance
    // still running; a later instance only stops listening.
    void release();

signals:
    // Received by the first instance from a later one.
    void activateRequested(bool raise, const QString& title, const QString& param);
    // This later instance has become the first.
    void tookOver();

private:
    enum Command : quint8 { Activate = 1, Register = 2, TakeOver = 3 };

    QString path(const QString& suffix) const;
    // True when `folder` can hold this guard: an absolute path to a folder of this user that
    // no one else may write to (created 0700 when missing), short enough for socket names.
    bool usableFolder(const QString& folder, QString* why) const;
    // Tries the guard in one folder: 1 first, 0 another instance holds it, -1 this folder
    // cannot hold it.
    int acquireIn(const QString& folder, QString* why);
    bool listenOn(const QString& socketPath);
    bool send(const QString& socketPath, const QByteArray& body, int timeoutMs);
    void onNewConnection();
    void handle(QLocalSocket* socket, const QByteArray& body);
    void takeOver(const QStringList& others);

    QString name_;
    QStringList folders_;
    QString folder_;
    bool unavailable_ = false;
    QString reason_;
    std::unique_ptr<QLockFile> lock_;
    QPointer<QLocalServer> server_;
    QString ownSocket_;      // a later instance's own socket
    QStringList laterOnes_;  // sockets of registered later instances, oldest first
    bool first_ = false;
};
