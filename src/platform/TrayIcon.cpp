/*
 * Wraps a QSystemTrayIcon and reports each activation as a press and release of a mouse button.
 * Two settings at file level apply to every instance: an availability override that decides
 * whether setVisible reaches the tray, and a balloon sink that takes messages in place of the
 * tray.
 */
#include "TrayIcon.h"

#include <QSystemTrayIcon>

namespace {
// -1 asks Qt; 0 or 1 forces the answer.
int availableOverride = -1;
TrayIcon::BalloonSink balloonSink;
} // namespace

TrayIcon::TrayIcon(QObject* parent) : QObject(parent) {
    tray_ = new QSystemTrayIcon(this);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        switch (r) {
        case QSystemTrayIcon::Trigger:
        // A double click is reported as one left click, the same as a single trigger.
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
    connect(tray_, &QSystemTrayIcon::messageClicked, this, &TrayIcon::balloonClicked);
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::setIcon(const QIcon& icon) {
    icon_ = icon;
    tray_->setIcon(icon);
}

void TrayIcon::setToolTip(const QString& text) {
    toolTip_ = text;
    tray_->setToolTip(text);
}

void TrayIcon::setContextMenu(QMenu* menu) { tray_->setContextMenu(menu); }

void TrayIcon::setVisible(bool on) {
    // The wish is stored even when no tray exists.
    visible_ = on;
    if (available()) tray_->setVisible(on);
}

void TrayIcon::showMessage(const Balloon& b) {
    if (balloonSink) {
        balloonSink(b);
        return;
    }
    // Kinds outside 0-3, MessageIcon's range, become 0.
    const int kind = (b.kind >= 0 && b.kind <= 3) ? b.kind : 0;
    tray_->showMessage(b.title, b.text, QSystemTrayIcon::MessageIcon(kind), b.timeoutMs);
}

bool TrayIcon::available() {
    if (availableOverride >= 0) return availableOverride == 1;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::setAvailableOverride(int value) { availableOverride = value; }

TrayIcon::BalloonSink TrayIcon::setBalloonSink(BalloonSink sink) {
    // The previous sink is handed back so the caller can put it back.
    BalloonSink old = std::move(balloonSink);
    balloonSink = std::move(sink);
    return old;
}
