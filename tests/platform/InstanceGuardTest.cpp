// What the first instance's socket accepts: only whole, marked, bounded messages.
#include <QDataStream>
#include <QLocalSocket>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "platform/InstanceGuard.h"
#include "support/TestUtil.h"

namespace {

QByteArray framed(const QByteArray& body, quint32 declared) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << declared;
    return out + body;
}

QByteArray activate(quint32 marker, const QString& param) {
    QByteArray body;
    QDataStream s(&body, QIODevice::WriteOnly);
    s << marker << quint8(1) << true << QStringLiteral("Sorvane 2 [User: a]") << param;
    return body;
}

} // namespace

TEST(InstanceGuardSocket, AcceptsMarkedMessagesAndDropsOthers) {
    TestUtil::TempDir dir;
    InstanceGuard first(QStringLiteral("G"), dir.path());
    ASSERT_TRUE(first.acquire());
    InstanceGuard second(QStringLiteral("G"), dir.path());
    EXPECT_FALSE(second.acquire());
    QSignalSpy spy(&first, &InstanceGuard::activateRequested);

    const struct {
        const char* name;
        QByteArray bytes;
        bool accepted;
    } cases[] = {
        {"marked", framed(activate(InstanceGuard::Marker, "/t/a.sorv2theme"), activate(InstanceGuard::Marker, "/t/a.sorv2theme").size()), true},
        {"wrong marker", framed(activate(1234, "/t/b.sorv2theme"), activate(1234, "/t/b.sorv2theme").size()), false},
        {"over the bound", framed(QByteArray(16, 'x'), quint32(InstanceGuard::MaxMessage + 1)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        spy.clear();
        QLocalSocket socket;
        socket.connectToServer(dir.file("G.sock"));
        ASSERT_TRUE(TestUtil::waitUntil([&] { return socket.state() == QLocalSocket::ConnectedState; }));
        socket.write(c.bytes);
        QByteArray answer;
        EXPECT_TRUE(TestUtil::waitUntil([&] {
            answer += socket.readAll();
            return socket.state() == QLocalSocket::UnconnectedState;
        }));
        EXPECT_EQ(answer, c.accepted ? QByteArray("1") : QByteArray());
        ASSERT_EQ(spy.size(), c.accepted ? 1 : 0);
        if (c.accepted) {
            EXPECT_EQ(spy[0][2].toString(), "/t/a.sorv2theme");
        }
    }
}
