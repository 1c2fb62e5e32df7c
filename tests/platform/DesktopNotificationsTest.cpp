// Balloons reach the desktop's notification service on the test's private session bus, tray or
// no tray, with the title, text, icon and time-out they were given; a click on one comes back.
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
        int kind;
        const char* icon;
        int timeoutMs;
    } cases[] = {
        {1, "dialog-information", 3500},
        {2, "dialog-warning", 2500},
        {3, "dialog-error", 5000},
        {0, "sorvane2", 3500},
        {9, "sorvane2", 10000}, // an unknown kind counts as none
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const qsizetype before = server.received().size();
        tray.showMessage({"Episode Updated", "Show Name: 4", c.kind, c.timeoutMs});
        ASSERT_TRUE(TestUtil::waitUntil([&] { return server.received().size() == before + 1; }));
        const FakeNotificationServer::Notify& n = server.received().last();
        EXPECT_EQ(n.appName, "Sorvane");
        EXPECT_EQ(n.replacesId, 0u);
        EXPECT_EQ(n.summary, "Episode Updated");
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

} // namespace
