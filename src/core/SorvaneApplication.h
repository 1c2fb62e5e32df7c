#pragma once
// The program's application object. It catches an exception that escapes an event handler,
// shows it in a message box and goes on, and runs work that must wait until control is back at
// the top-level event loop (no handler of any depth on the stack).
#include <QApplication>
#include <functional>
#include <vector>

// The program's one version, from the build (the project's VERSION), as people read it: major and
// minor, and the further numbers only when they are not 0 ("2.991", "2.991.3").
QString ProgramVersion();

class SorvaneApplication : public QApplication {
public:
    SorvaneApplication(int& argc, char** argv);
    ~SorvaneApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // Runs `work` once control is back at the top-level event loop: right after the outermost
    // event delivery in progress returns, or after the next one when none is in progress. Work
    // still queued when the application object goes away runs then. Without a
    // SorvaneApplication, it runs on the next turn of whichever event loop comes first. Main
    // thread only.
    static void runAtTopLevel(std::function<void()> work);
    // Whether control is at the top-level event loop now: no event delivery in progress and no
    // `Held` section open. Always true without a SorvaneApplication.
    static bool atTopLevel();

    // A quit asked for at any moment (a signal, the session's end, the main window's close, the
    // exit command): `shutdown` runs once, when control is back at the top-level event loop, so
    // that no handler still on the stack resumes on freed objects. From the request on,
    // quitPending() is true and work that pumps events winds down. Asked again while pending,
    // nothing more happens. At the top level it runs at once.
    // Nothing may hold the way back there: the request ends every open question (pop-up menus,
    // message boxes, prompts, modal windows, innermost first) as its Cancel would, ends every
    // network request being waited for (SyncHttp::stopAll) and refuses new ones; a modal window
    // shown while the quit is pending is ended the same way as soon as it shows.
    static void requestQuit(std::function<void()> shutdown);
    static bool quitPending();

    // Lets waiting events (input, timers, sockets) run from inside a handler's long work. Once a
    // quit is pending it runs nothing and answers false: the caller stops its loop or leaves out
    // what it would start next.
    static bool pumpEvents();

    // Marks code that runs outside any event delivery but must not be cut short by top-level work
    // (the program's start before its event loop runs): work asked for meanwhile waits until the
    // last such section has ended.
    class Held {
    public:
        Held();
        ~Held();
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
    };

    // The message shown for an exception that escaped an event handler.
    static void showException(const QString& message);

    // Ends `window` as its Cancel would: a dialog is rejected, any other window closed.
    static void endAsCancel(QWidget* window);

private:
    void runQueued();
    void wake();
    std::vector<std::function<void()>> topLevelWork_;
    int depth_ = 0;            // event deliveries in progress on the main thread
    int held_ = 0;             // open Held sections
    bool runningQueued_ = false;
};
