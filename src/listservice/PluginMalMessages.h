#pragma once
// The messages plug-in: owns the main window's new-messages indicator. It checks nothing on the
// service: while it is loaded the indicator stays hidden, and clicks on it do nothing.
#include <QString>
#include <QTimer>

#include "core/PluginsEngine_definitions.h"

class TPlgMalMessages {
public:
    TPlgMalMessages();
    ~TPlgMalMessages();
    TPlgMalMessages(const TPlgMalMessages&) = delete;
    TPlgMalMessages& operator=(const TPlgMalMessages&) = delete;

    int CurrentMessages = 0;
    // Five minutes between checks; nothing starts it.
    QTimer NewMsgTimer;

    // The message check: makes no request and sends nothing.
    void CheckMessages();

    void PluginEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2, const QString& st3);
    void PluginSignal(int ev, Plugins plug);
};

// The instance PlgMalMessages and the loaded flag PlgMalMessagesLoaded live with the engine's
// plug-in table (core/PluginsEngine_definitions.h).
