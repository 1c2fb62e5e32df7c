#include "core/LinkOpener.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include "core/AppCore.h"
#include "core/Dialogs.h"
#include "core/SorvaneApplication.h"
#include "platform/UrlOpener.h"

QString LinkNotOpenedText(const QUrl& url) {
    if (url.isLocalFile())
        return QStringLiteral("No program could be opened to show this. It lies here:\n\n%1")
            .arg(QDir::toNativeSeparators(url.toLocalFile()));
    return QStringLiteral("No web browser could be opened. To see this page, copy its address into a web "
                          "browser:\n\n%1")
        .arg(QString::fromLatin1(url.toEncoded()));
}

void OpenLink(const QUrl& url) {
    // Nothing is told once the program ends: a box not shown then would go to the standard error
    // and the exit note, and the address may carry a secret (a sign-in's token).
    const auto tell = [url] {
        if (SorvaneApplication::quitPending() || ShuttingDown) return;
        Dialogs::message(LinkNotOpenedText(url), QStringLiteral("Sorvane"), Dialogs::Ok, Dialogs::IconWarning);
    };
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return UrlOpener::openInBrowser(url, tell);
    if (!UrlOpener::open(url)) QTimer::singleShot(0, qApp, tell);
}
