/*
 * Sets up the core's globals around a real main window, with the tray's balloons collected, a
 * recording taskbar backend and a halt handler that throws. The destructor clears those globals
 * and puts the saved balloon sink and taskbar backend back. events() and codes() read the
 * recording plug-in's log of dispatched events.
 */
#include "support/CoreHarness.h"

#include "core/AppCore.h"
#include "core/Settings.h"
#include "ui/main.h"

namespace {
// Throwing unwinds out of the core, so a test can catch HaltCalled and read the code instead of
// the program ending.
[[noreturn]] void throwHalt(int code) { throw HaltCalled{code}; }
} // namespace

CoreHarness::CoreHarness() {
    SetDefaults();
    // The previous sink and backend are kept so the destructor can restore them.
    oldSink_ = SystemTray::setBalloonSink([this](const SystemTray::Balloon& b) { balloons << b; });
    oldBackend_ = TaskbarProgress::setBackend(&taskbar);
    SetHaltHandler(throwHalt);

    window = new TSorvMain();
    SorvMain = window;
    SorvMain->StatusLabelTag = 33023;
    MainFormRef = window;
    CoreMainTabs = window->MainTabs_;
    CoreTabMainPanels = window->TabMainPanels;
    CoreTabMainSearch = window->TabMainSearch;
    CoreTabMainManga = window->TabMainManga;
    TrayIcon = new SystemTray();
    TaskbarList = &taskbar;
    TaskbarListFailed = false;
    Win7OrLater = true;
    TaskbarProgressState = 0;
    LoginState = 7;
    LoggedOff = true;
    LoginPending = false;
    LinuxMode = false;
    AppMinimized = false;
    ShuttingDown = false;
    CoreInitialized = true;
    plugins.load(PlugCheats);
}

CoreHarness::~CoreHarness() {
    delete TrayIcon;
    TrayIcon = nullptr;
    delete window;
    SorvMain = nullptr;
    MainFormRef = nullptr;
    CoreMainTabs = nullptr;
    CoreTabMainPanels = CoreTabMainSearch = CoreTabMainManga = nullptr;
    TaskbarList = nullptr;
    CoreInitialized = false;
    ShuttingDown = false;
    Busy = false;
    SetHaltHandler(nullptr);
    TaskbarProgress::setBackend(oldBackend_);
    SystemTray::setBalloonSink(oldSink_);
}

QList<RecordingPlugins::Call> CoreHarness::events(int ev) const {
    QList<RecordingPlugins::Call> out;
    for (const auto& c : plugins.calls())
        if (c.kind == RecordingPlugins::Event && (ev == 0 || c.ev == ev)) out << c;
    return out;
}

QList<int> CoreHarness::codes() const {
    QList<int> out;
    // events() is called with its default of 0, so this lists the code of every dispatched event,
    // in order.
    for (const auto& c : events()) out << c.ev;
    return out;
}
