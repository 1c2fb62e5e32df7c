#pragma once
// The program's application object. It catches an exception that escapes an event handler,
// shows it in a message box and goes on, and runs work that must wait until control is back at
// the top-level event loop (no handler of any depth on the stack).
#include <QApplication>
#include <functional>
#include <vector>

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

    // The message shown for an exception that escaped an event handler.
    static void showException(const QString& message);

private:
    void runQueued();
    std::vector<std::function<void()>> topLevelWork_;
    int depth_ = 0;
};
