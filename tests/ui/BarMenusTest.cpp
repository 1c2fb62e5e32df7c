#include <QCursor>
#include <QImage>
#include <gtest/gtest.h>

#include "core/AppCore.h"
#include "core/Settings.h"
#include "ui/BarMenus.h"

namespace {

TEST(BarMenus, HighlightColourFollowsTheEntryTag)
{
    EXPECT_EQ(BarMenuHighlightColor(-2), QColor(0x80, 0x00, 0x80));
    EXPECT_EQ(BarMenuHighlightColor(-1), QColor(0xFF, 0x00, 0x00));
    EXPECT_EQ(BarMenuHighlightColor(0), QColor(0xFF, 0x80, 0x00));
    EXPECT_EQ(BarMenuHighlightColor(7), QColor(0xFF, 0x80, 0x00));
}

TEST(BarMenus, EntriesAre22PixelsHighAndWiderThanPlainOnes)
{
    QMenu plain;
    plain.addAction("Season Browser");
    QMenu bar;
    QAction* entry = bar.addAction("Season Browser");
    QAction* sep = bar.addSeparator();
    MakeBarMenu(&bar, "Sorvane");
    plain.adjustSize();
    bar.adjustSize();
    EXPECT_EQ(bar.actionGeometry(entry).height(), TBarMenuStyle::ItemHeight);
    EXPECT_NE(bar.actionGeometry(sep).height(), TBarMenuStyle::ItemHeight);
    EXPECT_GE(bar.actionGeometry(entry).width(), plain.actionGeometry(plain.actions()[0]).width() + 32);
    // The side bar holds the caption to the left of the entries.
    EXPECT_GE(bar.actionGeometry(entry).left(), TBarMenuStyle::SideBarWidth);

    // A checked, highlighted entry with Tag -1: red-ended gradient, magenta-ended check area.
    QAction* on = bar.addAction("Anime List");
    on->setCheckable(true);
    on->setChecked(true);
    on->setProperty("Tag", -1);
    bar.setActiveAction(on);
    bar.show();
    const QImage img = bar.grab().toImage();
    const QRect r = bar.actionGeometry(on);
    const QColor nearEnd(img.pixel(r.right() - 3, r.center().y()));
    EXPECT_GT(nearEnd.red(), 200);
    EXPECT_LT(nearEnd.green(), 60);
    const QColor checkEnd(img.pixel(r.left() + r.height() - 3, r.center().y()));
    EXPECT_GT(checkEnd.red(), 200);
    EXPECT_GT(checkEnd.blue(), 200);
    EXPECT_LT(checkEnd.green(), 80);
}

TEST(BarMenus, ASideBarPictureReplacesTheCaptionAndSetsTheBarWidth)
{
    QMenu menu;
    QAction* entry = menu.addAction("Main Window");
    menu.addSeparator();
    menu.addAction("Exit");
    MakeBarMenu(&menu, "Sorvane");
    QImage picture(30, 222, QImage::Format_RGB32);
    picture.fill(QColor(0x00, 0xC0, 0x00));
    picture.setPixel(0, 0, qRgb(0xFF, 0, 0)); // the top stays above a short menu
    SetBarMenuPicture(&menu, picture);
    menu.adjustSize();
    menu.show();
    EXPECT_EQ(menu.contentsMargins().left(), 30);
    EXPECT_GE(menu.actionGeometry(entry).left(), 30);
    QImage img = menu.grab().toImage();
    ASSERT_LT(img.height(), 222);
    // The picture stands at the foot of the bar, over its whole width.
    for (const QPoint p : {QPoint(1, img.height() - 2), QPoint(28, img.height() - 2), QPoint(15, 2)})
        EXPECT_EQ(QColor(img.pixel(p)), QColor(0x00, 0xC0, 0x00)) << p.x() << "," << p.y();

    // Without a picture the caption strip comes back at its own width.
    SetBarMenuPicture(&menu, QImage());
    menu.adjustSize();
    EXPECT_EQ(menu.contentsMargins().left(), TBarMenuStyle::SideBarWidth);
    img = menu.grab().toImage();
    EXPECT_NE(QColor(img.pixel(1, img.height() - 2)), QColor(0x00, 0xC0, 0x00));
}

TEST(MenuHints, BalloonAfterTheConfiguredDelayForTheConfiguredTime)
{
    SetDefaults();
    QTimer windowTimer;
    TMenuHints hints(&windowTimer);
    QMenu menu;
    QAction* withHint = menu.addAction("Settings");
    withHint->setStatusTip("Open the settings window");
    QAction* noHint = menu.addAction("Exit");
    QAction* disabled = menu.addAction("Season Browser");
    disabled->setStatusTip("Browse seasons");
    disabled->setEnabled(false);
    hints.watch(&menu);

    EXPECT_EQ(windowTimer.interval(), 250);
    EXPECT_EQ(hints.BalloonHide.interval(), 5000);

    emit menu.hovered(withHint);
    EXPECT_TRUE(windowTimer.isActive());
    EXPECT_EQ(hints.MenuHintText, "Open the settings window");
    hints.PopupHintsTimer(); // the delay has passed
    EXPECT_FALSE(windowTimer.isActive());
    ASSERT_TRUE(hints.balloon());
    EXPECT_TRUE(hints.balloon()->isVisible());
    EXPECT_EQ(hints.balloon()->pos(), QCursor::pos() + QPoint(100, -10));
    EXPECT_TRUE(hints.BalloonHide.isActive());

    emit menu.hovered(noHint); // an entry without a hint cancels it
    EXPECT_FALSE(windowTimer.isActive());
    EXPECT_FALSE(hints.balloon()->isVisible());

    emit menu.hovered(disabled);
    EXPECT_FALSE(windowTimer.isActive());
    Opt_System_DisableMenuTooltips = true;
    emit menu.hovered(withHint);
    EXPECT_FALSE(windowTimer.isActive());
    SetDefaults();
}

} // namespace
