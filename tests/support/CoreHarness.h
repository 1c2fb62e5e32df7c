#pragma once
// The core as the start-up leaves it, without the network: a main window (SorvMain) with its
// pages cached in the core globals, a tray icon whose balloons are recorded, a recording
// taskbar, a recording plug-in (the typed-code plug-in) that logs every event the bus
// dispatches, and a halt handler that throws HaltCalled instead of ending the test program.
// The destructor puts the globals back as it found them.
#include <QList>
#include <memory>

#include "platform/SystemTray.h"
#include "support/FakeTaskbar.h"
#include "support/RecordingPlugins.h"

class TSorvMain;

struct HaltCalled {
    int code;
};

class CoreHarness {
public:
    CoreHarness();
    ~CoreHarness();
    CoreHarness(const CoreHarness&) = delete;
    CoreHarness& operator=(const CoreHarness&) = delete;

    // The events the bus dispatched, in order (optionally only code `ev`).
    QList<RecordingPlugins::Call> events(int ev = 0) const;
    QList<int> codes() const;

    FakeTaskbar taskbar;
    QList<SystemTray::Balloon> balloons;
    RecordingPlugins plugins{{PlugCheats}};
    TSorvMain* window = nullptr;

private:
    SystemTray::BalloonSink oldSink_;
    TaskbarBackend* oldBackend_ = nullptr;
};
