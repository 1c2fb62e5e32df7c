#include "UrlOpener.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <memory>

namespace UrlOpener {
namespace {
Handler& currentHandler() {
    static Handler handler;
    return handler;
}

// An opener that ends later than this after its start ran a browser in the foreground (xdg-open
// waits for a browser it started itself): how that browser ended says nothing about the opening.
constexpr qint64 kOpenedAfterMs = 10000;

void later(std::function<void()> f) {
    if (f) QTimer::singleShot(0, std::move(f));
}
} // namespace

bool open(const QUrl& url) {
    const Handler& h = currentHandler();
    return h ? h(url) : QDesktopServices::openUrl(url);
}

void openInBrowser(const QUrl& url, std::function<void()> notOpened) {
    if (const Handler& h = currentHandler()) {
        if (!h(url)) later(std::move(notOpened));
        return;
    }
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        // Without the desktop's opener Qt looks for a browser itself, and knows at once whether
        // it found one.
        if (!QDesktopServices::openUrl(url)) later(std::move(notOpened));
        return;
    }
    // The opener's exit status tells whether it found a browser. The process object has no
    // parent: one still running when the program ends (a browser in its foreground) is left to
    // run, never killed with the program.
    auto* p = new QProcess;
    p->setProgram(opener);
    p->setArguments({QString::fromLatin1(url.toEncoded())});
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->setStandardInputFile(QProcess::nullDevice());
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(p, &QProcess::finished, p, [p, clock, notOpened](int code, QProcess::ExitStatus status) {
        if ((status != QProcess::NormalExit || code != 0) && clock->elapsed() < kOpenedAfterMs) later(notOpened);
        p->deleteLater();
    });
    QObject::connect(p, &QProcess::errorOccurred, p, [p, notOpened](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        later(notOpened);
        p->deleteLater();
    });
    p->start();
}

Handler setHandler(Handler handler) {
    Handler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

} // namespace UrlOpener
