#include "core/InstanceControl.h"

#include <QGuiApplication>
#include <QObject>
#include <cstdio>

#include "core/AppCore.h"
#include "core/Dialogs.h"
#include "core/MySysStuff.h"
#include "platform/InstanceGuard.h"

InstanceGuard* InstanceMapping = nullptr;
QString InstanceParam;
bool SecondInstance = false;

namespace {

QString handedParam;
InstanceReceiver receiver;
bool pendingRestore = false;
bool pendingParam = false;

QString applicationTitle() { return AppTitle; }

void deliver() {
    if (pendingRestore && receiver.restore) {
        pendingRestore = false;
        receiver.restore();
    }
    if (pendingParam && receiver.paramArrived) {
        pendingParam = false;
        receiver.paramArrived();
    }
}

void onActivate(bool raise, const QString& title, const QString& param) {
    if (raise) pendingRestore = true;
    // Only a later instance of the same profile (its title carries the profile) hands over.
    if (!param.isEmpty() && title == applicationTitle()) {
        handedParam = param;
        pendingParam = true;
    }
    deliver();
}

} // namespace

bool CheckSingleInstance(bool AllowMultiple) {
    InstanceParam.clear();
    bool mustEnd = !AllowMultiple;
    delete InstanceMapping;
    InstanceMapping = new InstanceGuard();
    QObject::connect(InstanceMapping, &InstanceGuard::activateRequested, InstanceMapping, &onActivate);
    if (InstanceMapping->acquire()) {
        if (InstanceMapping->unavailable())
            Dialogs::message(QStringLiteral("Sorvane cannot tell whether it is already running (%1). It runs anyway; "
                                            "starting it twice runs two instances.")
                                 .arg(InstanceMapping->unavailableReason()),
                             QStringLiteral("Sorvane"), Dialogs::Ok, Dialogs::IconWarning);
        return false;
    }

    SecondInstance = true;
    QString param;
    if (GetThemeFileParam(param)) InstanceParam = param;
    // A start with a theme file, or one that may not run beside the first, brings the first
    // instance to the front; a theme file is handed over and this instance ends.
    const bool raise = !InstanceParam.isEmpty() || !AllowMultiple;
    const bool answered = raise && InstanceMapping->sendActivate(true, applicationTitle(), InstanceParam);
    if (answered && !InstanceParam.isEmpty()) mustEnd = true;
    // Staying beside the first: able to take the guard over when the first ends.
    if (!mustEnd) {
        InstanceMapping->registerAsLater();
        return false;
    }
    // A start that ends here says why: the running one came to the front, or it did not answer.
    if (answered) {
        std::fprintf(stderr, "Sorvane is already running: it was brought to the front%s; this start ends.\n",
                     InstanceParam.isEmpty() ? "" : " and handed the theme file");
    } else {
        const qint64 pid = InstanceMapping->holderPid();
        const QString why = QStringLiteral("Sorvane is already running for this user%1, but it does not answer. This "
                                           "start ends: close or end the running Sorvane, then start it again.")
                                .arg(pid > 0 ? QStringLiteral(" (process %1)").arg(pid) : QString());
        std::fprintf(stderr, "%s\n", qPrintable(why));
        Dialogs::message(why, QStringLiteral("Sorvane"), Dialogs::Ok, Dialogs::IconWarning);
    }
    return true;
}

void ReleaseInstanceGuard() {
    if (!InstanceMapping) return;
    InstanceMapping->release();
    delete InstanceMapping;
    InstanceMapping = nullptr;
}

void ReadInstanceParam(QString& S) { S = handedParam; }

void SetInstanceReceiver(InstanceReceiver r) {
    receiver = std::move(r);
    deliver();
}
