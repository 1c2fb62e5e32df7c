/*
 * Wraps one QSystemTrayIcon and one DesktopNotifications, both owned by this object. Clicks on the
 * icon become press/release signal pairs, and clicks on either kind of balloon arrive as
 * balloonClicked. Balloons go first to a test sink if one is set, then to the notification
 * service, and otherwise to Qt's tray balloon. Two file-level statics override tray availability
 * and capture balloons for every instance.
 */
#include "SystemTray.h"

#include <QSystemTrayIcon>

#include "DesktopNotifications.h"

namespace {
// -1 asks Qt for the real answer; 1 and 0 force yes or no.
int availableOverride = -1;
SystemTray::BalloonSink balloonSink;
} // namespace

SystemTray::SystemTray(QObject* parent) : QObject(parent) {
    tray_ = new QSystemTrayIcon(this);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        // Each activation sends an immediate press and then a release; Trigger and DoubleClick
        // both count as the left button, and any other reason sends nothing.
        switch (r) {
        case QSystemTrayIcon::Trigger:
        case QSystemTrayIcon::DoubleClick:
            emit mouseDown(Qt::LeftButton);
            emit mouseUp(Qt::LeftButton);
            break;
        case QSystemTrayIcon::MiddleClick:
            emit mouseDown(Qt::MiddleButton);
            emit mouseUp(Qt::MiddleButton);
            break;
        case QSystemTrayIcon::Context:
            emit mouseDown(Qt::RightButton);
            emit mouseUp(Qt::RightButton);
            break;
        default:
            break;
        }
    });
    connect(tray_, &QSystemTrayIcon::messageClicked, this, &SystemTray::balloonClicked);
    notices_ = new DesktopNotifications(this);
    // Clicks on the service's notices and on Qt's balloons both end in balloonClicked.
    connect(notices_, &DesktopNotifications::clicked, this, &SystemTray::balloonClicked);
}

SystemTray::~SystemTray() = default;

void SystemTray::setIcon(const QIcon& icon) {
    icon_ = icon;
    tray_->setIcon(icon);
}

void SystemTray::setToolTip(const QString& text) {
    toolTip_ = text;
    tray_->setToolTip(text);
}

void SystemTray::setContextMenu(QMenu* menu) { tray_->setContextMenu(menu); }

void SystemTray::setVisible(bool on) {
    visible_ = on;
    // The wish is stored even without a tray host, so isVisible reports it.
    if (available()) tray_->setVisible(on);
}

void SystemTray::showMessage(const Balloon& b) {
    if (balloonSink) {
        balloonSink(b);
        return;
    }
    // Kinds outside 0–3 become 0; the same number also picks Qt's MessageIcon.
    const int kind = (b.kind >= 0 && b.kind <= 3) ? b.kind : 0;
    // Qt's balloon is used when the service is absent or refuses the notice.
    if (DesktopNotifications::serviceRuns() && notices_->show({b.title, b.text, balloonIconName(kind), b.timeoutMs}))
        return;
    tray_->showMessage(b.title, b.text, QSystemTrayIcon::MessageIcon(kind), b.timeoutMs);
}

QString SystemTray::balloonIconName(int kind) {
    switch (kind) {
    case 1: return QStringLiteral("dialog-information");
    case 2: return QStringLiteral("dialog-warning");
    case 3: return QStringLiteral("dialog-error");
    default: return QString::fromLatin1(DesktopNotifications::DesktopEntry);
    }
}

bool SystemTray::available() {
    if (availableOverride >= 0) return availableOverride == 1;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemTray::setAvailableOverride(int value) { availableOverride = value; }

SystemTray::BalloonSink SystemTray::setBalloonSink(BalloonSink sink) {
    BalloonSink old = std::move(balloonSink);
    balloonSink = std::move(sink);
    return old;
}
