#pragma once
// Progress shown on the program's taskbar or dock entry. States keep the classic values:
// 0 none, 1 indeterminate, 2 normal, 4 error, 8 paused. The desktop implementation emits the
// com.canonical.Unity.LauncherEntry "Update" signal on the session bus (docks that listen show
// it; elsewhere nothing happens). Tests install a recording backend.
#include <QString>
#include <QtGlobal>

class TaskbarBackend {
public:
    virtual ~TaskbarBackend() = default;
    // Creates the connection; false when it cannot be had (the taskbar calls are then skipped).
    virtual bool init() = 0;
    virtual void setProgressValue(qint64 completed, qint64 total) = 0;
    virtual void setProgressState(int state) = 0;
};

// The LauncherEntry signal for the desktop entry `desktopId` (e.g. "sorvane2.desktop").
class LauncherEntryTaskbar : public TaskbarBackend {
public:
    explicit LauncherEntryTaskbar(QString desktopId);
    bool init() override;
    void setProgressValue(qint64 completed, qint64 total) override;
    void setProgressState(int state) override;

private:
    void emitUpdate();
    QString appUri_;
    double progress_ = 0;
    int state_ = 0;
};

namespace TaskbarProgress {
// The backend in use (never null: the desktop one unless a test installed another).
TaskbarBackend* backend();
// Installs a backend (not owned); null restores the desktop one. Returns the previous one.
TaskbarBackend* setBackend(TaskbarBackend* backend);
} // namespace TaskbarProgress
