#pragma once
// Runs one HTTP request to its end while the caller waits: the reply is driven by a local event
// loop, so timers, sockets and input keep being handled during the wait (callers that must not
// run re-entrantly check their own busy state). Qt asks for gzip/deflate answers and decodes them
// itself; `send` sets no Accept-Encoding header. A caller that wants the answer as it is says so
// with askCompressedAnswers(request, false), which sets "Accept-Encoding: identity".
#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <functional>

class QNetworkAccessManager;

namespace SyncHttp {

struct Result {
    int status = 0;                                             // HTTP status, 0 when no HTTP answer came
    QString reason;                                             // HTTP reason phrase
    QByteArray body;                                            // answer bytes (already decoded)
    QNetworkReply::NetworkError error = QNetworkReply::NoError; // transport or HTTP error
    QString errorString;                                        // text of that error
    QByteArray location;                                        // Location header of a redirect
    QList<QNetworkReply::RawHeaderPair> headers;                // the answer's header lines
};

// Default time-out for a transfer that stops making progress.
constexpr int DefaultTransferTimeoutMs = 30000;

// Sends `verb` (GET, POST, PUT, PATCH, DELETE, ...) with `body` through `manager`, whose proxy
// settings are the caller's, and waits for the answer. A transfer that stalls for
// `transferTimeoutMs` is aborted (error OperationCanceledError / TimeoutError).
Result send(QNetworkAccessManager& manager, QNetworkRequest request, const QByteArray& verb,
            const QByteArray& body = {}, int transferTimeoutMs = DefaultTransferTimeoutMs);

// Stops every request: each wait in progress ends now with OperationCanceledError (the caller
// resumes as after a failure), and while `stop` holds every new request fails at once, unsent.
// The program's quit uses it so that nothing holds the way out; `stopAll(false)` lets requests
// through again.
void stopAll(bool stop = true);
bool stopped();

// Whether a caller is waiting for an answer: code up the stack resumes once it comes, and must
// find its objects still there.
bool waiting();
// Runs `work` once no caller waits any more: at once when none does, else from the event loop
// after the outermost wait has ended and its caller has returned (what must not happen in the
// middle of a caller's work, such as the shut-down freeing the plug-ins).
void whenNoneWaits(std::function<void()> work);

// Whether the answer may come compressed: Qt asks for gzip and deflate and decodes them itself;
// without, the request asks for the answer as it is ("Accept-Encoding: identity").
void askCompressedAnswers(QNetworkRequest& request, bool wanted);

// A failed answer as a person reads it: the host (and port when one is given) and the reason,
// e.g. "feeds.example.org: HTTP 503 Service Unavailable" or "127.0.0.1:1: Connection refused".
QString failureText(const QUrl& url, const Result& result);

} // namespace SyncHttp
