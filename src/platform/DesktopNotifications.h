#pragma once
// The desktop's notification service (org.freedesktop.Notifications on the session bus): the
// program's balloons go there whenever such a service runs or can be started by the bus, with or
// without a tray. A click on a notice's default action comes back as `clicked`. A notice replaces
// the last one of its kind (the same title) while that one is shown, so a repeated failure is
// one notice on the screen, never a stack.
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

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
    // Sends the notice without waiting for the answer; false when no session bus is there. While
    // the service has not yet answered for the last notice of the same title, the newest such
    // notice waits and then replaces it.
    bool show(const Notice& notice);

    // Sends one notice as the program ends: nothing is replaced, no click comes back, and no
    // answer of the service is awaited; only the bus's receipt of the notice (at most a second), so
    // that it has left the program before the program is gone. False when no session bus is there.
    static bool showAtExit(const Notice& notice);

    // The application's name and desktop entry as the service shows them.
    static constexpr const char* AppName = "Sorvane";
    static constexpr const char* DesktopEntry = "sorvane2";

signals:
    void clicked();

private slots:
    void actionInvoked(uint id, const QString& action);
    void closed(uint id, uint reason);

private:
    // The last notice of one title: its id while shown, whether its answer is awaited, and the
    // notice that replaces it once the answer comes.
    struct Kind {
        uint id = 0;
        bool awaited = false;
        std::optional<Notice> next;
    };
    void send(const QString& title, const Notice& notice);

    QSet<uint> shown_; // ids of notices of ours the service still shows
    QHash<QString, Kind> kinds_;
};
