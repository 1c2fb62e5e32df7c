// The status window: the thumbnail's place for a player window, the fade-out and slide-in rules,
// and the window's run from sliding in to closing, with the player's picture supplied by the
// test in place of a grab of a real window.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "core/Settings.h"
#include "support/CoreHarness.h"
#include "support/TestUtil.h"
#include "ui/PluginNotifications.h"
#include "ui/XStatusUpdate.h"

namespace {

TEST(StatusWindowRules, ThumbnailPlaceFollowsThePlayersAspectOrTheThemesPanel) {
    const QRect noPlace(0, 0, 44, 41);
    const struct {
        QSize source;
        QRect panel;
        std::optional<QRect> place;
    } cases[] = {
        {{1920, 1080}, noPlace, QRect(0, 0, 192, 108)},
        {{640, 480}, noPlace, QRect(0, 0, 189, 142)}, // 144 high at full width: capped at 142
        {{192, 142}, noPlace, QRect(0, 0, 192, 142)},
        {{100, 1000}, noPlace, QRect(0, 0, 14, 142)},
        {{0, 0}, noPlace, std::nullopt},
        {{1920, 0}, noPlace, std::nullopt},
        {{0, 1080}, QRect(10, 20, 100, 50), std::nullopt},
        // A theme's place is filled whatever the player's aspect.
        {{640, 480}, QRect(10, 20, 100, 50), QRect(10, 20, 100, 50)},
        {{1920, 1080}, QRect(0, 5, 80, 80), QRect(0, 5, 80, 80)},
    };
    for (const auto& c : cases) {
        const auto place = LiveThumbRect(c.source, c.panel);
        EXPECT_EQ(place, c.place) << c.source.width() << "x" << c.source.height();
    }
}

TEST(StatusWindowRules, FadeClosesOnTheEightyFifthStepFromFullOpacity) {
    StatusFade f;
    int steps = 0;
    while (!f.step()) ++steps;
    EXPECT_EQ(steps + 1, 85);
    EXPECT_EQ(f.alpha, 3);

    StatusSlide s{600, 90};
    int moves = 1;
    while (!s.step(600)) ++moves;
    EXPECT_EQ(moves, 9);
    EXPECT_EQ(s.top, 510);
}

class StatusWindowRun : public ::testing::Test {
protected:
    void SetUp() override {
        PlgOpt_Notifications_DisableAeroLive = false;
        PlgOpt_Notifications_EpUpdateUseThemedWindow = true;
        oldGrab_ = SetPlayerWindowGrab([this] { return player; });
        plugin = new TPlgNotifications();
    }
    void TearDown() override {
        if (StatusWindow) delete StatusWindow.data();
        if (TPlgNotifications* p = PlgNotifications) {
            PlgNotifications = nullptr;
            delete p;
        }
        SetPlayerWindowGrab(oldGrab_);
    }
    // Opens the window through the plug-in, as a status notice does.
    TStatusWindow* open(const QString& text) {
        plugin->ShowStatusNotice(text);
        return StatusWindow;
    }
    bool arrived(TStatusWindow* w) {
        return TestUtil::waitUntil([w] { return !w->OpenTimer->isActive(); });
    }

    CoreHarness h;
    TPlgNotifications* plugin = nullptr;
    QPixmap player;

private:
    PlayerWindowGrab oldGrab_;
};

TEST_F(StatusWindowRun, SlidesInWithThePlayersPictureHoldsAndFadesOutThenTellsThePlugin) {
    player = QPixmap(640, 480);
    player.fill(Qt::darkGreen);
    TStatusWindow* w = open("Area 8 - 12 in 30s");
    ASSERT_TRUE(w);
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(w->pos(), w->StartPosition());
    EXPECT_EQ(w->y(), work.bottom() + 1);
    ASSERT_TRUE(arrived(w));
    EXPECT_LE(w->geometry().bottom(), work.bottom());
    EXPECT_GT(w->geometry().bottom(), work.bottom() - 10);
    EXPECT_TRUE(w->Maintimer->isActive());
    EXPECT_TRUE(w->LiveThumbnail);
    EXPECT_TRUE(w->Thumbnail->isVisible());
    EXPECT_EQ(w->Thumbnail->geometry(), QRect(0, 0, 189, 142));

    // The player goes away: its picture goes too.
    player = QPixmap();
    ASSERT_TRUE(TestUtil::waitUntil([w] { return !w->LiveThumbnail; }));
    EXPECT_FALSE(w->Thumbnail->isVisible());

    QPointer<TStatusWindow> guard(w);
    int lastAlpha = -1, fadeSteps = 0;
    QObject::connect(w->CloseTimer, &QTimer::timeout, [&] {
        lastAlpha = w->Alpha();
        ++fadeSteps;
    });
    w->Maintimer->setInterval(1);
    w->CloseTimer->setInterval(1);
    ASSERT_TRUE(TestUtil::waitUntil([&] { return !plugin->StatusWindowOpen; }));
    EXPECT_EQ(fadeSteps, 85);
    EXPECT_EQ(lastAlpha, 3);
    EXPECT_TRUE(TestUtil::waitUntil([&] { return guard.isNull(); })); // the window frees itself
}

TEST_F(StatusWindowRun, WithoutAPlayerOrWithLivePicturesOffThereIsNoThumbnail) {
    for (bool liveOff : {false, true}) {
        player = liveOff ? QPixmap(320, 240) : QPixmap();
        if (!player.isNull()) player.fill(Qt::red);
        PlgOpt_Notifications_DisableAeroLive = liveOff;
        TStatusWindow* w = open("notice");
        ASSERT_TRUE(w);
        ASSERT_TRUE(arrived(w));
        EXPECT_FALSE(w->LiveThumbnail) << liveOff;
        EXPECT_FALSE(w->Thumbnail->isVisible()) << liveOff;
        EXPECT_FALSE(w->ThumbTimer->isActive()) << liveOff;
        EXPECT_TRUE(w->Maintimer->isActive()) << liveOff;
        w->close();
        delete w;
    }
}

TEST_F(StatusWindowRun, LeftAndRightPressesFadeOneStepEachAndTheMiddleButtonNothing) {
    TStatusWindow* w = open("notice");
    ASSERT_TRUE(w);
    for (int i = 0; i < 5; ++i) QTest::mouseClick(w->Label1, i % 2 ? Qt::RightButton : Qt::LeftButton);
    QTest::mouseClick(w->Label1, Qt::MiddleButton);
    EXPECT_EQ(w->Alpha(), 240);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(plugin->StatusWindowOpen);
}

} // namespace
