/*
 * Scripts the window list for tests, installing itself as the platform window layer for its
 * lifetime and restoring the previous layer afterwards.
 */
#include "support/FakePlatformWindows.h"

FakePlatformWindows::FakePlatformWindows() : previous_(setPlatformWindows(this)) {}

FakePlatformWindows::~FakePlatformWindows() { setPlatformWindows(previous_); }

quint32 FakePlatformWindows::add(quint32 pid, const QString& windowClass, const QString& title, bool onTaskbar) {
    WindowEntry w;
    // The first window gets 0x200001, the second 0x200002, and so on.
    w.id = 0x200000 + static_cast<quint32>(list.size()) + 1;
    w.pid = pid;
    // The instance name is the lower-cased class, e.g. "Firefox" gives "firefox".
    w.instanceName = windowClass.toLower();
    w.className = windowClass;
    w.title = title;
    w.onTaskbar = onTaskbar;
    list.append(w);
    return w.id;
}

QList<WindowEntry> FakePlatformWindows::windows() {
    ++listCalls;
    return list;
}
