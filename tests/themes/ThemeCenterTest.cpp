// The theme centre (tiles of the installed themes) and the theme update notice.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include "core/AppCore.h"
#include "core/PluginsEngine.h"
#include "core/PluginsEngine_definitions.h"
#include "core/ResourceModule.h"
#include "core/Settings.h"
#include "support/RecordingUrlOpener.h"
#include "support/ScriptedDialogs.h"
#include "support/TestUtil.h"
#include "themes/ManageTheme.h"
#include "themes/NImage.h"
#include "themes/NThemeCenter.h"
#include "themes/ThemeFileSupport.h"
#include "themes/ThemeVCheck.h"

using namespace ThemeFiles;

namespace {

// Points the global DataRoot and ThemesFolder into a temporary folder for each test, and puts the
// old values back in TearDown. ThemesFolder is built from DataRoot, so DataRoot must be set first.
class ThemeCenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        oldThemes = ThemesFolder;
        oldRoot = DataRoot;
        // The trailing slash matters because folder paths are joined to it by plain concatenation.
        DataRoot = dir.path() + "/";
        ThemesFolder = DataRoot + "Themes/";
        QDir().mkpath(ThemesFolder);
    }
    void TearDown() override {
        // A centre a test left open is deleted, and the open flag and list are cleared, so the
        // next test starts with no centre.
        if (ThemesCenter) delete ThemesCenter.data();
        ThemesCenterOpen = false;
        ThemesList.clear();
        ThemesFolder = oldThemes;
        DataRoot = oldRoot;
    }
    // Installs a theme; with a main picture of 380 x 100 unless `withPicture` is false.
    void install(const QString& name, bool withPicture = true) {
        ThemeDesign d = design(1);
        if (withPicture) {
            d.Pictures[0] = filled(380, 100, qRgba(20, 40, 60, 255));
            d.IncludePictures[0] = true;
        }
        // The theme file is written under Themes/ with the .sorv2theme extension that the centre
        // reads.
        dir.write("Themes/" + name + ".sorv2theme", BuildThemeFile(d));
    }
    QString thumb(const QString& name) const { return DataRoot + "ThemeThumbs/" + name + ".png"; }
    // A fill has finished once FillingThemes is false and at least one tile slot exists.
    static bool tilesMade() { return ThemesCenter && !FillingThemes && !ThemesCenter->NImages.empty(); }

    TestUtil::TempDir dir;
    QString oldThemes, oldRoot;
};

} // namespace

TEST_F(ThemeCenterTest, TilesStandFourToARowInListOrder) {
    ScriptedDialogs dialogs;
    const QStringList names = {"A", "B", "Gone", "C", "D", "E"};
    for (const QString& n : names)
        if (n != "Gone") install(n, n != "C");
    // The list is set directly, not read from the folder, so it can name a theme whose file is
    // absent.
    ThemesList = names; // "Gone" is listed but its file is missing

    ShowThemesCenter();
    ASSERT_TRUE(ThemesCenterOpen);
    // Tiles are made while events run, so the test waits for the fill, up to 30 seconds.
    ASSERT_TRUE(TestUtil::waitUntil([] { return tilesMade(); }, 30000));
    // The count in the title includes the missing theme: it counts the list, not the tiles.
    EXPECT_EQ(ThemesCenter->windowTitle(), "Theme Resource Center - 6 themes found");
    EXPECT_EQ(dialogs.texts(), "Error, theme not found: Gone");

    const auto& tiles = ThemesCenter->NImages;
    ASSERT_EQ(tiles.size(), 6u);
    EXPECT_TRUE(tiles[2].isNull()) << "no tile, and no place taken, for a missing file";
    const struct {
        int slot;
        QPoint at;
    } expected[] = {{0, {0, 0}}, {1, {200, 0}}, {3, {400, 0}}, {4, {600, 0}}, {5, {0, 150}}};
    for (const auto& e : expected) {
        ASSERT_FALSE(tiles[size_t(e.slot)].isNull()) << e.slot;
        const TSorvImage* t = tiles[size_t(e.slot)];
        EXPECT_EQ(t->pos(), e.at) << e.slot;
        EXPECT_EQ(t->size(), QSize(200, 150));
        EXPECT_EQ(t->ThemeName, names[e.slot]);
        EXPECT_EQ(t->NPic->toolTip(), names[e.slot]);
    }

    // A thumbnail is the main picture fitted into 190 x 143; a theme without one gets the
    // placeholder and no thumbnail file.
    const QImage a(thumb("A"));
    // 380 x 100 fitted into 190 x 143 scales by min(190/380, 143/100) = 0.5, giving 190 x 50.
    EXPECT_EQ(a.size(), QSize(190, 50));
    EXPECT_FALSE(tiles[0]->property("Placeholder").toBool());
    EXPECT_TRUE(tiles[3]->property("Placeholder").toBool());
    EXPECT_FALSE(QFileInfo::exists(thumb("C")));
    QImage placeholder;
    // The placeholder's size is only compared when the resource can be loaded.
    if (LoadGraphicFromResource(placeholder, "THUMBNOTAVAIL", true)) {
        EXPECT_EQ(tiles[3]->NPic->pixmap().toImage().size(), placeholder.size());
    }

    // A second request brings the same window forward.
    QPointer<TThemesCenter> first = ThemesCenter;
    ShowThemesCenter();
    EXPECT_EQ(ThemesCenter, first);
}

// On a window narrower than four tiles (a small screen) the tiles flow into as many columns as its
// width holds, in list order, and the box never scrolls sideways; its rows stay within reach.
TEST_F(ThemeCenterTest, TilesFlowIntoTheColumnsTheWidthHolds) {
    ScriptedDialogs dialogs;
    const QStringList names = {"A", "B", "C", "D", "E", "F", "G"};
    for (const QString& n : names) install(n);
    ThemesList = names;
    ShowThemesCenter();
    ASSERT_TRUE(TestUtil::waitUntil([] { return tilesMade(); }, 30000));
    const struct {
        int width, columns;
    } widths[] = {{640, 3}, {450, 2}, {300, 1}, {834, 4}};
    for (const auto& w : widths) {
        SCOPED_TRACE(w.width);
        // Widths 640, 450 and 300 give 3, 2 and 1 columns. The final 834 returns to four, showing
        // the flow widens again after narrowing.
        ThemesCenter->setFixedWidth(w.width);
        // Several event rounds let the resize reach the scroll box and the tile layout.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        QScrollArea* box = ThemesCenter->ThemeScrollBox;
        EXPECT_EQ(box->horizontalScrollBar()->maximum(), 0);
        for (int k = 0; k < names.size(); ++k)
            EXPECT_EQ(ThemesCenter->NImages[size_t(k)]->pos(), ThemeTilePosition(k, w.columns)) << k;
        const int rows = (int(names.size()) + w.columns - 1) / w.columns;
        // The scroll range plus the visible height must cover every row. With 7 tiles in 3 columns
        // that is 3 rows, or 450 pixels.
        EXPECT_GE(box->verticalScrollBar()->maximum() + box->viewport()->height(), rows * 150);
    }
}

TEST_F(ThemeCenterTest, ClosingDuringAFillWaitsForTheTileAtHand) {
    const QStringList names = {"A", "Gone", "B", "C"};
    for (const char* n : {"A", "B", "C"})
        install(n);
    ThemesList = names;

    // The user closes the centre while the message about the missing theme is up.
    bool checked = false;
    ScriptedDialogs scripted;
    // The handler runs when the missing-theme message for "Gone" comes up, after A's tile is made
    // and before B's.
    const auto previous = Dialogs::setHandler([&](const Dialogs::Request&) {
        QPointer<TThemesCenter> centre = ThemesCenter;
        EXPECT_TRUE(FillingThemes);
        centre->close();
        EXPECT_FALSE(centre.isNull());
        EXPECT_TRUE(centre->isVisible()) << "closing is deferred";
        EXPECT_TRUE(centre->CloseRequested);
        EXPECT_TRUE(ThemesCenterOpen) << "the centre still exists";
        // A request while the close is pending returns the same centre instead of opening another.
        ShowThemesCenter();
        EXPECT_EQ(ThemesCenter, centre) << "no second centre";
        checked = true;
        return Dialogs::Reply{};
    });
    ShowThemesCenter();
    ASSERT_TRUE(TestUtil::waitUntil([] { return ThemesCenter.isNull(); }, 30000));
    // The earlier handler is restored before the scripted dialogs go out of scope.
    Dialogs::setHandler(previous);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(ThemesCenterOpen);
    EXPECT_FALSE(FillingThemes);
    EXPECT_TRUE(QFileInfo::exists(thumb("A")));
    // B follows "Gone" in the list, so no thumbnail for it shows that the fill stopped after the
    // tile at hand.
    EXPECT_FALSE(QFileInfo::exists(thumb("B"))) << "no tile made after the one at hand";
}

TEST_F(ThemeCenterTest, RightClickDeletesAfterAsking) {
    ScriptedDialogs dialogs;
    install("A");
    install("B");
    // The list is read from the themes folder here, so it holds exactly the two installed files.
    RefreshThemesList();
    ASSERT_EQ(ThemesList.size(), 2);
    ShowThemesCenter();
    ASSERT_TRUE(TestUtil::waitUntil([] { return tilesMade(); }, 30000));
    TSorvImage* a = nullptr;
    for (const auto& t : ThemesCenter->NImages)
        if (t && t->ThemeName == "A") a = t;
    ASSERT_TRUE(a);

    // A "No" answer leaves the theme file in place.
    dialogs.answer(Dialogs::IdNo);
    ThemesCenter->NImageMouseDown(a, Qt::RightButton);
    EXPECT_TRUE(QFileInfo::exists(ThemesFolder + "A.sorv2theme"));

    dialogs.answer(Dialogs::IdYes);
    ThemesCenter->NImageMouseDown(a, Qt::RightButton);
    EXPECT_EQ(dialogs.asked().last().text, "Delete Theme: A?");
    EXPECT_FALSE(QFileInfo::exists(ThemesFolder + "A.sorv2theme"));
    EXPECT_FALSE(QFileInfo::exists(thumb("A")));
    EXPECT_EQ(ThemesList, QStringList{"B"});
    // After a deletion the centre refills, and only B's tile remains.
    ASSERT_TRUE(TestUtil::waitUntil([] { return tilesMade() && ThemesCenter->NImages.size() == 1; }, 30000));
}

// Without installed themes the centre says so and stays open: "Get More Themes" is reachable.
TEST_F(ThemeCenterTest, NoThemesLeavesTheCentreOpenWithGetMoreThemes) {
    ScriptedDialogs dialogs;
    ThemesList.clear();
    ShowThemesCenter();
    ASSERT_TRUE(ThemesCenter);
    ASSERT_TRUE(TestUtil::waitUntil([] { return ThemesCenter->Label1->text() == "No themes found"; }, 30000));
    EXPECT_TRUE(dialogs.texts().isEmpty());
    EXPECT_TRUE(ThemesCenter->isVisible());
    EXPECT_TRUE(ThemesCenterOpen);
    EXPECT_TRUE(ThemesCenter->windowTitle().endsWith("No themes found"));
    EXPECT_TRUE(ThemesCenter->Label7->isVisible());
    EXPECT_TRUE(ThemesCenter->Label7->text().contains("Get More Themes"));
    // Deleted here, so TearDown finds no centre left to delete.
    delete ThemesCenter.data();
}

TEST(ThemeUpdateNotice, ShowsTheVersionsAndLinksToTheTheme) {
    ThemeSet.RealName = QStringLiteral("Night");
    ThemeSet.version = QStringLiteral("2");
    // Points the notice's links at a loopback address for the life of this object.
    TestUtil::ScopedEnv maker("SORVANE_MAKER_URL", "http://127.0.0.1:9/");
    RecordingUrlOpener opener;
    // The id carries &, =, < and >, to show they are percent-encoded into a single query value.
    TThemeVerCheck* notice = ShowThemeUpdateNotice(QStringLiteral("3"), QStringLiteral("41&x=<b>"));
    EXPECT_EQ(notice->windowTitle(), "Updates have been found for your theme");
    EXPECT_EQ(notice->Label2->text(), "Name: Night");
    EXPECT_EQ(notice->Label3->text(), "Local version: 2");
    // Two spaces after the colon, as the notice writes this line.
    EXPECT_EQ(notice->Label4->text(), "New version:  3");
    EXPECT_EQ(notice->Label5->text(),
              "http://127.0.0.1:9/index.php?go=themes&action=info&id=41%26x%3D%3Cb%3E")
        << "the id cannot add query items";
    // The opener records the address instead of opening it, so the test checks that exactly one
    // address was asked for.
    notice->Label5Click();
    ASSERT_EQ(opener.opened().size(), 1);
    EXPECT_EQ(opener.opened().first().toString(QUrl::FullyEncoded), notice->Label5->text());
    QPointer<TThemeVerCheck> gone = notice;
    notice->close();
    // Closing deletes the notice through the event loop, so the test waits for the pointer to go
    // null.
    ASSERT_TRUE(TestUtil::waitUntil([&] { return gone.isNull(); }, 30000));
    // The global theme set is reset, so later tests do not see this test's name and version.
    ThemeSet = CompleteThemeSet();
}
