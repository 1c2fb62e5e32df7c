// What the first instance's socket accepts: only whole, marked, bounded messages.
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/InstanceGuard.h"
#include "support/TestUtil.h"

namespace {

// Writes the declared length as a 4-byte big-endian quint32 (QDataStream's default order), then
// appends the body unprefixed, so a case can declare a length that differs from what it sends.
// Example: a 10-byte body with declared 10 gives 14 bytes.
QByteArray framed(const QByteArray& body, quint32 declared) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << declared;
    return out + body;
}

// The body is the marker, a one-byte 1, a bool, a string and `param`, in that order. The test
// below expects `param` back as the third argument of activateRequested.
QByteArray activate(quint32 marker, const QString& param) {
    QByteArray body;
    QDataStream s(&body, QIODevice::WriteOnly);
    s << marker << quint8(1) << true << QStringLiteral("Sorvane 2 [User: a]") << param;
    return body;
}

} // namespace

// The first guard holds name "G" in the folder, so a second guard with the same name and folder
// cannot acquire it. Each message then goes to the first guard's socket. An accepted one is
// answered with "1" and emits activateRequested once. Any other gets no answer, and the connection
// is closed all the same.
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
    // Each case gets its own connection, and the spy is cleared, so every count below belongs to
    // this case alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        spy.clear();
        QLocalSocket socket;
        socket.connectToServer(dir.file("G.sock"));
        ASSERT_TRUE(TestUtil::waitUntil([&] { return socket.state() == QLocalSocket::ConnectedState; }));
        socket.write(c.bytes);
        QByteArray answer;
        // Reads until the guard closes the connection, adding up the chunks because one readAll
        // may not hold the whole answer. The guard closes the connection in every case, accepted
        // or not.
        EXPECT_TRUE(TestUtil::waitUntil([&] {
            answer += socket.readAll();
            return socket.state() == QLocalSocket::UnconnectedState;
        }));
        EXPECT_EQ(answer, c.accepted ? QByteArray("1") : QByteArray());
        // An ASSERT rather than an EXPECT, so that spy[0] below is never read when no signal came.
        ASSERT_EQ(spy.size(), c.accepted ? 1 : 0);
        if (c.accepted) {
            EXPECT_EQ(spy[0][2].toString(), "/t/a.sorv2theme");
        }
    }
}

// Each case puts one unusable folder ahead of a good one. The guard must skip the bad folder,
// settle in the good one, and a second guard given the same list must look in that same folder.
TEST(InstanceGuardFolder, UnusableFolderFallsBackToTheNextOne) {
    TestUtil::TempDir bad;
    QDir().mkpath(bad.file("socket/G.sock")); // a folder where the socket belongs
    const QString notAFolder = bad.write("file", "x");
    QDir().mkpath(bad.file("planted"));
    // Only succeeds with the right to change owners; otherwise that case gets an empty folder and
    // is skipped below.
    const bool canChown = ::chown(QFile::encodeName(bad.file("planted")).constData(), 65534, 65534) == 0;
    const struct {
        const char* name;
        QString folder;
    } cases[] = {
        {"socket name taken by a folder", bad.file("socket")},
        {"relative runtime path", "relative/runtime"},
        {"too long for a socket name", bad.file(QString(120, 'r'))},
        {"a file, not a folder", notAFolder},
        {"another user's folder", canChown ? bad.file("planted") : QString()},
    };
    for (const auto& c : cases) {
        if (c.folder.isEmpty()) continue; // changing a folder's owner needs root
        SCOPED_TRACE(c.name);
        TestUtil::TempDir good;
        // The bad folder comes first, so a guard that did not skip it would settle there.
        const QStringList folders{c.folder, good.path()};
        InstanceGuard first(QStringLiteral("G"), folders);
        ASSERT_TRUE(first.acquire());
        EXPECT_FALSE(first.unavailable());
        EXPECT_EQ(first.folder(), good.path());
        // The folder the guard uses must not be writable by group or others.
        EXPECT_EQ(QFileInfo(good.path()).permissions() & (QFile::WriteGroup | QFile::WriteOther), 0);

        // A second start with the same folders finds the first, which listens there.
        InstanceGuard second(QStringLiteral("G"), folders);
        // The second guard fails to acquire only because it reaches the first guard in the good
        // folder, and connecting to the socket there shows the first is listening.
        EXPECT_FALSE(second.acquire());
        EXPECT_EQ(second.folder(), good.path());
        QLocalSocket socket;
        socket.connectToServer(good.file("G.sock"));
        EXPECT_TRUE(TestUtil::waitUntil([&] { return socket.state() == QLocalSocket::ConnectedState; }));
        first.release();
    }
}

// With no usable folder, acquire still returns true so the program can run, and unavailable()
// reports that no guard is in place. The reason names the first folder tried, here "relative".
TEST(InstanceGuardFolder, WithoutAnyUsableFolderTheProgramRunsUnguarded) {
    TestUtil::TempDir a, b;
    {
        InstanceGuard guard(QStringLiteral("G"), QStringList{"relative", a.file(QString(120, 'r'))});
        EXPECT_TRUE(guard.acquire());
        EXPECT_TRUE(guard.unavailable());
        EXPECT_TRUE(guard.unavailableReason().contains("relative")) << guard.unavailableReason().toStdString();
        guard.release();
    }
    // Full file systems: no lock file can be written anywhere (a file-size limit of 0 makes
    // every write fail, for root too).
    rlimit saved{};
    // The current limit is saved so it can be restored straight after acquire.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // A write beyond the file-size limit raises SIGXFSZ, which ends the process by default.
    // Ignoring it makes the write fail with an error instead.
    const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit none = saved;
    none.rlim_cur = 0;
    // Only the soft limit is lowered, which is why the saved limit can be set back without special
    // rights.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    InstanceGuard guard(QStringLiteral("G"), QStringList{a.path(), b.path()});
    const bool first = guard.acquire();
    // Restored right after acquire and before any expectation is checked, so nothing else in the
    // run writes under a zero limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previousHandler);
    EXPECT_TRUE(first);
    EXPECT_TRUE(guard.unavailable());
}

// The frame's declared length matches the body exactly. Only the count inside the body claims far
// more items than the body holds, and the receiver must refuse on that count.
TEST(InstanceGuardSocket, HandOverListLongerThanItsMessageIsRefused) {
    TestUtil::TempDir dir;
    InstanceGuard first(QStringLiteral("G"), dir.path());
    ASSERT_TRUE(first.acquire());
    InstanceGuard later(QStringLiteral("G"), dir.path());
    ASSERT_FALSE(later.acquire());
    // Its own socket listens at once; the registration itself needs the first's event loop,
    // which this thread does not run meanwhile.
    later.registerAsLater(200);
    QSignalSpy tookOver(&later, &InstanceGuard::tookOver);

    QByteArray body;
    QDataStream s(&body, QIODevice::WriteOnly);
    // The one-byte 3 is followed by a count near the top of the 32-bit range, then a single
    // string.
    s << InstanceGuard::Marker << quint8(3) << quint32(0x7FFFFFF0) << QStringLiteral("x");
    QLocalSocket socket;
    // The later instance listens on a socket named after the name "G" and its own process id.
    socket.connectToServer(dir.file(QStringLiteral("G-%1.sock").arg(QCoreApplication::applicationPid())));
    ASSERT_TRUE(TestUtil::waitUntil([&] { return socket.state() == QLocalSocket::ConnectedState; }));
    socket.write(framed(body, body.size()));
    QByteArray answer;
    EXPECT_TRUE(TestUtil::waitUntil([&] {
        answer += socket.readAll();
        return socket.state() == QLocalSocket::UnconnectedState;
    }));
    EXPECT_EQ(answer, QByteArray());
    // Gives any queued tookOver emission time to arrive before its count is checked.
    TestUtil::pumpEvents(100);
    EXPECT_EQ(tookOver.size(), 0);
}
