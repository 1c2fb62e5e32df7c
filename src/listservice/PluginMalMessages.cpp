/*
 * Registers the messages plug-in as the engine's instance on construction and withdraws it on
 * destruction. Both ends hide the main window's indicator and send the loaded or unloaded signal,
 * and the timer's timeout calls the check.
 */
#include "listservice/PluginMalMessages.h"

#include <QWidget>

#include "core/AppCore.h"
#include "core/PluginsEngine.h"
#include "ui/main.h"

namespace {

void hideIndicator() {
    if (SorvMain && SorvMain->NewMalMessages)
        SorvMain->NewMalMessages->hide();
}

} // namespace

TPlgMalMessages::TPlgMalMessages() {
    PlgMalMessages = this;
    CurrentMessages = 0;
    NewMsgTimer.setInterval(300000);
    QObject::connect(&NewMsgTimer, &QTimer::timeout, [this] { CheckMessages(); });
    hideIndicator();
    PlgMalMessagesLoaded = true;
    SendPluginSignal(SigPluginLoaded, PlugMalMessages);
    if (IsLoggedIn())
        CheckMessages();
}

TPlgMalMessages::~TPlgMalMessages() {
    PlgMalMessagesLoaded = false;
    CurrentMessages = 0;
    hideIndicator();
    NewMsgTimer.stop();
    SendPluginSignal(SigPluginUnloaded, PlugMalMessages);
    // Clears the global pointer only while it still names this object, so that another instance
    // registered meanwhile keeps its slot.
    if (PlgMalMessages == this)
        PlgMalMessages = nullptr;
}

void TPlgMalMessages::CheckMessages() {}

void TPlgMalMessages::PluginEvent(int, int, int, int, const QString&, const QString&, const QString&) {}

void TPlgMalMessages::PluginSignal(int, Plugins) {}
