#pragma once
// The notification-area icon: a QSystemTrayIcon. Its balloons go to the desktop's notification
// service whenever one runs (with or without a tray host: a desktop without a tray still shows
// them), and to Qt's own tray balloon only where none runs. Mouse clicks arrive as press/release
// pairs by button. Tests divert balloons to a sink and can say whether a tray host exists.
#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QString>
#include <functional>

class DesktopNotifications;
class QSystemTrayIcon;

class SystemTray : public QObject {
    Q_OBJECT
public:
    struct Balloon {
        QString title;
        QString text;
        int kind = 0; // 0 none, 1 information, 2 warning, 3 error
        int timeoutMs = 0;
    };
    using BalloonSink = std::function<void(const Balloon&)>;

    explicit SystemTray(QObject* parent = nullptr);
    ~SystemTray() override;

    void setIcon(const QIcon& icon);
    QIcon icon() const { return icon_; }
    void setToolTip(const QString& text);
    QString toolTip() const { return toolTip_; }
    void setContextMenu(QMenu* menu);
    void setVisible(bool on);
    bool isVisible() const { return visible_; }
    void showMessage(const Balloon& balloon);
    // The freedesktop icon name of a balloon kind (0 is the program's own icon).
    static QString balloonIconName(int kind);

    // Whether a tray host (a status-notifier or system-tray owner) exists on this desktop.
    static bool available();
    // Test seams: force the availability (1 / 0, -1 the real answer); divert balloons.
    static void setAvailableOverride(int value);
    static BalloonSink setBalloonSink(BalloonSink sink);

signals:
    void mouseDown(Qt::MouseButton button);
    void mouseUp(Qt::MouseButton button);
    void balloonClicked();

private:
    QSystemTrayIcon* tray_ = nullptr;
    DesktopNotifications* notices_ = nullptr;
    QIcon icon_;
    QString toolTip_;
    bool visible_ = false;
};
