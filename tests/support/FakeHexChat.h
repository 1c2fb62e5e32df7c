#pragma once
// HexChat's D-Bus remote interface played on the session bus for tests: the service
// org.hexchat.service with the connection object /org/hexchat/Remote (Connect, Disconnect) and one
// plug-in object per connection (Command, GetInfo, FindContext, SetContext and the "channels"
// list). The client's state is a list of tabs; commands are recorded with the tab they ran in.
#include <QDBusAbstractAdaptor>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class FakeHexChat : public QObject {
    Q_OBJECT
public:
    struct Tab {
        int type;       // 1 server, 2 channel, 3 dialog
        QString server;
        QString channel;
        bool connected = true;
    };
    struct Ran {
        QString command;
        QString server;
        QString channel;
    };

    FakeHexChat();
    ~FakeHexChat() override;
    // Takes the service name on the session bus; false when there is no bus or the name is taken.
    bool start();

    QList<Tab> tabs;
    QString nick = QStringLiteral("hexuser");
    QList<Ran> ran;
    int connects = 0;
    int disconnects = 0;

    // The tab commands run in (1-based index into tabs).
    uint current = 1;
    QObject* connectionObject = nullptr;
};
