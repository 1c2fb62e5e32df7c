#pragma once
// A music player as MPRIS 2 shows it on the session bus, for tests: the name
// org.mpris.MediaPlayer2.<name> with the object /org/mpris/MediaPlayer2 carrying the root interface
// (Identity) and the player interface (PlaybackStatus, Metadata with xesam:artist, xesam:title and
// xesam:url). Each fake has its own bus connection and answers from its own thread, as a separate
// program would, so the program's blocking calls reach it through the bus daemon.
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>

class QObject;
class QProcess;

// A session bus of the test's own: starts a dbus-daemon, points DBUS_SESSION_BUS_ADDRESS at it (for
// the fakes made while it lives) and the program's player calls (MprisPlayers) at a connection to
// it, so players of other tests running at the same time, or of the desktop, stay out of sight.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;
    // The bus runs and the player calls go to it.
    bool ok() const { return ok_; }

private:
    QProcess* daemon_ = nullptr;
    QByteArray oldAddress_;
    QString connectionName_;
    QString oldConnection_;
    bool ok_ = false;
};

class FakeMprisPlayer {
public:
    struct State {
        QString identity;
        QString desktopEntry;
        QString status = QStringLiteral("Stopped");
        QStringList artists;
        QString title;
        QString url;
    };

    // `name` is the part after org.mpris.MediaPlayer2. ("rhythmbox", "vlc.instance42").
    explicit FakeMprisPlayer(const QString& name, const QString& identity = QString());
    ~FakeMprisPlayer();
    FakeMprisPlayer(const FakeMprisPlayer&) = delete;
    FakeMprisPlayer& operator=(const FakeMprisPlayer&) = delete;

    // Takes the name on the session bus; false when there is no bus or the name is taken.
    bool start();
    // What the player plays now ("Playing").
    void play(const QStringList& artists, const QString& title, const QString& url = QString());
    void setStatus(const QString& status);
    void setDesktopEntry(const QString& entry);
    State state() const;

    QString busName() const { return busName_; }

private:
    QString busName_;
    QString connectionName_;
    mutable QMutex mutex_;
    State state_;
    QThread thread_;
    QObject* object_ = nullptr;
    bool connected_ = false;
};
