#pragma once
// The window layer: the desktop's top-level windows with their class, title, owning process and
// taskbar state. The real implementation asks the X server through its own xcb connection (not
// Qt's, which is absent when Qt runs offscreen); tests install a fake.
#include <QList>
#include <QString>

struct WindowEntry {
    quint32 id = 0;
    quint32 pid = 0;           // _NET_WM_PID, 0 when the window does not say
    QString instanceName;      // first part of WM_CLASS
    QString className;         // second part of WM_CLASS
    QString title;             // _NET_WM_NAME, else WM_NAME
    bool onTaskbar = true;     // not skip-taskbar, and a normal or dialog window
};

class PlatformWindows {
public:
    virtual ~PlatformWindows() = default;
    // The managed top-level windows in the window manager's client-list order (without a window
    // manager: the root window's children that carry a class). Empty without a display.
    virtual QList<WindowEntry> windows() = 0;
};

// The layer in use: the X11 implementation unless a test installed another.
PlatformWindows& platformWindows();
// Installs `replacement` (nullptr restores X11) and returns the one installed before.
PlatformWindows* setPlatformWindows(PlatformWindows* replacement);

// Queries over one window list.
// The first window whose class (either WM_CLASS part, case ignored) is `windowClass`; nullptr when none.
const WindowEntry* findWindowByClass(const QList<WindowEntry>& windows, const QString& windowClass);
// The windows of a process in list order; only its taskbar windows when `taskbarOnly`.
QList<WindowEntry> windowsOfProcess(const QList<WindowEntry>& windows, quint32 pid, bool taskbarOnly);
