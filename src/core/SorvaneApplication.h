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

    // The message shown for an exception that escaped an event handler.
    static void showException(const QString& message);

private:
    void runQueued();
    std::vector<std::function<void()>> topLevelWork_;
    int depth_ = 0;
};
