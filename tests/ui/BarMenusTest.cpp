#include <QApplication>
#include <QCursor>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QStyleOptionMenuItem>
#include <functional>
#include <gtest/gtest.h>

#include "core/AppCore.h"
#include "core/ColourContrast.h"
#include "core/Settings.h"
#include "support/CoreHarness.h"
#include "ui/AnimePanels.h"
#include "ui/BarMenus.h"
#include "ui/MangaPanels.h"
#include "ui/main.h"

namespace {

TEST(BarMenus, HighlightColourFollowsTheEntryTag)
{
    EXPECT_EQ(BarMenuHighlightColor(-2), QColor(0x80, 0x00, 0x80));
    EXPECT_EQ(BarMenuHighlightColor(-1), QColor(0xFF, 0x00, 0x00));
    EXPECT_EQ(BarMenuHighlightColor(0), QColor(0xFF, 0x80, 0x00));
    EXPECT_EQ(BarMenuHighlightColor(7), QColor(0xFF, 0x80, 0x00));
}

// The measure the captions are held to, at known points: black on white 21 : 1, a colour on itself
// 1 : 1, the pure red of Tag -1 4 : 1 under white and 5.25 : 1 under black.
TEST(BarMenus, ContrastIsMeasuredAsTheAccessibilityGuidelinesDo)
{
    EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(Qt::white, Qt::black), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(QColor(0x80, 0x00, 0x80), QColor(0x80, 0x00, 0x80)), 1.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(Qt::white, QColor(0xFF, 0x00, 0x00)), 3.998, 0.001);
    EXPECT_NEAR(ContrastRatio(Qt::black, QColor(0xFF, 0x00, 0x00)), 5.252, 0.001);
    EXPECT_EQ(ReadableOn(QColor(0xFF, 0x80, 0x00)), QColor(Qt::black));
    EXPECT_EQ(ReadableOn(QColor(0x80, 0x00, 0x80)), QColor(Qt::white));
    // Wherever black and white change places, both stand out by more than 4.5 : 1.
    for (int g = 0; g < 256; ++g) {
        const QColor grey(g, g, g);
        EXPECT_GE(ContrastRatio(ReadableOn(grey), grey), 4.58) << g;
    }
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

// The highlighted entry of every bar menu of the main window (the main menu with its sub-menus and
// plug-in switches, the tray menu, the links menu, the anime and manga panels' menus) under each sans font,
// with each highlight colour, at scale 1 and 2: every pixel of its caption stands out from the
// ground under that pixel by at least 4.5 : 1. The caption is drawn without smoothing here, so that
// every pixel it changes is a pixel of the caption's own colour; the ground is the same entry drawn
// without its caption.
TEST(BarMenus, EveryHighlightedCaptionIsReadableOnEveryPixelItCovers)
{
    CoreHarness h;
    TSorvMain* w = h.window;
    // Some switches on, as the plug-in engine ticks them.
    const QList<QAction*> switches = w->PluginsMenu->actions();
    for (qsizetype i = 0; i < switches.size(); i += 2)
        switches[i]->setChecked(true);
    QList<std::pair<const char*, QMenu*>> kinds = {
        {"main menu", w->MainMenuPopup}, {"tray menu", w->TrayIconMenu}, {"links menu", w->MenuLinksAndFolders}};
    if (AnimePanelsPage)
        kinds.append({"anime panel menu", AnimePanelsPage->APanelMenu});
    if (MangaPanelsPage)
        kinds.append({"manga panel menu", MangaPanelsPage->MPanelMenu});
    // Every menu with its sub-menus, each entry once.
    QList<std::pair<const char*, QMenu*>> menus;
    std::function<void(const char*, QMenu*)> collect = [&](const char* kind, QMenu* m) {
        menus.append({kind, m});
        for (QAction* a : m->actions())
            if (a->menu())
                collect(kind, a->menu());
    };
    for (const auto& [kind, m] : kinds)
        collect(kind, m);

    struct Peek : QMenu {
        using QMenu::initStyleOption;
    };
    const auto draw = [](QMenu* m, QAction* a, bool caption, qreal ratio) {
        QStyleOptionMenuItem option;
        (m->*&Peek::initStyleOption)(&option, a);
        option.rect = m->actionGeometry(a);
        option.state |= QStyle::State_Selected;
        // The menu's font as a whole: the entry's own font takes only what it sets from it, and
        // the painter would take the rest (smoothing included) from the device.
        option.font.setResolveMask(QFont::AllPropertiesResolved);
        if (!caption)
            option.text.clear();
        QImage image(option.rect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(QColor(0xF0, 0xF0, 0xF0));
        QPainter p(&image);
        p.translate(-option.rect.topLeft());
        m->style()->drawControl(QStyle::CE_MenuItem, &option, &p, m);
        return image;
    };

    QStringList wrong;
    int entries = 0;
    for (const char* family : {"DejaVu Sans", "Noto Sans"}) {
        QFont font(QString::fromLatin1(family), QApplication::font().pointSize());
        font.setStyleStrategy(QFont::NoAntialias);
        ASSERT_EQ(QFontInfo(font).family().toStdString(), family) << "the font is not installed";
        for (const auto& [kind, m] : menus) {
            m->setFont(font);
            m->adjustSize(); // the entries' places for this font
            for (QAction* a : m->actions()) {
                if (a->isSeparator() || !a->isVisible() || !a->isEnabled() || a->text().isEmpty())
                    continue;
                ++entries;
                for (int tag : {-2, -1, 0}) {
                    a->setProperty("Tag", tag);
                    for (qreal ratio : {1.0, 2.0}) {
                        const QImage shown = draw(m, a, true, ratio);
                        const QImage ground = draw(m, a, false, ratio);
                        int covered = 0;
                        double least = 21;
                        for (int y = 0; y < shown.height(); ++y) {
                            const auto* seen = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
                            const auto* bare = reinterpret_cast<const QRgb*>(ground.constScanLine(y));
                            for (int x = 0; x < shown.width(); ++x) {
                                if (seen[x] == bare[x])
                                    continue;
                                ++covered;
                                least = std::min(least, ContrastRatio(QColor(seen[x]), QColor(bare[x])));
                            }
                        }
                        if (covered == 0 || least < 4.5)
                            wrong << QStringLiteral("%1 \"%2\" in %3, Tag %4, scale %5: %6")
                                         .arg(QLatin1String(kind), a->text(), QLatin1String(family))
                                         .arg(tag)
                                         .arg(ratio)
                                         .arg(covered == 0 ? QStringLiteral("no caption drawn")
                                                           : QStringLiteral("contrast %1 : 1").arg(least, 0, 'f', 2));
                    }
                }
                a->setProperty("Tag", QVariant());
            }
        }
    }
    EXPECT_GT(entries, 40);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " unreadable:\n  " << wrong.mid(0, 30).join("\n  ").toStdString();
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
