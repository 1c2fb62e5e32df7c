/*
 * Serves a chat client's remote-control interface on the session D-Bus for tests. The constructor
 * attaches two adaptors to one QObject, so that single object answers both the connection calls
 * and the plug-in calls. start() exports the object under the connection path and the
 * per-connection path, then takes the service name. The destructor unregisters all three and
 * deletes the object. Both adaptors read and write FakeHexChat's public fields directly: they
 * count connects, record commands in ran, and answer from tabs, current and nick.
 */
#include "support/FakeHexChat.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QThread>

namespace {

class ConnectionAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.hexchat.connection")
public:
    ConnectionAdaptor(QObject* parent, FakeHexChat* f) : QDBusAbstractAdaptor(parent), f_(f) {}
public slots:
    QString Connect(const QString&, const QString&, const QString&, const QString&) {
        ++f_->connects;
        // The returned path is the second path start() exports, so the client's later plug-in
        // calls reach the same object.
        return QStringLiteral("/org/hexchat/Remote/1");
    }
    void Disconnect() { ++f_->disconnects; }

private:
    FakeHexChat* f_;
};

class PluginAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.hexchat.plugin")
public:
    PluginAdaptor(QObject* parent, FakeHexChat* f) : QDBusAbstractAdaptor(parent), f_(f) {}
public slots:
    void Command(const QString& command) {
        // Each command is recorded with the server and channel of tab `current`; if current is out
        // of range, both are recorded as empty strings.
        const FakeHexChat::Tab* t = tab(f_->current);
        f_->ran.append({command, t ? t->server : QString(), t ? t->channel : QString()});
    }
    QString GetInfo(const QString& id) { return id == QLatin1String("nick") ? f_->nick : QString(); }
    // Contexts are 1-based tab indexes and 0 means not found. An empty server matches any tab, and
    // channels compare ignoring case, so ("", "#Foo") finds a tab on "#foo".
    uint FindContext(const QString& server, const QString& channel) {
        for (int i = 0; i < f_->tabs.size(); ++i) {
            const auto& t = f_->tabs.at(i);
            if ((server.isEmpty() || t.server == server) && t.channel.compare(channel, Qt::CaseInsensitive) == 0)
                return uint(i + 1);
        }
        return 0;
    }
    bool SetContext(uint context) {
        if (!tab(context)) return false;
        f_->current = context;
        return true;
    }
    // Only the "channels" list exists, under handle 7. Getting it rewinds the cursor so that the
    // first ListNext moves to tab 1.
    uint ListGet(const QString& name) {
        if (name != QLatin1String("channels")) return 0;
        cursor_ = 0;
        return 7;
    }
    // Each call advances the cursor, so two tabs give true, true, false. The cursor then stays
    // past the end until ListGet or ListFree resets it, and reads made there return empty values.
    bool ListNext(uint list) { return list == 7 && ++cursor_ <= f_->tabs.size(); }
    QString ListStr(uint, const QString& field) {
        const FakeHexChat::Tab* t = tab(uint(cursor_));
        if (!t) return {};
        // A server tab (type 1) reports its server name as its channel.
        if (field == QLatin1String("channel")) return t->type == 1 ? t->server : t->channel;
        if (field == QLatin1String("server")) return t->server;
        return {};
    }
    int ListInt(uint, const QString& field) {
        const FakeHexChat::Tab* t = tab(uint(cursor_));
        if (!t) return 0;
        if (field == QLatin1String("type")) return t->type;
        if (field == QLatin1String("flags")) return t->connected ? 1 : 0;
        // The context is the cursor itself, which matches the 1-based numbering used by
        // FindContext and SetContext.
        if (field == QLatin1String("context")) return cursor_;
        return 0;
    }
    void ListFree(uint) { cursor_ = 0; }

private:
    // Maps a 1-based context to its tab; 0 and any value beyond the list give null.
    const FakeHexChat::Tab* tab(uint context) const {
        return context >= 1 && int(context) <= f_->tabs.size() ? &f_->tabs.at(int(context) - 1) : nullptr;
    }
    FakeHexChat* f_;
    int cursor_ = 0;
};

} // namespace

FakeHexChat::FakeHexChat() {
    // One remote object carries both interfaces, under the connection path and the client's path.
    connectionObject = new QObject;
    new ConnectionAdaptor(connectionObject, this);
    new PluginAdaptor(connectionObject, this);
}

FakeHexChat::~FakeHexChat() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        bus.unregisterObject(QStringLiteral("/org/hexchat/Remote/1"));
        bus.unregisterObject(QStringLiteral("/org/hexchat/Remote"));
        bus.unregisterService(QStringLiteral("org.hexchat.service"));
    }
    delete connectionObject;
}

bool FakeHexChat::start() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    if (!bus.registerObject(QStringLiteral("/org/hexchat/Remote"), connectionObject, QDBusConnection::ExportAdaptors))
        return false;
    if (!bus.registerObject(QStringLiteral("/org/hexchat/Remote/1"), connectionObject, QDBusConnection::ExportAdaptors))
        return false;
    // The client's name is one per session bus: another test run on the same bus may hold it for a
    // moment, so wait for it to come free (bounded) rather than fail.
    QDeadlineTimer deadline(20000);
    while (!bus.registerService(QStringLiteral("org.hexchat.service"))) {
        if (deadline.hasExpired()) return false;
        // Polls every 50 ms until the 20-second deadline. The two objects registered above remain
        // registered when this returns false.
        QThread::msleep(50);
    }
    return true;
}

#include "FakeHexChat.moc"
