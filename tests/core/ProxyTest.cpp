// Clients take the proxy settings: a loopback server plays the HTTP proxy and records what
// arrives (a request for a host that only the proxy can reach proves the client used it).
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include "core/Settings.h"
#include "core/libunit.h"
#include "platform/SyncHttp.h"
#include "support/FakeHttpServer.h"

namespace {

// Each test starts with the fake server listening on loopback and the global proxy options aimed
// at it with no user or password. TearDown switches the proxy off and clears all five options, so
// the globals carry nothing into later tests.
class ProxySettings : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(proxy.listen());
        Opt_System_UseProxy = true;
        Opt_System_ProxyAddress = "127.0.0.1";
        // The port is known only once listen() has succeeded, so the options are set after it. The
        // option holds text, not a number.
        Opt_System_ProxyPort = QString::number(proxy.port());
        Opt_System_ProxyUser.clear();
        Opt_System_ProxyPass.clear();
    }
    void TearDown() override {
        Opt_System_UseProxy = false;
        Opt_System_ProxyAddress.clear();
        Opt_System_ProxyPort.clear();
        Opt_System_ProxyUser.clear();
        Opt_System_ProxyPass.clear();
    }
    FakeHttpServer proxy;
};

} // namespace

TEST_F(ProxySettings, ClientWithoutUserGoesThroughTheProxyWithoutCredentials) {
    QList<FakeHttpServer::Request> seen;
    // Records every request the fake proxy receives and answers each with 200 and a fixed body, so
    // the body the client gets shows which server replied.
    proxy.setFallback([&](const FakeHttpServer::Request& r) {
        seen.append(r);
        return FakeHttpServer::Response::text(200, "via proxy");
    });
    QNetworkAccessManager client;
    ApplyProxyToWebClient(client);
    const auto result = SyncHttp::send(client, QNetworkRequest(QUrl("http://sorvane.test/seasons/index.txt")), "GET");
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, "via proxy");
    ASSERT_EQ(seen.size(), 1);
    // The Host header names the target, not the proxy, so the request was sent for forwarding.
    EXPECT_EQ(seen[0].header("Host"), "sorvane.test");
    EXPECT_TRUE(seen[0].header("Proxy-Authorization").isEmpty());
}

TEST_F(ProxySettings, ClientWithUserAnswersTheProxysBasicChallenge) {
    Opt_System_ProxyUser = "neko";
    Opt_System_ProxyPass = "p@ss:word";
    // Basic credentials are user, colon and password in Base64. The password's own '@' and ':' are
    // kept as they are.
    const QByteArray expected = "Basic " + QByteArray("neko:p@ss:word").toBase64();
    QList<QByteArray> auths;
    // The client may first send no credentials. Until the header equals the expected value the
    // handler answers 407 with a Basic challenge, which is why only the last recorded header is
    // checked.
    proxy.setFallback([&](const FakeHttpServer::Request& r) {
        auths.append(r.header("Proxy-Authorization"));
        if (r.header("Proxy-Authorization") != expected) {
            FakeHttpServer::Response challenge = FakeHttpServer::Response::text(407, "auth");
            challenge.headers.append(std::make_pair(QByteArray("Proxy-Authenticate"), QByteArray("Basic realm=\"proxy\"")));
            return challenge;
        }
        return FakeHttpServer::Response::text(200, "in");
    });
    QNetworkAccessManager client;
    ApplyProxyToSslClient(client);
    const auto result = SyncHttp::send(client, QNetworkRequest(QUrl("http://sorvane.test/feed.xml")), "GET");
    EXPECT_EQ(result.status, 200);
    ASSERT_FALSE(auths.isEmpty());
    EXPECT_EQ(auths.last(), expected);
}

TEST_F(ProxySettings, OffLeavesTargetsAsTheyWereAndSocketsGetSocks) {
    QNetworkAccessManager client;
    const QNetworkProxy earlier(QNetworkProxy::HttpProxy, "old.example", 3128);
    client.setProxy(earlier);
    QUdpSocket socket;
    Opt_System_UseProxy = false;
    ApplyProxyToWebClient(client);
    ApplyProxyToSocket(socket);
    // With the option off neither target is touched: the client keeps the proxy set before and the
    // socket stays at DefaultProxy.
    EXPECT_EQ(client.proxy(), earlier);
    EXPECT_EQ(socket.proxy().type(), QNetworkProxy::DefaultProxy);

    Opt_System_UseProxy = true;
    Opt_System_ProxyPort = "1080";
    Opt_System_ProxyUser = "u";
    Opt_System_ProxyPass = "p";
    ApplyProxyToSocket(socket);
    // Once the option is on, a socket gets SOCKS5 built from the address set in SetUp and the
    // port, user and password set here.
    EXPECT_EQ(socket.proxy().type(), QNetworkProxy::Socks5Proxy);
    EXPECT_EQ(socket.proxy().hostName(), "127.0.0.1");
    EXPECT_EQ(socket.proxy().port(), 1080);
    EXPECT_EQ(socket.proxy().user(), "u");
    EXPECT_EQ(socket.proxy().password(), "p");
}
