// The sign-in redirect listener: loopback only, port chosen by the system, the owner's page for
// its path and "404" for everything else.
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include "platform/OAuthRedirectListener.h"
#include "platform/SyncHttp.h"

namespace {
struct Seen {
    QString path, query;
};
} // namespace

// Two requests go through Qt's network stack. The handler's page comes back with status 200, and
// its nullopt for another path makes the listener answer 404. The handler is still asked about
// both paths, in the order they arrived.
TEST(OAuthRedirectListener, AnswersItsPathAndLeavesOthersToTheDefault) {
    OAuthRedirectListener listener;
    QList<Seen> seen;
    listener.setHandler([&](const QString& path, const QString& query) -> std::optional<QByteArray> {
        seen.append({path, query});
        if (path == "/cb") return QByteArray("<html>done</html>");
        return std::nullopt;
    });
    // Port 0 lets the system pick a free port, and port() then reports the one it took, so it must
    // not stay 0.
    ASSERT_TRUE(listener.listen(0));
    ASSERT_NE(listener.port(), 0);
    QNetworkAccessManager nam;
    const QString base = QString("http://localhost:%1").arg(listener.port());

    const SyncHttp::Result ok = SyncHttp::send(nam, QNetworkRequest(QUrl(base + "/cb?code=a%2Bb&state=s")), "GET");
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, "<html>done</html>");
    const SyncHttp::Result other = SyncHttp::send(nam, QNetworkRequest(QUrl(base + "/favicon.ico")), "GET");
    EXPECT_EQ(other.status, 404);

    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].path, "/cb");
    EXPECT_EQ(seen[0].query, "code=a%2Bb&state=s"); // the raw query, decoded by the owner
    EXPECT_EQ(seen[1].path, "/favicon.ico");
}

TEST(OAuthRedirectListener, ListensOnBothLoopbackAddressesAndNowhereElse) {
    OAuthRedirectListener listener;
    listener.setHandler([](const QString&, const QString&) { return QByteArray("x"); });
    ASSERT_TRUE(listener.listen(0));
    // Each attempt waits at most one second, so an address that refuses or stays silent costs no
    // more than that.
    auto reachable = [&](const QHostAddress& address) {
        QTcpSocket s;
        s.connectToHost(address, listener.port());
        return s.waitForConnected(1000);
    };
    EXPECT_TRUE(reachable(QHostAddress::LocalHost));
    EXPECT_TRUE(reachable(QHostAddress::LocalHostIPv6));
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
        if (a.isLoopback() || a.isLinkLocal()) continue;
        EXPECT_FALSE(reachable(a)) << a.toString().toStdString();
    }
    // After close, isListening turns false and the IPv4 loopback port stops accepting connections.
    listener.close();
    EXPECT_FALSE(listener.isListening());
    EXPECT_FALSE(reachable(QHostAddress::LocalHost));
}

// Listening on a port the first listener holds must fail, leave the second one not listening and
// put a reason in errorString.
TEST(OAuthRedirectListener, PortHeldByAnotherProgramFails) {
    OAuthRedirectListener first, second;
    ASSERT_TRUE(first.listen(0));
    EXPECT_FALSE(second.listen(first.port()));
    EXPECT_FALSE(second.isListening());
    EXPECT_FALSE(second.errorString().isEmpty());
}
