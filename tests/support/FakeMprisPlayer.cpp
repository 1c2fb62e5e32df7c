/*
 * Runs fake MPRIS players and a private D-Bus session daemon for tests. PrivateSessionBus starts a
 * dbus-daemon and reads its address. It points the environment and MprisPlayers at a named
 * connection to that daemon, and undoes all of this when destroyed. Each FakeMprisPlayer keeps a
 * State under a mutex: the test thread writes it through play, setStatus and setDesktopEntry,
 * while two adaptors on an object in the fake's own thread read it through state() whenever a bus
 * client asks for a property. Build a fake's PrivateSessionBus before calling start, because start
 * reads the bus address at that moment.
 */
#include "support/FakeMprisPlayer.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QMutexLocker>
#include <QProcess>
#include <QVariantMap>

#include "platform/MprisPlayers.h"

namespace {

// Exports Identity and DesktopEntry read-only. Each read takes a fresh locked copy of the fake's
// state, so a value set by the test shows on the next property Get.
class RootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
public:
    RootAdaptor(QObject* parent, const FakeMprisPlayer* f) : QDBusAbstractAdaptor(parent), f_(f) {}
    QString identity() const { return f_->state().identity; }
    QString desktopEntry() const { return f_->state().desktopEntry; }

private:
    const FakeMprisPlayer* f_;
};

// Exports PlaybackStatus and Metadata. It runs in the fake's thread, and so it reaches the state
// only through the mutex-guarded state().
class PlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
public:
    PlayerAdaptor(QObject* parent, const FakeMprisPlayer* f) : QDBusAbstractAdaptor(parent), f_(f) {}
    QString playbackStatus() const { return f_->state().status; }
    QVariantMap metadata() const {
        // Takes one copy so that all the keys come from the same moment, even if the test thread
        // changes the state between reads.
        const FakeMprisPlayer::State s = f_->state();
        QVariantMap m;
        // The track id is always present. Each xesam key is left out when its field is empty, so a
        // player with no title shows no xesam:title at all.
        m.insert(QStringLiteral("mpris:trackid"),
                 QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/Track/1"))));
        if (!s.artists.isEmpty()) m.insert(QStringLiteral("xesam:artist"), s.artists);
        if (!s.title.isEmpty()) m.insert(QStringLiteral("xesam:title"), s.title);
        if (!s.url.isEmpty()) m.insert(QStringLiteral("xesam:url"), s.url);
        return m;
    }

private:
    const FakeMprisPlayer* f_;
};

// Numbers the fakes' connection names ("fake-mpris-0", "fake-mpris-1", …). Qt shares connections
// of the same name, so each fake needs its own to appear as a separate client.
QAtomicInt connectionCount;

} // namespace

// The old address is kept so the destructor can put it back; an empty value means it was unset.
PrivateSessionBus::PrivateSessionBus() : oldAddress_(qgetenv("DBUS_SESSION_BUS_ADDRESS")) {
    daemon_ = new QProcess;
    daemon_->start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    // On a start failure, connectionName_ stays empty and ok_ stays false, so the destructor
    // leaves MprisPlayers alone.
    if (!daemon_->waitForStarted(10000)) return;
    QByteArray address;
    while (!address.contains('\n') && daemon_->waitForReadyRead(10000)) address += daemon_->readAllStandardOutput();
    address = address.trimmed();
    if (address.isEmpty()) return;
    // Fakes started from now on connect here. The program's player calls go through a connection
    // of this bus too: the process's own session connection may be on another bus already (an
    // earlier test of the same process used it), and Qt keeps it for the whole process.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    connectionName_ = QStringLiteral("private-session-bus-%1").arg(QCoreApplication::applicationPid());
    const QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(address), connectionName_);
    // Requires the connection to have a bus interface as well as a socket, which shows that the
    // daemon answered the connection's hello.
    ok_ = bus.isConnected() && bus.interface();
    // The previous connection name is returned and kept so the destructor can restore it.
    oldConnection_ = MprisPlayers::setConnectionName(connectionName_);
}

PrivateSessionBus::~PrivateSessionBus() {
    // Restores MprisPlayers before dropping the connection, so the player calls never name a
    // connection that is gone.
    if (!connectionName_.isEmpty()) {
        MprisPlayers::setConnectionName(oldConnection_);
        QDBusConnection::disconnectFromBus(connectionName_);
    }
    daemon_->kill();
    daemon_->waitForFinished(10000);
    delete daemon_;
    // An empty old address means the variable was unset before the daemon started, so it is
    // removed rather than set to an empty value.
    if (oldAddress_.isEmpty())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", oldAddress_);
}

FakeMprisPlayer::FakeMprisPlayer(const QString& name, const QString& identity)
    : busName_(QStringLiteral("org.mpris.MediaPlayer2.") + name),
      connectionName_(QStringLiteral("fake-mpris-%1").arg(connectionCount.fetchAndAddRelaxed(1))) {
    state_.identity = identity;
    object_ = new QObject;
    // Both adaptors are children of object_ and are deleted with it. Each holds a const pointer
    // back to this fake, which must outlive them.
    new RootAdaptor(object_, this);
    new PlayerAdaptor(object_, this);
    // From here on, bus calls to the object are dispatched in thread_. A blocking call from the
    // test's thread is therefore still answered while that thread waits.
    object_->moveToThread(&thread_);
    thread_.start();
}

FakeMprisPlayer::~FakeMprisPlayer() {
    // connected_ is also true after a failed start, so even a half-made named connection is
    // released.
    if (connected_) {
        QDBusConnection bus(connectionName_);
        bus.unregisterService(busName_);
        bus.unregisterObject(QStringLiteral("/org/mpris/MediaPlayer2"));
        QDBusConnection::disconnectFromBus(connectionName_);
    }
    // The object goes in its own thread, as the thread ends.
    object_->deleteLater();
    thread_.quit();
    thread_.wait();
}

bool FakeMprisPlayer::start() {
    // By the address of the moment: the D-Bus library keeps the first session address it read.
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    QDBusConnection bus = address.isEmpty()
                              ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)
                              : QDBusConnection::connectToBus(QString::fromUtf8(address), connectionName_);
    // Set before any check, so the destructor disconnects the named connection whatever step fails
    // below.
    connected_ = true;
    if (!bus.isConnected()) return false;
    if (!bus.registerObject(QStringLiteral("/org/mpris/MediaPlayer2"), object_, QDBusConnection::ExportAdaptors))
        return false;
    // Fails when another connection already owns the name, for example a second fake built with
    // the same name.
    return bus.registerService(busName_);
}

void FakeMprisPlayer::play(const QStringList& artists, const QString& title, const QString& url) {
    // The whole update happens under the lock, so a Metadata read never mixes an old title with
    // new artists.
    QMutexLocker lock(&mutex_);
    state_.status = QStringLiteral("Playing");
    state_.artists = artists;
    state_.title = title;
    state_.url = url;
}

void FakeMprisPlayer::setDesktopEntry(const QString& entry) {
    QMutexLocker lock(&mutex_);
    state_.desktopEntry = entry;
}

void FakeMprisPlayer::setStatus(const QString& status) {
    QMutexLocker lock(&mutex_);
    state_.status = status;
}

FakeMprisPlayer::State FakeMprisPlayer::state() const {
    // Returns a copy, so the caller keeps reading it after the lock is released.
    QMutexLocker lock(&mutex_);
    return state_;
}

#include "FakeMprisPlayer.moc"
