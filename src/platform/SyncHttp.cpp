#include "SyncHttp.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>
#include <vector>

namespace SyncHttp {

namespace {

int waits = 0;
std::vector<std::function<void()>> afterWaits;
// The replies being waited for, innermost last.
std::vector<QPointer<QNetworkReply>> inFlight;
bool stopping = false;
const char* const StoppedProperty = "sorvaneStopped";

QString stoppedText() { return QStringLiteral("Request cancelled: the program is ending"); }

void runAfterWaits() {
    // Another wait may have begun before this ran (a caller making its next request): its end
    // brings the work back here.
    if (waits > 0) return;
    std::vector<std::function<void()>> work;
    work.swap(afterWaits);
    for (auto& w : work) w();
}

} // namespace

bool waiting() { return waits > 0; }

void stopAll(bool stop) {
    stopping = stop;
    if (!stop) return;
    // Aborting finishes the reply, which ends its wait once control is back in that loop.
    const std::vector<QPointer<QNetworkReply>> replies = inFlight;
    for (const QPointer<QNetworkReply>& reply : replies) {
        if (!reply || reply->isFinished()) continue;
        reply->setProperty(StoppedProperty, true);
        reply->abort();
    }
}

bool stopped() { return stopping; }

void whenNoneWaits(std::function<void()> work) {
    if (waits == 0) return work();
    afterWaits.push_back(std::move(work));
}

Result send(QNetworkAccessManager& manager, QNetworkRequest request, const QByteArray& verb, const QByteArray& body,
            int transferTimeoutMs) {
    if (stopping) {
        Result r;
        r.error = QNetworkReply::OperationCanceledError;
        r.errorString = stoppedText();
        return r;
    }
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
        ++waits;
        inFlight.push_back(reply);
        loop.exec();
        std::erase_if(inFlight, [&](const QPointer<QNetworkReply>& r) { return !r || r == reply; });
        // The work put off meanwhile runs once the caller is back in the event loop.
        if (--waits == 0 && !afterWaits.empty()) QTimer::singleShot(0, &runAfterWaits);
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
    // Only the transfer time-out and a stop cancel a reply that still exists: say which.
    if (reply->property(StoppedProperty).toBool())
        r.errorString = stoppedText();
    else if (r.error == QNetworkReply::OperationCanceledError && r.status == 0)
        r.errorString = QStringLiteral("No answer within %1 seconds").arg(request.transferTimeout() / 1000.0);
    r.location = reply->rawHeader("Location");
    r.headers = reply->rawHeaderPairs();
    reply->deleteLater();
    return r;
}

void askCompressedAnswers(QNetworkRequest& request, bool wanted) {
    // Wanted: Qt's own header stays (gzip, deflate, decoded as the answer comes).
    if (!wanted) request.setRawHeader("Accept-Encoding", "identity");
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
