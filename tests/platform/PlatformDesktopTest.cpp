// Desktop services of the platform layer on real parts: the taskbar progress signal on the
// (private) session bus, and posted messages through the event loop.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>
#include <gtest/gtest.h>

#include "platform/PostedMessages.h"
#include "platform/TaskbarProgress.h"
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
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) GTEST_SKIP() << "no session bus";
    UpdateListener l;
    ASSERT_TRUE(bus.connect(QString(), QString(), "com.canonical.Unity.LauncherEntry", "Update", &l,
                            SLOT(onUpdate(QDBusMessage))));
    LauncherEntryTaskbar t("sorvane.desktop");
    ASSERT_TRUE(t.init());
    t.setProgressState(2);
    t.setProgressValue(1, 4);
    t.setProgressState(4);
    t.setProgressState(0);
    ASSERT_TRUE(TestUtil::waitUntil([&] { return l.updates.size() == 4; }));
    EXPECT_EQ(l.uris.first(), "application://sorvane.desktop");
    EXPECT_TRUE(l.updates[1].value("progress-visible").toBool());
    EXPECT_DOUBLE_EQ(l.updates[1].value("progress").toDouble(), 0.25);
    EXPECT_TRUE(l.updates[2].value("urgent").toBool());
    EXPECT_FALSE(l.updates[3].value("progress-visible").toBool());
    EXPECT_FALSE(l.updates[3].value("urgent").toBool());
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

#include "PlatformDesktopTest.moc"
