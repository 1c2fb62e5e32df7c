#pragma once
// The desktop's notification service (org.freedesktop.Notifications on the session bus): the
// program's balloons go there whenever such a service runs or can be started by the bus, with or
// without a tray. A click on a notice's default action comes back as `clicked`.
#include <QObject>
#include <QSet>
#include <QString>

class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    struct Notice {
        QString title;
        QString text;
        QString icon;       // a freedesktop icon name
        int timeoutMs = -1; // -1: the service's own time
    };

    explicit DesktopNotifications(QObject* parent = nullptr);

    // Whether the session bus has the service now, or can start it on the first call.
    static bool serviceRuns();
    // Sends the notice without waiting for the answer; false when no session bus is there.
    bool show(const Notice& notice);

    // The application's name and desktop entry as the service shows them.
    static constexpr const char* AppName = "Sorvane";
    static constexpr const char* DesktopEntry = "sorvane2";

signals:
    void clicked();

private slots:
    void actionInvoked(uint id, const QString& action);
    void closed(uint id, uint reason);

private:
    QSet<uint> shown_; // ids of notices of ours the service still shows
};
