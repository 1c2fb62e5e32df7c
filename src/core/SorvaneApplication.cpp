#include "core/SorvaneApplication.h"

#include <QDialog>
#include <QPalette>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <exception>

#include "core/ColourContrast.h"
#include "core/Dialogs.h"
#include "platform/SyncHttp.h"

namespace {
// The thread the application object was made on. Kept outside the object: another thread's
// delivery can still be inside notify() while the object is being destroyed.
std::atomic<QThread*> mainThread{nullptr};
bool quitRequested = false;

SorvaneApplication* theApp() { return dynamic_cast<SorvaneApplication*>(QCoreApplication::instance()); }

// Ends what keeps a nested event loop waiting for a person: pop-up menus, then the modal windows
// from the innermost out. A window that refuses to end stops the sweep (never a busy loop).
void endOpenQuestions() {
    while (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        if (QApplication::activePopupWidget() == popup) break;
    }
    while (QWidget* modal = QApplication::activeModalWidget()) {
        SorvaneApplication::endAsCancel(modal);
        if (QApplication::activeModalWidget() == modal) break;
    }
}
} // namespace

QString ProgramVersion() {
    QStringList parts = QStringLiteral(SORVANE_VERSION).split(QLatin1Char('.'));
    while (parts.size() > 2 && parts.last() == QLatin1String("0"))
        parts.removeLast();
    return parts.join(QLatin1Char('.'));
}

SorvaneApplication::SorvaneApplication(int& argc, char** argv) : QApplication(argc, argv) {
    mainThread.store(QThread::currentThread());
    quitRequested = false;
    SyncHttp::stopAll(false);
    setApplicationVersion(QStringLiteral(SORVANE_VERSION));
    // A selected row's text reads on the selection's colour: where the desktop's pair stands out
    // less than 4.5 : 1 (Qt's own, white on a light blue, 3.7 : 1) the selection colour is taken
    // darker (lighter under a dark text) until it does.
    QPalette p = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        QColor selection = p.color(group, QPalette::Highlight);
        const QColor text = p.color(group, QPalette::HighlightedText);
        const bool lightText = ReadableOn(text) == QColor(Qt::black);
        for (int i = 0; i < 20 && ContrastRatio(selection, text) < 4.5; ++i)
            selection = lightText ? selection.darker(110) : selection.lighter(110);
        p.setColor(group, QPalette::Highlight, selection);
    }
    setPalette(p);
}

SorvaneApplication::~SorvaneApplication() {
    try {
        runQueued();
    } catch (...) {
        // No loop and no window remain to report it.
    }
    // Objects handed to deleteLater() after the last turn of the loop go now: a network
    // manager among them still has a worker thread that would otherwise go on delivering
    // events while the application object is torn down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void SorvaneApplication::showException(const QString& message) {
    Dialogs::message(message, applicationName(), Dialogs::Ok, Dialogs::IconError);
}

void SorvaneApplication::endAsCancel(QWidget* window) {
    if (!window) return;
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
    else
        window->close();
}

bool SorvaneApplication::notify(QObject* receiver, QEvent* event) {
    // Only the main thread's deliveries count; other threads have their own loops.
    if (QThread::currentThread() != mainThread.load())
        return QApplication::notify(receiver, event);

    // A question that opens while a quit is pending is ended once its window is up: its own
    // loop (a dialog's exec) must be running for the end to return from it.
    if (quitRequested && event->type() == QEvent::Show && receiver->isWidgetType()) {
        auto* window = static_cast<QWidget*>(receiver);
        if (window->isWindow() && window->isModal())
            QMetaObject::invokeMethod(window, [window] { endAsCancel(window); }, Qt::QueuedConnection);
    }

    bool result = false;
    ++depth_;
    try {
        result = QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        showException(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        showException(QStringLiteral("Unknown exception"));
    }
    --depth_;
    // Deliveries made by top-level work itself leave the rest of the queue to the loop that
    // runs it: the next item waits until the one before has returned.
    if (depth_ == 0 && held_ == 0 && !runningQueued_ && !topLevelWork_.empty()) {
        try {
            runQueued();
        } catch (const std::exception& e) {
            showException(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            showException(QStringLiteral("Unknown exception"));
        }
    }
    return result;
}

void SorvaneApplication::runQueued() {
    struct Restore {
        bool& flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{runningQueued_, runningQueued_};
    runningQueued_ = true;
    while (!topLevelWork_.empty()) {
        std::function<void()> work = std::move(topLevelWork_.front());
        topLevelWork_.erase(topLevelWork_.begin());
        work();
    }
}

void SorvaneApplication::wake() {
    // Make sure a delivery comes, in case none is in progress now.
    QMetaObject::invokeMethod(this, [] {}, Qt::QueuedConnection);
}

void SorvaneApplication::runAtTopLevel(std::function<void()> work) {
    SorvaneApplication* app = theApp();
    if (!app) {
        QTimer::singleShot(0, std::move(work));
        return;
    }
    app->topLevelWork_.push_back(std::move(work));
    app->wake();
}

bool SorvaneApplication::atTopLevel() {
    const SorvaneApplication* app = theApp();
    return !app || (app->depth_ == 0 && app->held_ == 0);
}

void SorvaneApplication::requestQuit(std::function<void()> shutdown) {
    if (quitRequested) return;
    quitRequested = true;
    // Nothing may keep control away from the top level: requests being waited for end, none
    // starts, and every open question is answered as its Cancel would.
    SyncHttp::stopAll(true);
    endOpenQuestions();
    // Pending until it has run: work it starts winds down too.
    auto run = [shutdown = std::move(shutdown)] {
        struct Done {
            ~Done() {
                quitRequested = false;
                SyncHttp::stopAll(false);
            }
        } done;
        shutdown();
    };
    if (atTopLevel()) return run();
    runAtTopLevel(std::move(run));
}

bool SorvaneApplication::quitPending() { return quitRequested; }

bool SorvaneApplication::pumpEvents() {
    if (quitRequested) return false;
    QCoreApplication::processEvents();
    return !quitRequested;
}

SorvaneApplication::Held::Held() {
    if (SorvaneApplication* app = theApp()) ++app->held_;
}

SorvaneApplication::Held::~Held() {
    SorvaneApplication* app = theApp();
    if (!app || --app->held_ > 0 || app->topLevelWork_.empty()) return;
    // The wake-up posted when the work was queued may have been taken by a pump meanwhile.
    if (app->depth_ == 0) app->wake();
}
