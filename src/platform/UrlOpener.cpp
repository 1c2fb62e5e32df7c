#include "UrlOpener.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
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

// The address may carry secrets (a sign-in's state and code verifier): Qt's own opener names it
// in its warnings ("Unable to detect a web browser to launch '…'"). While it runs, a message that
// names the address is dropped; every other message goes on to the handler before.
QtMessageHandler& outerHandler() {
    static QtMessageHandler handler = nullptr;
    return handler;
}
QStringList& hiddenAddresses() {
    static QStringList addresses;
    return addresses;
}

void withoutAddress(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    for (const QString& address : hiddenAddresses())
        if (message.contains(address)) return;
    if (QtMessageHandler outer = outerHandler()) outer(type, context, message);
}

bool desktopOpensQuietly(const QUrl& url) {
    hiddenAddresses() = {url.toString(), QString::fromLatin1(url.toEncoded())};
    outerHandler() = qInstallMessageHandler(withoutAddress);
    const bool opened = QDesktopServices::openUrl(url);
    qInstallMessageHandler(outerHandler());
    hiddenAddresses().clear();
    return opened;
}
} // namespace

bool open(const QUrl& url) {
    const Handler& h = currentHandler();
    return h ? h(url) : desktopOpensQuietly(url);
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
        if (!desktopOpensQuietly(url)) later(std::move(notOpened));
        return;
    }
    // The opener's exit status tells whether it found a browser. The process object has no
    // parent: one still running when the program ends (a browser in its foreground) is left to
    // run, never killed with the program. Its output goes nowhere: the opener names the address in
    // its complaints ("no method available for opening '…'"), and the address is shown only where
    // the user asks to see it.
    auto* p = new QProcess;
    p->setProgram(opener);
    p->setArguments({QString::fromLatin1(url.toEncoded())});
    p->setStandardOutputFile(QProcess::nullDevice());
    p->setStandardErrorFile(QProcess::nullDevice());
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
