/*
 * Emits the LauncherEntry Update signal on the session bus each time the progress value or state
 * changes. Both pieces are stored first, so every signal carries the full current picture. A
 * backend installed from outside replaces the lazily built desktop instance.
 */
#include "TaskbarProgress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

LauncherEntryTaskbar::LauncherEntryTaskbar(QString desktopId) : appUri_("application://" + desktopId) {}

bool LauncherEntryTaskbar::init() { return QDBusConnection::sessionBus().isConnected(); }

void LauncherEntryTaskbar::setProgressValue(qint64 completed, qint64 total) {
    // The ratio is clamped to 0–1: 30 of 120 gives 0.25, a total of 0 gives 0, and 150 of 120
    // gives 1.
    progress_ = total > 0 ? qBound(0.0, double(completed) / double(total), 1.0) : 0.0;
    emitUpdate();
}

void LauncherEntryTaskbar::setProgressState(int state) {
    state_ = state;
    emitUpdate();
}

void LauncherEntryTaskbar::emitUpdate() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage msg = QDBusMessage::createSignal(QStringLiteral("/com/canonical/unity/launcherentry/sorvane"),
                                                  QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                  QStringLiteral("Update"));
    QVariantMap props;
    // No state means no bar; an indeterminate bar has no meaningful value, so it shows empty.
    props.insert(QStringLiteral("progress-visible"), state_ != 0);
    props.insert(QStringLiteral("progress"), state_ == 1 ? 0.0 : progress_);
    props.insert(QStringLiteral("urgent"), state_ == 4);
    // The signal's arguments are the application URI followed by the property map.
    msg << appUri_ << props;
    bus.send(msg);
}

namespace {
TaskbarBackend* installed = nullptr;
LauncherEntryTaskbar& desktop() {
    // Built on first use and kept for the life of the process.
    static LauncherEntryTaskbar d(QStringLiteral("sorvane2.desktop")); // the installed desktop entry
    return d;
}
} // namespace

namespace TaskbarProgress {
TaskbarBackend* backend() { return installed ? installed : &desktop(); }
TaskbarBackend* setBackend(TaskbarBackend* b) {
    TaskbarBackend* old = installed;
    installed = b;
    return old;
}
} // namespace TaskbarProgress
