// Balloons reach the desktop's notification service on the test's private session bus, tray or
// no tray, with the title, text, icon and time-out they were given; a click on one comes back.
#include <algorithm>
#include <gtest/gtest.h>

#include "platform/DesktopNotifications.h"
#include "platform/SystemTray.h"
#include "support/FakeNotificationServer.h"
#include "support/TestUtil.h"

namespace {

TEST(DesktopNotifications, BalloonsReachTheNotificationServiceAndClicksComeBack) {
    const SystemTray::BalloonSink oldSink = SystemTray::setBalloonSink({});
    SystemTray::setAvailableOverride(0); // a desktop without a tray
    FakeNotificationServer server;
    ASSERT_TRUE(server.start()) << "no private session bus (run under dbus-run-session)";
    EXPECT_TRUE(DesktopNotifications::serviceRuns());

    SystemTray tray;
    int clicks = 0;
    QObject::connect(&tray, &SystemTray::balloonClicked, [&] { ++clicks; });
    const struct {
        const char* title;
        int kind;
        const char* icon;
        int timeoutMs;
    } cases[] = {
        {"Episode Updated", 1, "dialog-information", 3500},
        {"Media not found in your list", 2, "dialog-warning", 2500},
        {"Update Failed!", 3, "dialog-error", 5000},
        {"Scheduled Update:", 0, "sorvane2", 3500},
        {"Service Disabled", 9, "sorvane2", 10000}, // an unknown kind counts as none
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const qsizetype before = server.received().size();
        tray.showMessage({c.title, "Show Name: 4", c.kind, c.timeoutMs});
        ASSERT_TRUE(TestUtil::waitUntil([&] { return server.received().size() == before + 1; }));
        const FakeNotificationServer::Notify& n = server.received().last();
        EXPECT_EQ(n.appName, "Sorvane");
        EXPECT_EQ(n.replacesId, 0u);
        EXPECT_EQ(n.summary, c.title);
        EXPECT_EQ(n.body, "Show Name: 4");
        EXPECT_EQ(n.icon, c.icon);
        EXPECT_EQ(n.timeoutMs, c.timeoutMs);
        EXPECT_TRUE(n.actions.contains("default"));
        EXPECT_EQ(n.hints.value("desktop-entry").toString(), "sorvane2");
    }

    // A click on one of ours is the balloon's click; another program's notice or another action
    // is not.
    TestUtil::pumpEvents(50); // the answers carrying the ids
    server.click(server.received().first().id);
    ASSERT_TRUE(TestUtil::waitUntil([&] { return clicks == 1; }));
    server.click(server.received().first().id, "other");
    server.click(9999);
    TestUtil::pumpEvents(100);
    EXPECT_EQ(clicks, 1);

    SystemTray::setAvailableOverride(-1);
    SystemTray::setBalloonSink(oldSink);
}

// The same failure again and again (three within milliseconds, then more later) is one notice on
// the screen: each replaces the last of its kind, the newest text shown; another kind stands
// beside it.
TEST(DesktopNotifications, ARepeatedFailureIsOneNoticeReplacingTheLastOfItsKind) {
    const SystemTray::BalloonSink oldSink = SystemTray::setBalloonSink({});
    FakeNotificationServer server;
    ASSERT_TRUE(server.start()) << "no private session bus (run under dbus-run-session)";
    SystemTray tray;
    const QString failure = QStringLiteral("127.0.0.1:1: Connection refused");
    for (int i = 0; i < 3; ++i) tray.showMessage({"Network error", failure + QString(" (%1)").arg(i), 3, 3500});
    tray.showMessage({"Episode Updated", "Show Name: 4", 1, 2500});
    const auto arrived = [&](const QString& body) {
        return std::any_of(server.received().cbegin(), server.received().cend(),
                           [&](const FakeNotificationServer::Notify& n) { return n.body == body; });
    };
    ASSERT_TRUE(TestUtil::waitUntil([&] { return arrived(failure + " (2)") && arrived("Show Name: 4"); }));
    TestUtil::pumpEvents(100); // nothing more arrives
    for (int i = 3; i < 5; ++i) {
        const qsizetype before = server.received().size();
        tray.showMessage({"Network error", failure + QString(" (%1)").arg(i), 3, 3500});
        ASSERT_TRUE(TestUtil::waitUntil([&] { return server.received().size() == before + 1; }));
    }
    TestUtil::pumpEvents(100);

    const QList<FakeNotificationServer::Notify> shown = server.onScreen();
    ASSERT_EQ(shown.size(), 2);
    const uint first = server.received().first().id;
    bool firstSeen = false;
    for (const auto& n : server.received()) {
        if (n.summary != "Network error") continue;
        EXPECT_EQ(n.replacesId, firstSeen ? first : 0u) << n.body.toStdString();
        firstSeen = true;
    }
    for (const auto& n : shown) {
        if (n.summary == "Network error") {
            EXPECT_EQ(n.body, failure + " (4)");
        }
    }
    SystemTray::setBalloonSink(oldSink);
}

} // namespace
