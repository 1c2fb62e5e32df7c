// Desktop services of the platform layer on real parts: the taskbar progress signal on the
// (private) session bus, posted messages through the event loop, and
// termination signals turned into main-thread calls.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>
#include <csignal>
#include <gtest/gtest.h>

#include "platform/PointerButtons.h"
#include "platform/PostedMessages.h"
#include "platform/TaskbarProgress.h"
#include "platform/TerminationSignals.h"
#include "support/TestUtil.h"

namespace {

class UpdateListener : public QObject {
    Q_OBJECT
public:
    QList<QVariantMap> updates;
    QStringList uris;
public slots:
    void onUpdate(const QDBusMessage& m) {
        uris << m.arguments().value(0).toString();
        updates << qdbus_cast<QVariantMap>(m.arguments().value(1));
    }
};

} // namespace

TEST(TaskbarProgress, LauncherEntrySignalCarriesProgressAndState) {
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
    // A connection of its own, as a dock would have.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "dock");
    UpdateListener l;
    ASSERT_TRUE(bus.connect(QString(), QString(), "com.canonical.Unity.LauncherEntry", "Update", &l,
                            SLOT(onUpdate(QDBusMessage))));
    // A round trip makes sure the bus has taken the match rule before anything is sent.
    bus.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId"));
    LauncherEntryTaskbar t("sorvane.desktop");
    ASSERT_TRUE(t.init());
    auto last = [&](const char* key) { return l.updates.isEmpty() ? QVariant() : l.updates.last().value(key); };
    t.setProgressState(2);
    t.setProgressValue(1, 4);
    EXPECT_TRUE(TestUtil::waitUntil([&] { return last("progress").toDouble() == 0.25; }));
    EXPECT_TRUE(last("progress-visible").toBool());
    EXPECT_EQ(l.uris.last(), "application://sorvane.desktop");
    t.setProgressState(4);
    EXPECT_TRUE(TestUtil::waitUntil([&] { return last("urgent").toBool(); }));
    t.setProgressState(0);
    EXPECT_TRUE(TestUtil::waitUntil([&] { return !last("progress-visible").toBool(); }));
    EXPECT_FALSE(last("urgent").toBool());
}

TEST(PostedMessages, ArriveLaterFromTheEventLoopInOrder) {
    QList<QList<qintptr>> got;
    auto old = PostedMessages::setReceiver([&](int m, qintptr w, qintptr lp) { got.append({m, w, lp}); });
    PostedMessages::post(1033, 0);
    PostedMessages::post(6031, 42, 7);
    EXPECT_TRUE(got.isEmpty()); // never delivered inside the caller
    ASSERT_TRUE(TestUtil::waitUntil([&] { return got.size() == 2; }));
    EXPECT_EQ(got[0], (QList<qintptr>{1033, 0, 71421}));
    EXPECT_EQ(got[1], (QList<qintptr>{6031, 42, 7}));
    PostedMessages::setReceiver(old);
}

TEST(TerminationSignals, TermAndHupArriveOnTheMainThreadFromTheLoop) {
    QList<int> got;
    ASSERT_TRUE(TerminationSignals::install([&](int s) { got << s; }));
    ::raise(SIGTERM);
    ::raise(SIGHUP);
    EXPECT_TRUE(got.isEmpty()); // never inside the signal handler
    ASSERT_TRUE(TestUtil::waitUntil([&] { return got.size() == 2; }));
    EXPECT_EQ(got, (QList<int>{SIGTERM, SIGHUP}));
    TerminationSignals::uninstall();
}

TEST(PointerButtons, TheDisplayAnswersAndTheSeamOverrides) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no X display";
    EXPECT_TRUE(PointerButtons::anyHeld().has_value()) << "the X server tells the button state";
    PointerButtons::setOverride(1);
    EXPECT_EQ(PointerButtons::anyHeld(), std::optional<bool>(true));
    PointerButtons::setOverride(-2);
    EXPECT_FALSE(PointerButtons::anyHeld().has_value());
    PointerButtons::setOverride(-1);
    EXPECT_TRUE(PointerButtons::anyHeld().has_value());
}

#include "PlatformDesktopTest.moc"
