#include "core/SorvaneApplication.h"

#include <QThread>
#include <QTimer>
#include <exception>

#include "core/Dialogs.h"

SorvaneApplication::SorvaneApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationVersion(QStringLiteral(SORVANE_VERSION));
}

SorvaneApplication::~SorvaneApplication() {
    try {
        runQueued();
    } catch (...) {
        // No loop and no window remain to report it.
    }
}

void SorvaneApplication::showException(const QString& message) {
    Dialogs::message(message, applicationName(), Dialogs::Ok, Dialogs::IconError);
}

bool SorvaneApplication::notify(QObject* receiver, QEvent* event) {
    // Only the main thread's deliveries count; other threads have their own loops.
    if (QThread::currentThread() != thread())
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
