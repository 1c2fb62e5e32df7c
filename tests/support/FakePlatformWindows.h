#pragma once
// A window layer with a scripted window list, installed for the fake's lifetime.
#include "platform/PlatformWindows.h"

class FakePlatformWindows : public PlatformWindows {
public:
    FakePlatformWindows();
    ~FakePlatformWindows() override;

    // Adds a window (ids rise in the order of adding); returns its id.
    quint32 add(quint32 pid, const QString& windowClass, const QString& title, bool onTaskbar = true);

    QList<WindowEntry> list;
    int listCalls = 0;

    QList<WindowEntry> windows() override;

private:
    PlatformWindows* previous_;
};
