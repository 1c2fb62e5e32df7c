#pragma once
// A small desktop notification service (org.freedesktop.Notifications) on a connection of its
// own to the test's private session bus: it records every Notify call and can play a click on
// a notice.
#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class FakeNotificationServer : public QObject {
    Q_OBJECT
public:
    struct Notify {
        QString appName;
        uint replacesId = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeoutMs = 0;
        uint id = 0;
    };

    FakeNotificationServer();
    ~FakeNotificationServer() override;
    // Connects and takes the service name; false when there is no session bus or the name is
    // taken.
    bool start();

    const QList<Notify>& received() const { return received_; }
    // The notices the service shows now: one per id, each as its last Notify left it.
    QList<Notify> onScreen() const;
    // The service says the user clicked the notice's action.
    void click(uint id, const QString& action = QStringLiteral("default"));

    // The service's own methods (called over the bus).
    uint notify(const Notify& n);

private:
    QDBusConnection bus_;
    QObject* object_ = nullptr;
    QList<Notify> received_;
    uint next_ = 0;
};
