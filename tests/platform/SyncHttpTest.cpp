// The synchronous request helper against a real loopback server: answers, decoding, time-outs.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/SyncHttp.h"
#include "support/FakeHttpServer.h"

using Response = FakeHttpServer::Response;

namespace {

// A route whose answer `body` comes `delayMs` after the request.
void routeLate(FakeHttpServer& http, const QString& path, const QByteArray& body, int delayMs) {
    http.route("GET", path, [body, delayMs](const FakeHttpServer::Request&) {
        Response r = Response::text(200, body);
        r.delayMs = delayMs;
        return r;
    });
}

} // namespace

TEST(SyncHttp, SendsMethodAndBodyAndReturnsTheAnswer) {
    FakeHttpServer http;
    http.route("PATCH", "/item/{id}", [](const FakeHttpServer::Request& r) {
        return Response::text(201, "patched " + r.param("id").toUtf8() + " with " + r.body);
    });
    ASSERT_TRUE(http.listen());
    QNetworkAccessManager nam;
    QNetworkRequest req(QUrl(http.baseUrl() + "/item/7"));
    req.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain");
    const SyncHttp::Result r = SyncHttp::send(nam, req, "PATCH", "x=1");
    EXPECT_EQ(r.status, 201);
    EXPECT_EQ(r.reason, "Created");
    EXPECT_EQ(r.body, "patched 7 with x=1");
    ASSERT_EQ(http.requests().size(), 1);
    EXPECT_EQ(http.requests()[0].method, "PATCH");
}

TEST(SyncHttp, CompressedAnswersAreDecodedWithoutAHandSetHeader) {
    const QByteArray plain = QByteArray("{\"data\":[]}").repeated(50);
    FakeHttpServer http;
    http.route("GET", "/z", [&](const FakeHttpServer::Request&) {
        Response r = Response::text(200, qCompress(plain).mid(4), "application/json");
        r.headers.append(std::pair<QByteArray, QByteArray>("Content-Encoding", "deflate"));
        return r;
    });
    ASSERT_TRUE(http.listen());
    QNetworkAccessManager nam;
    const SyncHttp::Result r = SyncHttp::send(nam, QNetworkRequest(QUrl(http.baseUrl() + "/z")), "GET");
    EXPECT_EQ(r.body, plain);
    // Qt announced what it decodes by itself.
    EXPECT_TRUE(http.requests()[0].header("Accept-Encoding").contains("deflate"));
}

TEST(SyncHttp, StalledTransferTimesOutAndTimersRunDuringTheWait) {
    FakeHttpServer http;
    routeLate(http, "/slow", "late", 3000);
    ASSERT_TRUE(http.listen());
    QNetworkAccessManager nam;
    bool timerRan = false;
    QTimer::singleShot(50, [&] { timerRan = true; });
    const SyncHttp::Result r = SyncHttp::send(nam, QNetworkRequest(QUrl(http.baseUrl() + "/slow")), "GET", {}, 300);
    EXPECT_TRUE(timerRan);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.error, QNetworkReply::NoError);
    EXPECT_TRUE(r.body.isEmpty());
}

TEST(SyncHttp, RefusedConnectionIsAnErrorWithoutStatus) {
    quint16 port = 0;
    {
        FakeHttpServer closed;
        ASSERT_TRUE(closed.listen());
        port = closed.port();
    }
    QNetworkAccessManager nam;
    const SyncHttp::Result r =
        SyncHttp::send(nam, QNetworkRequest(QUrl(QString("http://127.0.0.1:%1/").arg(port))), "GET");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.error, QNetworkReply::ConnectionRefusedError);
}

TEST(SyncHttp, WorkAskedDuringAWaitRunsOnceTheCallerHasReturned) {
    // A caller makes two requests in a row; during the first one's wait something asks for
    // work that must not run under the caller (the shut-down freeing it): it runs after the
    // caller's last request has returned, from the event loop, once.
    FakeHttpServer http;
    routeLate(http, "/slow", "late", 200);
    ASSERT_TRUE(http.listen());
    QNetworkAccessManager nam;
    QStringList order;
    QTimer::singleShot(20, [&] {
        EXPECT_TRUE(SyncHttp::waiting());
        SyncHttp::whenNoneWaits([&] { order << "work"; });
    });
    const QNetworkRequest slow(QUrl(http.baseUrl() + "/slow"));
    EXPECT_EQ(SyncHttp::send(nam, slow, "GET").body, "late");
    order << "first answer";
    EXPECT_EQ(SyncHttp::send(nam, slow, "GET").body, "late");
    order << "second answer";
    EXPECT_FALSE(SyncHttp::waiting());
    QTimer::singleShot(0, [&] { order << "next event"; });
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(order, (QStringList{"first answer", "second answer", "work", "next event"}));

    // Asked while nothing waits, the work runs at once.
    bool ran = false;
    SyncHttp::whenNoneWaits([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(SyncHttp, StoppingEndsEveryWaitAtOnceAndSendsNothingUntilLetGo) {
    // Two callers wait, one inside the other's wait (a timer's request during a sign-in): both
    // resume as soon as everything is stopped, though the service would answer only in a minute.
    FakeHttpServer http;
    routeLate(http, "/stalled", "too late", 60000);
    http.route("GET", "/quick", [](const FakeHttpServer::Request&) { return Response::text(200, "at once"); });
    ASSERT_TRUE(http.listen());
    QNetworkAccessManager nam;
    const QNetworkRequest stalled(QUrl(http.baseUrl() + "/stalled"));
    SyncHttp::Result inner;
    QTimer::singleShot(50, [&] {
        QTimer::singleShot(100, [] { SyncHttp::stopAll(); });
        inner = SyncHttp::send(nam, stalled, "GET");
    });
    QElapsedTimer clock;
    clock.start();
    const SyncHttp::Result outer = SyncHttp::send(nam, stalled, "GET");
    EXPECT_LT(clock.elapsed(), 10000);
    for (const SyncHttp::Result& r : {inner, outer}) {
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.error, QNetworkReply::OperationCanceledError);
        EXPECT_EQ(r.errorString, "Request cancelled: the program is ending");
    }
    EXPECT_FALSE(SyncHttp::waiting());

    // Stopped, a new request fails at once without reaching the service; let go, it goes out.
    const int asked = http.requests().size();
    const QNetworkRequest quick(QUrl(http.baseUrl() + "/quick"));
    EXPECT_EQ(SyncHttp::send(nam, quick, "GET").error, QNetworkReply::OperationCanceledError);
    EXPECT_EQ(http.requests().size(), asked);
    SyncHttp::stopAll(false);
    EXPECT_EQ(SyncHttp::send(nam, quick, "GET").body, "at once");
}
