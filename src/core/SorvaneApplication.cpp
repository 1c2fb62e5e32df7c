#include "core/SorvaneApplication.h"

#include <QThread>
#include <QTimer>
#include <atomic>
#include <exception>

#include "core/Dialogs.h"

namespace {
// The thread the application object was made on. Kept outside the object: another thread's
// delivery can still be inside notify() while the object is being destroyed.
std::atomic<QThread*> mainThread{nullptr};
} // namespace

QString ProgramVersion() {
    QStringList parts = QStringLiteral(SORVANE_VERSION).split(QLatin1Char('.'));
    while (parts.size() > 2 && parts.last() == QLatin1String("0"))
        parts.removeLast();
    return parts.join(QLatin1Char('.'));
}

SorvaneApplication::SorvaneApplication(int& argc, char** argv) : QApplication(argc, argv) {
    mainThread.store(QThread::currentThread());
    setApplicationVersion(QStringLiteral(SORVANE_VERSION));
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

bool SorvaneApplication::notify(QObject* receiver, QEvent* event) {
    // Only the main thread's deliveries count; other threads have their own loops.
    if (QThread::currentThread() != mainThread.load())
        return QApplication::notify(receiver, event);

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
    if (depth_ == 0 && !topLevelWork_.empty()) {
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
    while (!topLevelWork_.empty()) {
        std::function<void()> work = std::move(topLevelWork_.front());
        topLevelWork_.erase(topLevelWork_.begin());
        work();
    }
}

void SorvaneApplication::runAtTopLevel(std::function<void()> work) {
    auto* app = dynamic_cast<SorvaneApplication*>(QCoreApplication::instance());
    if (!app) {
        QTimer::singleShot(0, std::move(work));
        return;
    }
    app->topLevelWork_.push_back(std::move(work));
    // Make sure a delivery comes, in case none is in progress now.
    QMetaObject::invokeMethod(app, [] {}, Qt::QueuedConnection);
}
