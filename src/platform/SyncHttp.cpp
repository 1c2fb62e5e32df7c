#include "SyncHttp.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QPointer>

namespace SyncHttp {

Result send(QNetworkAccessManager& manager, QNetworkRequest request, const QByteArray& verb, const QByteArray& body,
            int transferTimeoutMs) {
    request.setTransferTimeout(transferTimeoutMs > 0 ? transferTimeoutMs : DefaultTransferTimeoutMs);
    QNetworkReply* raw = nullptr;
    if (verb == "GET" && body.isEmpty())
        raw = manager.get(request);
    else if (verb == "DELETE" && body.isEmpty())
        raw = manager.deleteResource(request);
    else
        raw = manager.sendCustomRequest(request, verb, body);

    QPointer<QNetworkReply> reply(raw);
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The manager may be destroyed by code running inside the wait; its replies go with it.
        QObject::connect(reply, &QObject::destroyed, &loop, &QEventLoop::quit);
        loop.exec();
    }

    Result r;
    if (!reply) {
        r.error = QNetworkReply::OperationCanceledError;
        r.errorString = QStringLiteral("Request cancelled");
        return r;
    }
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    if (reply->isOpen()) r.body = reply->readAll();
    r.error = reply->error();
    r.errorString = reply->errorString();
    // Only the transfer time-out cancels a reply that still exists: say so.
    if (r.error == QNetworkReply::OperationCanceledError && r.status == 0)
        r.errorString = QStringLiteral("No answer within %1 seconds").arg(request.transferTimeout() / 1000.0);
    r.location = reply->rawHeader("Location");
    r.headers = reply->rawHeaderPairs();
    reply->deleteLater();
    return r;
}

QString failureText(const QUrl& url, const Result& r) {
    QString where = url.host();
    if (where.isEmpty()) where = url.toString();
    else if (url.port() > 0) where += QLatin1Char(':') + QString::number(url.port());
    QString why;
    if (r.status > 0) why = QStringLiteral("HTTP %1 %2").arg(r.status).arg(r.reason).trimmed();
    else if (!r.errorString.isEmpty()) why = r.errorString;
    else why = QStringLiteral("no answer");
    return where + QStringLiteral(": ") + why;
}

} // namespace SyncHttp
