#include "core/AppCore.h"

#include "core/PluginsEngine.h"

QString DataRoot;
QString UserDir;
QString ThemesFolder;
bool ShuttingDown = false;
QString UsersOnlineText;
QString StatusPanelText;
bool Busy = false;

void BusyOn() {
    Busy = true;
    SendEventCode(EvBusyOn, QStringLiteral("BusyOn"));
}

void BusyOff() {
    Busy = false;
    SendEventCode(EvBusyOff, QStringLiteral("BusyOff"));
}

BusyGuard::BusyGuard() : wasBusy_(Busy), exceptionsAtStart_(std::uncaught_exceptions()) { BusyOn(); }

BusyGuard::~BusyGuard() noexcept(false) {
    if (Busy == wasBusy_)
        return;
    if (std::uncaught_exceptions() > exceptionsAtStart_) {
        try {
            wasBusy_ ? BusyOn() : BusyOff();
        } catch (...) {
            // Busy is already restored; the exception in flight is the one that matters.
        }
        return;
    }
    wasBusy_ ? BusyOn() : BusyOff();
}

QColor fromColorRef(quint32 c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
