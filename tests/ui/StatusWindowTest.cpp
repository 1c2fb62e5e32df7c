// The status window: the thumbnail's place for a player window, the fade-out and slide-in rules,
// the window's run from sliding in to closing, with the player's picture supplied by the test in
// place of a grab of a real window, and the window shaped by a theme's schedule picture or by
// the built-in one, with its picture window behind it.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "core/AppCore.h"
#include "core/LayeredWindow.h"
#include "core/ResourceModule.h"
#include "core/Settings.h"
#include "core/TopWnd.h"
#include "support/CoreHarness.h"
#include "support/TestUtil.h"
#include "themes/AlphaWindShadow.h"
#include "themes/ManageTheme.h"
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
        ThemeSet = CompleteThemeSet();
        delete SchedulePicture;
        SchedulePicture = nullptr;
        FreeResourceModule();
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

// The key colour of the status window, as a colour (0x1E0A1E is red 30, green 10, blue 30).
const QRgb StatusKey = qRgb(30, 10, 30);

QImage opaqueHalf(TStatusWindow* w) {
    auto* picture = w->findChild<QLabel*>("MainFormPicture");
    return picture ? picture->pixmap().toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}

TEST_F(StatusWindowRun, AThemesSchedulePictureShapesTheWindowAndItsPictureWindowFollowsIt) {
    // Opaque, except a soft left column (alpha 128), a see-through top right corner and a
    // see-through place for the thumbnail.
    QImage picture(300, 120, QImage::Format_ARGB32);
    picture.fill(qRgba(20, 90, 160, 255));
    for (int y = 0; y < 120; ++y) picture.setPixel(0, y, qRgba(20, 90, 160, 128));
    picture.setPixel(299, 0, qRgba(0, 0, 0, 0));
    for (int y = 10; y < 55; ++y)
        for (int x = 200; x < 280; ++x) picture.setPixel(x, y, qRgba(0, 0, 0, 0));
    SchedulePicture = new QImage(picture);
    ThemeSet.customschedule = true;
    ThemeSet.ScheduleLabelLoc = QStringLiteral("15, 90, 500, 500");
    ThemeSet.LiveThumbCoords = QStringLiteral("200,10,80,45");
    ThemeSet.ScheduleLabelFont = QStringLiteral("255,11,Arial,fsItalic");
    player = QPixmap(1920, 1080);
    player.fill(Qt::darkGreen);

    TStatusWindow* w = open("Updating in 30s");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->size(), QSize(300, 120));
    EXPECT_EQ(w->TextLabel->pos(), QPoint(15, 90));
    EXPECT_NE(w->TextLabel->width(), 500) << "a label takes only its place";
    EXPECT_EQ(w->TextLabel->font().pointSize(), 11);
    EXPECT_TRUE(w->TextLabel->font().italic());
    EXPECT_FALSE(w->TextLabel->font().bold());
    EXPECT_TRUE(w->TextLabel->styleSheet().contains("#ff0000")) << "colour 255 is red";
    EXPECT_EQ(w->Panel1->geometry(), QRect(200, 10, 80, 45));

    TThemeAlphaWindow* layer = ThemeSet.fLayerWindowSchedule;
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->objectName(), "ScheduleWindowfLayer");
    EXPECT_TRUE(ThemeSet.fLayerScheduleUsed);
    EXPECT_EQ(layer->MainForm, w);
    EXPECT_TRUE(layer->isVisible());
    EXPECT_EQ(layer->size(), QSize(300, 120));
    ASSERT_TRUE(layer->fLayer);
    EXPECT_EQ(layer->fLayer->fCurAlpha, 255);
    EXPECT_TRUE(layer->TopMostWindow1->AlwaysOnTop());

    // The window itself shows only the opaque pixels; the others are its key colour, cut out.
    const QImage half = opaqueHalf(w);
    ASSERT_EQ(half.size(), QSize(300, 120));
    EXPECT_EQ(half.pixel(0, 50), StatusKey);
    EXPECT_EQ(half.pixel(299, 0), StatusKey);
    EXPECT_EQ(half.pixel(150, 30), qRgb(20, 90, 160));
    EXPECT_FALSE(w->mask().contains(QPoint(0, 50)));
    EXPECT_FALSE(w->mask().contains(QPoint(299, 0)));
    EXPECT_TRUE(w->mask().contains(QPoint(150, 30)));
    EXPECT_FALSE(w->mask().contains(QPoint(240, 30))) << "no thumbnail yet";

    // Sliding in, the picture window keeps to the window; the thumbnail fills the theme's place
    // whatever the player's aspect, and is not cut out.
    ASSERT_TRUE(arrived(w));
    EXPECT_EQ(layer->geometry(), w->geometry());
    EXPECT_EQ(w->Thumbnail->geometry(), QRect(200, 10, 80, 45));
    EXPECT_TRUE(w->mask().contains(QPoint(240, 30)));

    // Each fade step lowers both windows together.
    for (int i = 0; i < 5; ++i) QTest::mouseClick(w->Label1, Qt::LeftButton);
    EXPECT_EQ(w->Alpha(), 240);
    EXPECT_EQ(layer->fLayer->fCurAlpha, 240);
    EXPECT_NEAR(w->windowOpacity(), 240 / 255.0, 0.01);

    QPointer<TThemeAlphaWindow> layerGuard(layer);
    w->close();
    EXPECT_TRUE(layerGuard.isNull()) << "closing frees the picture window";
    EXPECT_FALSE(ThemeSet.fLayerWindowSchedule);
}

TEST_F(StatusWindowRun, WithoutAThemeTheBuiltInPictureHoldsTheTextInBlack) {
    ASSERT_TRUE(LoadResourceModule(TestUtil::binaryDir() + "/src/Resources.rcc"));
    // A schedule picture the theme could not decode, or one left by an earlier theme that has
    // none: the built-in picture either way.
    for (bool themeFlag : {true, false}) {
        SchedulePicture = new QImage(themeFlag ? QImage() : QImage(10, 10, QImage::Format_ARGB32));
        ThemeSet.customschedule = themeFlag;
        ThemeSet.ScheduleLabelLoc = QStringLiteral("1,1");
        TStatusWindow* w = open("notice");
        ASSERT_TRUE(w);
        EXPECT_EQ(w->size(), QSize(340, 200)) << themeFlag;
        EXPECT_EQ(w->TextLabel->pos(), QPoint(20, 158));
        EXPECT_TRUE(QRect(QPoint(0, 0), w->size()).contains(w->TextLabel->geometry())) << "the text is on the picture";
        EXPECT_TRUE(w->TextLabel->styleSheet().contains("black"));
        EXPECT_EQ(w->Panel1->pos(), QPoint(0, 0));
        ASSERT_TRUE(w->Layer());
        EXPECT_EQ(w->Layer()->size(), QSize(340, 200));
        plugin->StatusWindowOpen = false;
        delete w; // as at shut-down, without closing
        EXPECT_FALSE(ThemeSet.fLayerWindowSchedule) << "freeing the window frees its picture window";
        delete SchedulePicture;
        SchedulePicture = nullptr;
    }
}

} // namespace
