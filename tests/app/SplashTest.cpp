// The start-up splash: it fades in and goes away only once its fade has ended.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPointer>
#include <gtest/gtest.h>

#include "app/Splash.h"
#include "platform/Compositor.h"
#include "support/TestUtil.h"

TEST(Splash, CentredAtPictureSizeAndFreedOnlyAfterItsFade) {
    Compositor::setOverride(1);
    QImage picture(120, 80, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter(&picture).fillRect(10, 10, 100, 60, QColor(200, 40, 40, 200));

    InitSplash = new TInitSplash();
    QPointer<TInitSplash> splash = InitSplash;
    InitSplash->LoadSplash(picture);
    EXPECT_EQ(splash->size(), QSize(120, 80));
    ASSERT_NE(splash->fLayer, nullptr);
    EXPECT_EQ(FadeLayeredWindow, splash->fLayer);
    EXPECT_TRUE(splash->fLayer->fadeBusy); // the fade is under way when LoadSplash returns
    EXPECT_EQ(qAlpha(splash->fLayer->fBitmap.pixel(50, 40)), 200);

    splash->Finish(); // the start-up is done before the fade
    EXPECT_FALSE(splash.isNull());
    EXPECT_TRUE(splash->Timer1->isActive());
    ASSERT_TRUE(TestUtil::waitUntil([&] { return splash.isNull(); }, 3000));
    EXPECT_EQ(InitSplash, nullptr);
    EXPECT_EQ(FadeLayeredWindow, nullptr);
    Compositor::setOverride(-1);
}

TEST(Splash, FadesInWhileTheStartUpHoldsTheThread) {
    Compositor::setOverride(1);
    QImage picture(60, 40, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(40, 40, 200));
    InitSplash = new TInitSplash();
    QPointer<TInitSplash> splash = InitSplash;
    InitSplash->LoadSplash(picture);
    const double first = splash->windowOpacity();
    // Start-up work that gives no event a turn, with the splash pumped in between.
    QElapsedTimer busy;
    busy.start();
    double seen = first;
    while (busy.elapsed() < 2000 && splash->fLayer->fadeBusy) {
        splash->Pump();
        seen = splash->windowOpacity();
    }
    EXPECT_GT(seen, first);
    EXPECT_FALSE(splash->fLayer->fadeBusy) << "the whole fade ran within the start-up";
    splash->Finish(); // the fade is over: freed at once
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(splash.isNull());
    Compositor::setOverride(-1);
}
