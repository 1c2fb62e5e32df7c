/*
 * Reads MPRIS players from D-Bus. names lists the bus names that start with BusPrefix. read asks
 * one player for the GetAll properties of the root and Player interfaces and copies them into an
 * MprisPlayer, and players does this for each name. plain unwraps the QDBusVariant and
 * QDBusArgument values QtDBus returns for variants and nested maps. Every call goes through bus(),
 * which is the session bus unless setConnectionName has named another connection. isWebBrowser
 * matches names first and reads the player's desktop file last.
 */
#include "platform/MprisPlayers.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QVariantMap>

#include <utility>

namespace {

// Applies to each GetAll; read makes two, so a hung player holds it for about two seconds.
constexpr int CallTimeoutMs = 1000;

// Backs setConnectionName; empty selects the session bus.
QString& connectionName() {
    static QString name;
    return name;
}

QDBusConnection bus() {
    // QDBusConnection(name) looks up a connection already registered under that name; it does not
    // open one.
    return connectionName().isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(connectionName());
}
const QString ObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// A D-Bus variant as a plain value (nested variants and marshalled maps unwrapped).
QVariant plain(const QVariant& v) {
    // Recursing unwraps a variant held inside another variant.
    if (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        return plain(v.value<QDBusVariant>().variant());
    if (v.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument arg = v.value<QDBusArgument>();
        // Maps such as Metadata come as marshalled dictionaries, and lists such as xesam:artist as
        // arrays; other arguments are returned unchanged.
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
    const QDBusMessage reply = bus().call(call, QDBus::Block, CallTimeoutMs);
    // An error reply, a time-out or an empty reply gives an empty map, so read then fills in empty
    // fields.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return plain(reply.arguments().first()).toMap();
}

QStringList textList(const QVariant& v) {
    const QVariant p = plain(v);
    // A single string is accepted and becomes a one-element list.
    if (p.userType() == QMetaType::QString) return {p.toString()};
    return p.toStringList();
}

// Names browsers go by on the bus, in desktop file names and in their own names. A name counts when
// it is one of these, or one of these followed by "-" and a variant ("firefox-esr",
// "google-chrome-stable", "brave-browser").
bool namesBrowser(const QString& name) {
    static const QStringList browsers = {
        QStringLiteral("firefox"),   QStringLiteral("chromium"),      QStringLiteral("chrome"),
        QStringLiteral("google-chrome"), QStringLiteral("brave"),     QStringLiteral("edge"),
        QStringLiteral("microsoft-edge"), QStringLiteral("opera"),    QStringLiteral("vivaldi"),
        QStringLiteral("epiphany"),  QStringLiteral("falkon"),        QStringLiteral("konqueror"),
        QStringLiteral("midori"),    QStringLiteral("qutebrowser"),   QStringLiteral("librewolf"),
        QStringLiteral("waterfox"),  QStringLiteral("seamonkey"),     QStringLiteral("palemoon"),
        QStringLiteral("iceweasel"), QStringLiteral("icecat"),        QStringLiteral("yandex-browser")};
    // "firefox-esr" matches "firefox": its size 11 exceeds 8, position 7 holds "-" and the prefix
    // matches. "firefox-" alone fails the size test, and "Firefox" matches because the comparison
    // ignores case.
    for (const QString& b : browsers)
        if (name.compare(b, Qt::CaseInsensitive) == 0 ||
            (name.size() > b.size() + 1 && name.at(b.size()) == QLatin1Char('-') &&
             name.startsWith(b, Qt::CaseInsensitive)))
            return true;
    return false;
}

// Whether the desktop file `entry`.desktop (in the applications folders of the XDG data folders)
// lists WebBrowser among its categories.
bool desktopFileIsBrowser(const QString& entry) {
    // A name with "/" is refused so it cannot reach outside the applications folders; locate
    // yields an empty path when no file is found.
    if (entry.isEmpty() || entry.contains(QLatin1Char('/'))) return false;
    QFile file(QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entry + QStringLiteral(".desktop")));
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly)) return false;
    bool inEntry = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(64 * 1024).trimmed();
        if (line.startsWith('[')) {
            // Only keys in the [Desktop Entry] group count; Categories keys in other groups are
            // skipped.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry || !line.startsWith("Categories")) continue;
        const int eq = line.indexOf('=');
        if (eq < 0 || line.left(eq).trimmed() != "Categories") continue;
        // The first Categories key decides: "Categories=Network;WebBrowser;" split at ";" contains
        // WebBrowser. Keys like "Categories[x]" fail the comparison above and are skipped.
        return line.mid(eq + 1).split(';').contains("WebBrowser");
    }
    return false;
}

} // namespace

// sizeof(BusPrefix) counts the terminating zero, hence the minus one. The name checks come before
// the desktop-file read, which needs a file lookup.
bool MprisPlayer::isWebBrowser() const {
    // "org.mpris.MediaPlayer2.firefox.instance_1_84": the part after the prefix, before any instance.
    const QString shortName = busName.mid(int(sizeof(MprisPlayers::BusPrefix)) - 1).section(QLatin1Char('.'), 0, 0);
    // "firefox-esr", "org.gnome.Epiphany": the last dotted part names the program.
    const QString entryName = desktopEntry.section(QLatin1Char('.'), -1);
    if (namesBrowser(shortName) || namesBrowser(entryName)) return true;
    // The identity splits into runs of letters and hyphens, so "Mozilla Firefox" gives "Mozilla"
    // and "Firefox", and the second matches.
    static const QRegularExpression words(QStringLiteral("[^A-Za-z-]+"));
    for (const QString& word : identity.split(words, Qt::SkipEmptyParts))
        if (namesBrowser(word)) return true;
    return desktopFileIsBrowser(desktopEntry);
}

QString MprisPlayer::song() const {
    // With artists {"A", " ", "B"} and title "T", the blank artist is dropped and the result is
    // "A, B - T".
    const QString t = title.trimmed();
    if (t.isEmpty()) return {};
    QStringList named;
    for (const QString& a : artists)
        if (!a.trimmed().isEmpty()) named << a.trimmed();
    return named.isEmpty() ? t : named.join(QStringLiteral(", ")) + QStringLiteral(" - ") + t;
}

namespace MprisPlayers {

QStringList names() {
    QDBusConnection connection = bus();
    if (!connection.isConnected() || !connection.interface()) return {};
    const QDBusReply<QStringList> reply = connection.interface()->registeredServiceNames();
    if (!reply.isValid()) return {};
    QStringList out;
    for (const QString& n : reply.value())
        if (n.startsWith(QLatin1String(BusPrefix)) && n.size() > int(sizeof(BusPrefix)) - 1) out << n;
    out.sort();
    return out;
}

bool runs(const QString& shortName) {
    // "vlc" matches org.mpris.MediaPlayer2.vlc and ….vlc.instance42, but not ….vlcx.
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
    // "org.mpris.MediaPlayer2.vlc.instance42" with no Identity gives "vlc".
    if (p.identity.isEmpty()) {
        p.identity = busName.mid(int(sizeof(BusPrefix)) - 1);
        const int instance = p.identity.indexOf(QLatin1Char('.'));
        if (instance > 0) p.identity.truncate(instance);
    }
    p.desktopEntry = plain(root.value(QStringLiteral("DesktopEntry"))).toString().trimmed();
    const QVariantMap player = allProperties(busName, QStringLiteral("org.mpris.MediaPlayer2.Player"));
    // Stays empty when the Player call fails, so playing() is false.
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

QString setConnectionName(const QString& name) {
    // std::exchange stores the new name and returns the old one, so a test can restore it.
    return std::exchange(connectionName(), name);
}

} // namespace MprisPlayers
