#include "platform/MprisPlayers.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QVariantMap>

namespace {

constexpr int CallTimeoutMs = 1000;
const QString ObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// A D-Bus variant as a plain value (nested variants and marshalled maps unwrapped).
QVariant plain(const QVariant& v) {
    if (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        return plain(v.value<QDBusVariant>().variant());
    if (v.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument arg = v.value<QDBusArgument>();
        if (arg.currentType() == QDBusArgument::MapType) {
            QVariantMap map;
            arg >> map;
            return map;
        }
        if (arg.currentType() == QDBusArgument::ArrayType) {
            QStringList list;
            arg >> list;
            return list;
        }
    }
    return v;
}

// Properties.GetAll of one interface; empty when the player does not answer in time.
QVariantMap allProperties(const QString& busName, const QString& interface) {
    QDBusMessage call = QDBusMessage::createMethodCall(busName, ObjectPath, PropertiesInterface,
                                                       QStringLiteral("GetAll"));
    call << interface;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, CallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return plain(reply.arguments().first()).toMap();
}

QStringList textList(const QVariant& v) {
    const QVariant p = plain(v);
    if (p.userType() == QMetaType::QString) return {p.toString()};
    return p.toStringList();
}

} // namespace

QString MprisPlayer::song() const {
    const QString t = title.trimmed();
    if (t.isEmpty()) return {};
    QStringList named;
    for (const QString& a : artists)
        if (!a.trimmed().isEmpty()) named << a.trimmed();
    return named.isEmpty() ? t : named.join(QStringLiteral(", ")) + QStringLiteral(" - ") + t;
}

namespace MprisPlayers {

QStringList names() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return {};
    const QDBusReply<QStringList> reply = bus.interface()->registeredServiceNames();
    if (!reply.isValid()) return {};
    QStringList out;
    for (const QString& n : reply.value())
        if (n.startsWith(QLatin1String(BusPrefix)) && n.size() > int(sizeof(BusPrefix)) - 1) out << n;
    out.sort();
    return out;
}

bool runs(const QString& shortName) {
    const QString exact = QLatin1String(BusPrefix) + shortName;
    for (const QString& n : names())
        if (n.compare(exact, Qt::CaseInsensitive) == 0 ||
            n.startsWith(exact + QLatin1String(".instance"), Qt::CaseInsensitive))
            return true;
    return false;
}

MprisPlayer read(const QString& busName) {
    MprisPlayer p;
    p.busName = busName;
    const QVariantMap root = allProperties(busName, QStringLiteral("org.mpris.MediaPlayer2"));
    p.identity = plain(root.value(QStringLiteral("Identity"))).toString().trimmed();
    if (p.identity.isEmpty()) {
        p.identity = busName.mid(int(sizeof(BusPrefix)) - 1);
        const int instance = p.identity.indexOf(QLatin1Char('.'));
        if (instance > 0) p.identity.truncate(instance);
    }
    const QVariantMap player = allProperties(busName, QStringLiteral("org.mpris.MediaPlayer2.Player"));
    p.playbackStatus = plain(player.value(QStringLiteral("PlaybackStatus"))).toString();
    const QVariantMap meta = plain(player.value(QStringLiteral("Metadata"))).toMap();
    p.artists = textList(meta.value(QStringLiteral("xesam:artist")));
    p.title = plain(meta.value(QStringLiteral("xesam:title"))).toString();
    p.url = plain(meta.value(QStringLiteral("xesam:url"))).toString();
    return p;
}

QList<MprisPlayer> players() {
    QList<MprisPlayer> out;
    for (const QString& n : names()) out << read(n);
    return out;
}

} // namespace MprisPlayers
