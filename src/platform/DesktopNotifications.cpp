/*
 * Talks to the notification service over the session bus. show keeps at most one Notify call in
 * flight per title, parks the newest later notice of that title in Kind::next, and sends it once
 * the answer arrives. A notice replaces the earlier one only while that one's id is still in
 * shown_, which the ActionInvoked and NotificationClosed signals keep current; a default-action
 * click also becomes clicked. showAtExit skips all of this and sends one call without awaiting the
 * service.
 */
#include "DesktopNotifications.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QVariantMap>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// Arguments follow Notify's order: app name, replaces id, icon, summary, body, actions, hints,
// timeout; a replaces id of 0 asks for a new notice.
QDBusMessage notifyCall(const DesktopNotifications::Notice& notice, uint replaces, const QStringList& actions) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(DesktopNotifications::DesktopEntry));
    call << QString::fromLatin1(DesktopNotifications::AppName) << replaces << notice.icon << notice.title << notice.text
         << actions << hints << qint32(notice.timeoutMs);
    return call;
}

} // namespace

// Without a session bus no signals are connected, so clicked is never emitted.
DesktopNotifications::DesktopNotifications(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(actionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this, SLOT(closed(uint, uint)));
}

bool DesktopNotifications::serviceRuns() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    if (bus.interface()->isServiceRegistered(kService).value()) return true;
    return bus.interface()->activatableServiceNames().value().contains(kService);
}

bool DesktopNotifications::show(const Notice& notice) {
    if (!QDBusConnection::sessionBus().isConnected()) return false;
    // operator[] creates an empty Kind for a title's first notice; the shown code never removes
    // entries from kinds_.
    Kind& kind = kinds_[notice.title];
    if (kind.awaited) {
        kind.next = notice; // the newest of a burst replaces the one on the way
        return true;
    }
    send(notice.title, notice);
    return true;
}

void DesktopNotifications::send(const QString& title, const Notice& notice) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    Kind& kind = kinds_[title];
    // A stored id that is no longer in shown_ (closed, or never answered) is not reused; 0 makes
    // the service create a new notice.
    const uint replaces = shown_.contains(kind.id) ? kind.id : 0;
    // The default action makes the notice clickable, as the tray's balloon was.
    const QDBusMessage call = notifyCall(notice, replaces, {QStringLiteral("default"), QString()});
    // Set before the call, so show queues further notices of this title until the finished handler
    // clears it.
    kind.awaited = true;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, title](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        Kind& kind = kinds_[title];
        kind.awaited = false;
        if (!reply.isError()) {
            // When the service returns a new id, the old one leaves shown_ and clicks on it are
            // ignored; an unchanged id (a replacement) stays.
            if (kind.id != reply.value()) shown_.remove(kind.id);
            kind.id = reply.value();
            shown_.insert(kind.id);
        }
        // The queued notice is sent after success or error alike and sets awaited again, so a
        // burst costs one call per answer, not one per show.
        if (kind.next) {
            const Notice next = *kind.next;
            kind.next.reset();
            send(title, next);
        }
    });
}

void DesktopNotifications::actionInvoked(uint id, const QString& action) {
    if (!shown_.contains(id) || action != QLatin1String("default")) return;
    emit clicked();
}

void DesktopNotifications::closed(uint id, uint) {
    // A closed notice is not replaced: the next of its kind is a new one.
    shown_.remove(id);
}

bool DesktopNotifications::showAtExit(const Notice& notice) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    if (!bus.send(notifyCall(notice, 0, {}))) return false;
    // The bus answers a ping only after it has taken every message sent before it on this
    // connection: the notice is then on its way to the service, whatever the service does.
    const QDBusMessage ping = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                             QStringLiteral("/org/freedesktop/DBus"),
                                                             QStringLiteral("org.freedesktop.DBus.Peer"),
                                                             QStringLiteral("Ping"));
    // Waits at most 1000 ms; a timeout or error reply gives false even though the notice was
    // already sent.
    return bus.call(ping, QDBus::Block, 1000).type() == QDBusMessage::ReplyMessage;
}
