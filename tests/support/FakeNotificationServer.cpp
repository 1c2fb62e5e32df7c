/*
 * Implements a fake desktop notification service on a named connection to the session bus. The
 * constructor connects and builds the exported object, and start then publishes that object and
 * waits in the bus's queue until this connection owns the service name. Calls arriving over the
 * bus reach notify, which appends each request to received_ and gives it an id. onScreen folds the
 * requests into one entry per id, and click broadcasts an ActionInvoked signal the way a real
 * service does when the user clicks.
 */
#include "support/FakeNotificationServer.h"

#include <algorithm>

#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include "support/TestUtil.h"

namespace {

// A fixed name: the destructor drops the connection by it, so only one server per process can be
// live at a time.
const char* const ConnectionName = "sorvane-fake-notifications";

class NotificationsAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    NotificationsAdaptor(QObject* parent, FakeNotificationServer* f) : QDBusAbstractAdaptor(parent), f_(f) {}
public slots:
    // The id field is left at 0 here; notify assigns the real one.
    uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout) {
        return f_->notify({appName, replacesId, icon, summary, body, actions, hints, timeout, 0});
    }
    // Reports "actions" and "body", so a client that checks capabilities will send actions and
    // body text.
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
    // Closing is accepted but has no effect, so the notice stays in received_ and in onScreen.
    void CloseNotification(uint) {}
    // QtDBus sends the non-const reference arguments back as extra output values after the
    // returned name.
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
        vendor = QStringLiteral("tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("fake");
    }

private:
    FakeNotificationServer* f_;
};

} // namespace

FakeNotificationServer::FakeNotificationServer()
    : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QString::fromLatin1(ConnectionName))) {
    object_ = new QObject;
    new NotificationsAdaptor(object_, this);
}

FakeNotificationServer::~FakeNotificationServer() {
    if (bus_.isConnected()) {
        bus_.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        bus_.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    }
    delete object_;
    // Disconnecting is needed as well as unregistering, or the next server of this name would
    // reuse the same connection.
    QDBusConnection::disconnectFromBus(QString::fromLatin1(ConnectionName));
}

bool FakeNotificationServer::start() {
    if (!bus_.isConnected()) return false;
    if (!bus_.registerObject(QStringLiteral("/org/freedesktop/Notifications"), object_, QDBusConnection::ExportAdaptors))
        return false;
    // Test programs running side by side share the session bus: wait in the queue for the name
    // while another test's server holds it.
    const QString name = QStringLiteral("org.freedesktop.Notifications");
    QDBusConnectionInterface* bus = bus_.interface();
    // QueueService puts this connection in line behind any current owner. DontAllowReplacement
    // keeps later servers from taking the name away while a test runs.
    if (!bus || !bus->registerService(name, QDBusConnectionInterface::QueueService,
                                      QDBusConnectionInterface::DontAllowReplacement)
                     .isValid())
        return false;
    // Success means the owner of the name is this connection's unique name. The wait lasts up to
    // 60 seconds, for another test's server to finish.
    return TestUtil::waitUntil([&] { return bus->serviceOwner(name).value() == bus_.baseService(); }, 60000);
}

uint FakeNotificationServer::notify(const Notify& n) {
    received_.append(n);
    // As the service does: a notice naming one it gave keeps that one's id and takes its place.
    const bool replaces = n.replacesId != 0 && n.replacesId <= next_;
    received_.last().id = replaces ? n.replacesId : ++next_;
    return received_.last().id;
}

QList<FakeNotificationServer::Notify> FakeNotificationServer::onScreen() const {
    QList<Notify> out;
    // Each entry keeps the place of its first Notify but the content of its last. With ids 1, 2, 1
    // received, the result is [third, second].
    for (const Notify& n : received_) {
        auto same = std::find_if(out.begin(), out.end(), [&](const Notify& o) { return o.id == n.id; });
        if (same != out.end()) *same = n;
        else out << n;
    }
    return out;
}

void FakeNotificationServer::click(uint id, const QString& action) {
    // A broadcast from the server's own connection, carrying the notice id and the action key as
    // the client expects.
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                     QStringLiteral("org.freedesktop.Notifications"),
                                                     QStringLiteral("ActionInvoked"));
    signal << id << action;
    bus_.send(signal);
}

#include "FakeNotificationServer.moc"
