// The main window: its named components, key and wheel forwarding, closing, the move alpha rule
// and the theme hand-over check.
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>

#include "core/AppCore.h"
#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "platform/PointerButtons.h"
#include "support/CoreHarness.h"
#include "support/TestUtil.h"
#include "ui/AnimePanels.h"
#include "ui/ColPanel.h"
#include "ui/MangaPanels.h"
#include "ui/main.h"

// The table reads as one rule for the modifier fields: v2 is 1 when Shift is held and v3 is 1 when
// Alt is held. st1 is "1" whenever Control is held, "0" when only Shift or Alt is held, and empty
// when there is no modifier. For example, F5 with all three modifiers gives 1, 1 and "1", while
// Return with Alt gives 0, 1 and "0".
TEST(MainWindowRules, KeyDownArguments) {
    const struct {
        int qtKey;
        Qt::KeyboardModifiers mods;
        int v1, v2, v3;
        const char* st1;
    } cases[] = {
        {Qt::Key_A, Qt::NoModifier, 0x41, 0, 0, ""},
        {Qt::Key_A, Qt::ControlModifier, 0x41, 0, 0, "1"},
        {Qt::Key_F5, Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier, 0x74, 1, 1, "1"},
        {Qt::Key_Return, Qt::AltModifier, 0x0D, 0, 1, "0"},
        {Qt::Key_Down, Qt::ShiftModifier, 0x28, 1, 0, "0"},
        {Qt::Key_7, Qt::KeypadModifier, 0x37, 0, 0, ""}, // the keypad alone is no modifier
        {Qt::Key_Escape, Qt::NoModifier, 0x1B, 0, 0, ""},
        {Qt::Key_Delete, Qt::NoModifier, 0x2E, 0, 0, ""},
    };
    for (const auto& c : cases) {
        // The Qt key is turned into the virtual key first, so v1 is checked against that code and
        // not against the Qt value.
        const MainKeyArgs a = MainKeyDownArgs(VirtualKeyFromQtKey(c.qtKey), c.mods);
        EXPECT_EQ(a.v1, c.v1) << c.qtKey;
        EXPECT_EQ(a.v2, c.v2) << c.qtKey;
        EXPECT_EQ(a.v3, c.v3) << c.qtKey;
        EXPECT_EQ(a.st1, c.st1) << c.qtKey;
        // This separates "no modifier" from "0": st1 must be a null string exactly when the
        // expected text is empty, not just an empty one.
        EXPECT_EQ(a.st1.isNull(), QString(c.st1).isEmpty()) << c.qtKey;
    }
}

// Each case feeds its deltas in order through one fresh WheelNotches. It collects the codes that
// each taken notch count yields, so any leftover delta carries from one event to the next within a
// case.
TEST(MainWindowRules, WheelNotchesAndScrollCodes) {
    const struct {
        QList<int> deltas;
        bool lines;
        int lineCount;
        QList<int> codes;
    } cases[] = {
        {{-120}, false, 5, {3}},
        {{120}, false, 5, {2}},
        {{240}, false, 5, {2, 2}},
        {{0}, false, 5, {}},                // a horizontal turn has no vertical delta
        {{40, 40}, false, 5, {}},           // touchpad steps below one notch
        {{40, 40, 40}, false, 5, {2}},      // ... add up to one
        {{-60, 60}, false, 5, {}},          // a turn back starts afresh ...
        {{-60, 60, 60}, false, 5, {2}},     // ... without the half notch the other way
        {{-120}, true, 3, {1, 1, 1}},
        {{120}, true, 2, {0, 0}},
        {{-120}, true, 0, {}},              // line scrolling with no lines sends nothing
        {{-360}, true, 1, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        // A new accumulator per case keeps remainders from an earlier case from adding to this
        // one.
        WheelNotches w;
        QList<int> codes;
        // Reading the cases: a downward notch gives code 3 and an upward one code 2. In line mode
        // each notch gives lineCount codes of 1 (down) or 0 (up); for example, -360 with one line
        // is three notches and so three 1s.
        for (int d : c.deltas) codes += MainWheelScrollCodes(w.take(d), c.lines, c.lineCount);
        EXPECT_EQ(codes, c.codes) << c.deltas.first() << " lines " << c.lines;
    }
}

// The first argument is the close-to-tray option and the second whether a tray exists. With the
// option off the program exits either way, and with the option on but no tray it only minimises.
TEST(MainWindowRules, CloseGoesToTheTrayOnlyWhenOneExists) {
    EXPECT_EQ(MainCloseDecision(false, true), MainCloseAction::Exit);
    EXPECT_EQ(MainCloseDecision(false, false), MainCloseAction::Exit);
    EXPECT_EQ(MainCloseDecision(true, true), MainCloseAction::ToTray);
    EXPECT_EQ(MainCloseDecision(true, false), MainCloseAction::Minimize);
}

// Each name is looked up with findChild by object name, so renaming a widget or action breaks
// whatever looks it up by that name.
TEST(MainWindow, ComponentsOtherPartsDriveAreThereByName) {
    CoreHarness h;
    for (const char* name :
         {"StatusLabel", "StatusLab", "MainMenuButton", "LoginButton", "TabButtonAP", "TabButtonMP", "TabButtonSR",
          "TabButtonNP", "MenuButtonsCaption", "CloseButton", "MinimizeButton", "NewMalMessages", "FiltersIncludeText",
          "MainTabs", "AppStatusBar", "UpdatesBar", "AppUpdateCaption", "WhatsNewPic", "AppUpdateButton",
          "AppUpdateCancelButton", "MainTabs_", "TabMainPanels", "TabMainSearch", "TabMainManga", "BarMALUpdates",
          "BarProgressMALUpdates", "ButtonMALUpdatesUpdateNow", "ButtonMALUpdatesCancel", "BarIRCVideo",
          "BarProgressIRCVideo", "ButtonIRCVideoCancel", "BarIRCAudio", "IRCAudioMarquee", "ButtonIRCAudioSend",
          "ButtonIRCAudioSetup", "ButtonIRCAudioUnPlug", "BarSysInfo", "DiskUsage", "DiskFreeLabel", "RamUsage",
          "RamFreeLabel", "JvSpeedButton7", "XiButton2", "XiButton3", "FriendsLV", "FriendsLabel", "BtCheckFriends",
          "PlayStatsLV", "StatsLabel", "Stats15Button", "Stats100Button", "ButtonTagsEditor", "ButtonSeasonBrowser",
          "ButtonBatchId", "GroupSeasonAir", "GroupSeasonFilter", "XiPanel3", "Label10", "TrayIconMenu",
          "MainMenuPopup", "MenuLinksAndFolders", "hemes1", "AnimeFolders1", "IRCMenu_Audio", "IRCMenu_SysInfo"})
        EXPECT_NE(h.window->findChild<QObject*>(name), nullptr) << name;
    // Timers, hints and menu actions are objects rather than widgets, which is why the lookup asks
    // for QObject.
    for (const char* name : {"g15Timer", "PopupHints", "FriendsTimer", "TopMostWindow1", "PlayNext2", "Exit1", "Exit2"})
        EXPECT_NE(h.window->findChild<QObject*>(name), nullptr) << name;
    // Only plugins that have a menu item are checked; a null name from PluginMenuItemName means
    // that plugin has none.
    for (int id = 0; id < PluginCount; ++id) {
        const char* item = PluginMenuItemName(Plugins(id));
        if (item) {
            EXPECT_NE(h.window->findChild<QAction*>(item), nullptr) << item;
        }
    }
    // The 10 ms timer is built but not started.
    EXPECT_EQ(h.window->g15Timer->interval(), 10);
    EXPECT_FALSE(h.window->g15Timer->isActive());
    EXPECT_TRUE(h.window->UpdatesBar->isHidden());
    EXPECT_EQ(h.window->TabButtonSR->toolTip(), "Misc/Tools");
}

// A plugin's load and unload signals set and clear the check mark of its menu action.
TEST(MainWindow, PluginSignalsTickTheMenu) {
    CoreHarness h;
    QAction* item = h.window->findChild<QAction*>("MPSounds2");
    SendPluginSignal(SigPluginLoaded, PlugSounds);
    EXPECT_TRUE(item->isChecked());
    SendPluginSignal(SigPluginUnloaded, PlugSounds);
    EXPECT_FALSE(item->isChecked());
}

namespace {
// Shows the window and gives it focus. It fails if the window does not become active, because key
// clicks only reach a focused widget in an active window.
void activate(QWidget* w) {
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}
} // namespace

// Key presses are recorded as EvMainWindowKeyDown events. The edit must still receive the typed
// text, and no press may be counted twice on its way up the widget chain.
TEST(MainWindow, EveryKeyPressIsForwardedOnceAndStillReachesTheEdit) {
    CoreHarness h;
    auto* edit = new QLineEdit(h.window->TabMainSearch);
    activate(h.window);
    edit->setFocus();
    ASSERT_TRUE(TestUtil::waitUntil([&] { return edit->hasFocus(); }));
    // A lower-case key click types "b", and the Shift modifier on the next click makes the 'C'
    // upper case, giving "bC".
    QTest::keyClick(edit, Qt::Key_B);
    QTest::keyClick(edit, 'C', Qt::ShiftModifier);
    EXPECT_EQ(edit->text(), "bC");
    // Only the recorded events of the key-down type are read back, in the order the presses
    // happened.
    const auto keys = h.events(EvMainWindowKeyDown);
    // B, then Shift itself and C with Shift held: each press once.
    ASSERT_EQ(keys.size(), 3);
    EXPECT_EQ(keys[0].v1, 0x42);
    EXPECT_EQ(keys[0].st1, "");
    // The Shift key's own press is forwarded too, with its own code, before the C it modifies.
    EXPECT_EQ(keys[1].v1, 0x10);
    EXPECT_EQ(keys[2].v1, 0x43);
    EXPECT_EQ(keys[2].v2, 1);
    EXPECT_EQ(keys[2].st1, "0");
    // A key that no control takes travels up to the window: still one event.
    QTest::keyClick(edit, Qt::Key_F5);
    ASSERT_EQ(h.events(EvMainWindowKeyDown).size(), 4);
    EXPECT_EQ(h.events(EvMainWindowKeyDown)[3].v1, 0x74);
}

// Wheel events sent to a list's viewport still reach the window's scroll handling, so a wheel turn
// over any control yields EvMainWindowWheel events.
TEST(MainWindow, WheelOverAnyControlBecomesScrollEvents) {
    CoreHarness h;
    // With the option off, scrolling goes by notch codes and not by lines.
    Opt_System_ScrollType = false;
    QWidget* view = h.window->FriendsLV->viewport();
    auto wheel = [&](int dy) {
        QWheelEvent e(QPointF(5, 5), view->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, dy), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view, &e);
        return e.isAccepted();
    };
    wheel(-120);
    wheel(120);
    // 30 is under one notch and adds nothing yet, which is why only two events are expected.
    wheel(30);
    const auto w = h.events(EvMainWindowWheel);
    ASSERT_EQ(w.size(), 2);
    EXPECT_EQ(w[0].v1, 277);
    // v2 carries the scroll code from MainWheelScrollCodes: 3 for the downward turn and 2 for the
    // upward one.
    EXPECT_EQ(w[0].v2, 3);
    EXPECT_EQ(w[1].v2, 2);
    // Line scrolling with zero lines yields no codes, so the count stays at two.
    Opt_System_ScrollType = true;
    Opt_System_ScrollTypeLines = 0;
    wheel(-120);
    EXPECT_EQ(h.events(EvMainWindowWheel).size(), 2);
}

// The three blocks each build a fresh harness: close to a tray that exists, close with no tray,
// and close with the option off.
TEST(MainWindow, ClosingFollowsTheTrayOptionAndTheTray) {
    {
        CoreHarness h;
        // Forces the tray to count as available, so the close hides the window instead of
        // minimising it.
        SystemTray::setAvailableOverride(1);
        Opt_System_CloseToTray = true;
        h.window->show();
        h.window->close();
        EXPECT_TRUE(h.window->isHidden());
        EXPECT_TRUE(AppMinimized);
        EXPECT_FALSE(ShuttingDown);
    }
    {
        CoreHarness h;
        // Forces the tray to count as missing.
        SystemTray::setAvailableOverride(0);
        Opt_System_CloseToTray = true;
        h.window->show();
        h.window->close();
        EXPECT_TRUE(h.window->isVisible()); // no tray to come back from: minimised, not hidden
        EXPECT_TRUE(h.window->isMinimized());
        EXPECT_FALSE(ShuttingDown);
    }
    {
        CoreHarness h;
        Opt_System_CloseToTray = false;
        // The exit command is counted, not run: the program's shut-down would end the event loops
        // of every test after this one.
        static int exits = 0;
        exits = 0;
        // The old entry is kept and put back right after the close, so later tests get the real
        // shut-down.
        const auto shutdown = AppEntries.shutdown;
        AppEntries.shutdown = [] { ++exits; };
        h.window->show();
        h.window->close();
        AppEntries.shutdown = shutdown;
        EXPECT_EQ(exits, 1);
        EXPECT_TRUE(h.window->isVisible()); // the window itself never closes
    }
    // Passing -1 lifts the forced tray state set above.
    SystemTray::setAvailableOverride(-1);
}

// With minimise-to-tray on, the minimise button hides the window only when a tray exists;
// otherwise it minimises it normally. Either way, RestoreMainWindow brings it back.
TEST(MainWindow, MinimiseToTrayNeedsATray) {
    CoreHarness h;
    Opt_System_MinimizeTray = true;
    h.window->show();
    SystemTray::setAvailableOverride(0);
    h.window->MinimizeButtonClick();
    // The minimise is awaited because AppMinimized is not set within the click.
    ASSERT_TRUE(TestUtil::waitUntil([] { return AppMinimized; }));
    EXPECT_TRUE(h.window->isVisible());
    EXPECT_TRUE(h.window->isMinimized());
    RestoreMainWindow();
    EXPECT_FALSE(h.window->isMinimized());
    SystemTray::setAvailableOverride(1);
    h.window->MinimizeButtonClick();
    EXPECT_TRUE(TestUtil::waitUntil([&] { return h.window->isHidden(); }));
    EXPECT_TRUE(AppMinimized);
    RestoreMainWindow();
    EXPECT_TRUE(h.window->isVisible());
    EXPECT_FALSE(AppMinimized);
    SystemTray::setAvailableOverride(-1);
}

// While a size-move lasts, the opacity is set to 150 out of 255. When the move ends, the opacity
// it had before comes back.
TEST(MainWindow, MovingMakesTheWindowHalfTransparentUnlessFadesAreOff) {
    CoreHarness h;
    h.window->setWindowOpacity(0.9);
    h.window->EnterSizeMove();
    EXPECT_NEAR(h.window->windowOpacity(), 150 / 255.0, 0.01);
    h.window->ExitSizeMove();
    EXPECT_NEAR(h.window->windowOpacity(), 0.9, 0.01);
    // With system fades turned off, entering a move leaves the opacity untouched.
    Opt_Visual_DisableSystemFades = true;
    h.window->EnterSizeMove();
    EXPECT_NEAR(h.window->windowOpacity(), 0.9, 0.01);
    h.window->ExitSizeMove();
    // The move ends by itself once the window rests.
    Opt_Visual_DisableSystemFades = false;
    // ExitSizeMove is not called here: the move must end on its own within two seconds and still
    // restore 0.9.
    h.window->EnterSizeMove();
    EXPECT_TRUE(TestUtil::waitUntil([&] { return !h.window->InSizeMove(); }, 2000));
    EXPECT_NEAR(h.window->windowOpacity(), 0.9, 0.01);
}

// The "from" boxes clamp their dates to 1950-01-01 through 2050-12-31, while the "to" boxes take
// the same dates unchanged. For example, 2051-01-01 becomes 2050-12-31 only in "from".
TEST(MainWindow, TheFromDatesOfBothPagesStayWithin1950And2050) {
    CoreHarness h;
    QDateEdit* from[] = {AnimePanelsPage->FiltersDateStart, MangaPanelsPage->MFiltersDateStart};
    QDateEdit* to[] = {AnimePanelsPage->FiltersDateEnd, MangaPanelsPage->MFiltersDateEnd};
    const struct {
        QDate set, from, to;
    } cases[] = {
        {QDate(1949, 12, 31), QDate(1950, 1, 1), QDate(1949, 12, 31)},
        {QDate(1950, 1, 1), QDate(1950, 1, 1), QDate(1950, 1, 1)},
        {QDate(2050, 12, 31), QDate(2050, 12, 31), QDate(2050, 12, 31)},
        {QDate(2051, 1, 1), QDate(2050, 12, 31), QDate(2051, 1, 1)},
    };
    for (int page = 0; page < 2; ++page) {
        // Before any date is set, each "from" box starts at today's date.
        EXPECT_EQ(from[page]->date(), QDate::currentDate());
        for (const auto& c : cases) {
            // Setting both boxes to the same date shows that only the "from" side clamps.
            from[page]->setDate(c.set);
            to[page]->setDate(c.set);
            EXPECT_EQ(from[page]->date(), c.from) << page << " " << c.set.toString(Qt::ISODate).toStdString();
            EXPECT_EQ(to[page]->date(), c.to) << page << " " << c.set.toString(Qt::ISODate).toStdString();
        }
    }
}

// A move or resize starts a size-move only when a pointer button is held. The size-move then lasts
// while the button stays down and ends soon after it is released.
TEST(MainWindow, AMoveOrResizeByTheWindowManagerLooksHalfTransparentUntilTheButtonIsReleased) {
    CoreHarness h;
    h.window->show();
    h.window->setWindowOpacity(0.9);
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"moved", [&] { h.window->move(h.window->pos() + QPoint(7, 5)); }},
        {"resized", [&] { h.window->resize(h.window->size() + QSize(9, 4)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PointerButtons::setOverride(0); // a move without a button held: the program's own
        c.change();
        TestUtil::pumpEvents(50);
        EXPECT_FALSE(h.window->InSizeMove());
        PointerButtons::setOverride(1); // the user drags the frame
        c.change();
        EXPECT_TRUE(TestUtil::waitUntil([&] { return h.window->InSizeMove(); }, 2000));
        EXPECT_NEAR(h.window->windowOpacity(), 150 / 255.0, 0.01);
        // After 250 ms with the button still held, the size-move must not have timed out.
        TestUtil::pumpEvents(250);
        EXPECT_TRUE(h.window->InSizeMove()) << "the button is still down";
        PointerButtons::setOverride(0);
        EXPECT_TRUE(TestUtil::waitUntil([&] { return !h.window->InSizeMove(); }, 2000));
        EXPECT_NEAR(h.window->windowOpacity(), 0.9, 0.01);
    }
    PointerButtons::setOverride(-1);
}

// Labels, the tab bar, images and list viewports let the user drag the window, while input
// controls and buttons must keep their own mouse handling.
TEST(MainWindow, TheWindowIsDraggedByItsPassiveSurfaces) {
    CoreHarness h;
    TSorvMain* w = h.window;
    const struct {
        QWidget* surface;
        bool drags;
    } cases[] = {
        {w->StatusLabel, true},
        {w->StatusLab, true},
        {w->MainTabs, true},
        {AnimePanelsPage->APanelImage, true},
        {AnimePanelsPage->AnimeListView2->viewport(), true},
        {MangaPanelsPage->MPanelImage, true},
        {MangaPanelsPage->MangaListView->viewport(), true},
        {w->FiltersIncludeText, false},
        {AnimePanelsPage->APanelEp, false},
        {w->LoginButton, false},
    };
    // IsDragSurface is asked about each widget directly; no mouse event is sent.
    for (const auto& c : cases) EXPECT_EQ(w->IsDragSurface(c.surface), c.drags) << c.surface->objectName().toStdString();
}

// HandedOverThemeFile yields a non-empty path only for an absolute path to an existing plain file
// with the theme extension. It returns empty for a missing path, another extension, a folder, a
// link, a relative name or an empty string.
TEST(MainWindow, OnlyExistingThemeFilesAreAcceptedFromALaterInstance) {
    TestUtil::TempDir dir;
    const QString theme = dir.write("Blue.sorv2theme", "x");
    const QString other = dir.write("notes.txt", "x");
    QDir(dir.path()).mkdir("Folder.sorv2theme");
    // The link carries a theme-style name but points at the text file.
    QFile::link(other, dir.file("Link.sorv2theme"));
    const struct {
        QString param;
        bool ok;
    } cases[] = {{theme, true},
                 {dir.file("Missing.sorv2theme"), false},
                 {other, false},
                 {dir.file("Folder.sorv2theme"), false},
                 {dir.file("Link.sorv2theme"), false},
                 {"Blue.sorv2theme", false}, // relative: depends on the other instance's folder
                 {"", false}};
    // Only whether the result is empty is checked, not the path it returns.
    for (const auto& c : cases) EXPECT_EQ(!HandedOverThemeFile(c.param).isEmpty(), c.ok) << c.param.toStdString();
}

// The first harness changes a filter, the legend and the size, and saves them. A second harness
// then restores them from Settings/Settings.xml under the temporary profile.
TEST(MainWindow, PlacementAndFilterStatesComeBackFromSettingsXml) {
    TestUtil::TempDir profile;
    UserDir = profile.path() + "/";
    QDir().mkpath(profile.file("Settings"));
    // The anime page's own controls: a filter pop-up entry and the legend.
    auto controls = [](TSorvMain* w) {
        auto* page = w->TabMainPanels->findChild<TAnimePanels*>();
        return std::pair{page->FiltersAiring, page->APanelLegend};
    };
    {
        CoreHarness h;
        auto [airing, legend] = controls(h.window);
        // Unchecking the airing filter and tagging the legend with 2 are the changes that must
        // survive the round trip.
        airing->setChecked(false);
        legend->setProperty("Tag", 2);
        h.window->resize(640, 420);
        h.window->SavePlacement();
    }
    // The file is read after the first harness is gone, so whatever it wrote is already on disk.
    const QByteArray stored = TestUtil::readAll(profile.file("Settings/Settings.xml"));
    EXPECT_TRUE(stored.contains("Sorvane2"));
    EXPECT_TRUE(stored.contains("FiltersAiring.Checked"));
    {
        CoreHarness h;
        auto [airing, legend] = controls(h.window);
        // A new window starts with the filter checked again; only the restore can clear it.
        ASSERT_TRUE(airing->isChecked());
        legend->show();
        // The legend is shown first, so hiding it can only come from the restore.
        h.window->RestorePlacement();
        EXPECT_FALSE(airing->isChecked());
        EXPECT_TRUE(legend->isHidden()); // closed for good
        EXPECT_EQ(h.window->size(), QSize(640, 420));
    }
    UserDir.clear();
}

// Each time the window is shown, the anime page's bookmark view is rebuilt once; hiding alone does
// not rebuild it.
TEST(MainWindow, ComingOnScreenRebuildsTheBookmarkMarks) {
    CoreHarness h;
    int rebuilt = 0;
    const auto saved = AnimePanelsData.RedoBookmarksView;
    // A counter stands in for the rebuild; the saved function is put back at the end.
    AnimePanelsData.RedoBookmarksView = [&] { ++rebuilt; };
    h.window->show();
    EXPECT_EQ(rebuilt, 1);
    h.window->hide();
    h.window->show();
    EXPECT_EQ(rebuilt, 2);
    h.window->hide();
    AnimePanelsData.RedoBookmarksView = saved;
}

// Misc/Tools starts expanded, while the disabled Friends and Stats sections stay collapsed even
// when their captions are clicked.
TEST(MainWindow, MiscToolsSectionsOpenOneAtATimeAndTheDisabledOnesStayShut) {
    CoreHarness h;
    TSorvMain* w = h.window;
    EXPECT_TRUE(w->ColPanelMiscTools->Expanded());
    EXPECT_TRUE(w->ButtonTagsEditor->isVisibleTo(w->ColPanelMiscTools));
    // JvSpeedButton2 is built but kept hidden.
    EXPECT_TRUE(w->findChild<QPushButton*>("JvSpeedButton2")->isHidden());
    for (TColPanel* off : {w->ColPanelFriends, w->ColPanelStats}) {
        EXPECT_FALSE(off->isEnabled());
        EXPECT_FALSE(off->Expanded());
        off->Caption()->click(); // nothing opens a disabled section
        EXPECT_FALSE(off->Expanded());
        EXPECT_FALSE(off->Content()->isVisibleTo(off));
    }
    EXPECT_TRUE(w->ColPanelMiscTools->Expanded());

    // Within a group, expanding one section collapses the others.
    QWidget page;
    auto* a = new TColPanel("a", &page);
    auto* b = new TColPanel("b", &page);
    auto* c = new TColPanel("c", &page);
    // The three panels form one group in which at most one is expanded at a time.
    TColPanel::Group({a, b, c});
    a->SetExpanded(true);
    b->Caption()->click();
    EXPECT_EQ((QList<bool>{a->Expanded(), b->Expanded(), c->Expanded()}), (QList<bool>{false, true, false}));
    // SetExpanded collapses the other panels in the group, just as a caption click does.
    c->SetExpanded(true);
    EXPECT_EQ((QList<bool>{a->Expanded(), b->Expanded(), c->Expanded()}), (QList<bool>{false, false, true}));
    c->Caption()->click(); // a click on the open one closes it
    EXPECT_FALSE(c->Expanded());
}

// Switching the page of MainTabs_ in code presses that page's tab button and releases the previous
// one.
TEST(MainWindow, APageChangeSelectsThatPage) {
    CoreHarness h;
    TSorvMain* w = h.window;
    w->MainTabs_->setCurrentWidget(w->TabMainSearch);
    EXPECT_TRUE(w->TabButtonSR->IsDown());
    EXPECT_FALSE(w->TabButtonAP->IsDown());
    w->MainTabs_->setCurrentWidget(w->TabMainPanels);
    EXPECT_TRUE(w->TabButtonAP->IsDown());
    EXPECT_FALSE(w->TabButtonSR->IsDown());
}

// Tab leaves the filter box for the buttons of the page shown, one after the other, and Shift+Tab
// comes back the same way, on the anime page (its filter buttons) and on the Misc/Tools page (its
// tool buttons).
TEST(MainWindow, TabLeavesTheFilterBoxForThePagesButtonsAndShiftTabComesBack) {
    CoreHarness h;
    TSorvMain* w = h.window;
    AnimePanelsPage->show();
    activate(w);
    const auto named = [w](const char* name) { return w->findChild<QWidget*>(name); };
    const struct {
        QWidget* page;
        QList<QWidget*> buttons; // in Tab order after the filter box
    } cases[] = {
        {w->TabMainPanels,
         {named("FiltersOnlyNewEps"), named("FiltersOnlyAllEps"), named("FiltersNotScored"), named("FiltersNotStarted"),
          named("filter30days"), named("AFiltersReset"), named("ButtonBookmarks"), named("PNFindButton")}},
        {w->TabMainSearch, {w->ColPanelMiscTools->Caption(), w->ButtonTagsEditor, w->ButtonSeasonBrowser, w->ButtonBatchId}},
    };
    // Sends Tab to whichever widget has focus, then returns the widget that has focus afterwards;
    // the result is null if nothing had focus.
    const auto press = [](Qt::KeyboardModifiers mods) {
        QWidget* from = QApplication::focusWidget();
        if (from) QTest::keyClick(from, Qt::Key_Tab, mods);
        return QApplication::focusWidget();
    };
    const auto name = [](QWidget* x) { return x ? x->objectName().toStdString() : std::string("nothing"); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page->objectName().toStdString());
        w->MainTabs_->setCurrentWidget(c.page);
        w->FiltersIncludeText->setFocus();
        ASSERT_TRUE(TestUtil::waitUntil([&] { return w->FiltersIncludeText->hasFocus(); }));
        for (QWidget* button : c.buttons) {
            ASSERT_TRUE(button);
            QWidget* now = press(Qt::NoModifier);
            ASSERT_EQ(now, button) << "Tab reached " << name(now) << ", not " << name(button);
        }
        // Shift+Tab starts from the last button, so the first step lands on the next-to-last one.
        // Index -1 stands for the filter box; with eight buttons that is eight presses back, from
        // index 6 down to -1.
        for (qsizetype i = c.buttons.size() - 2; i >= -1; --i) {
            QWidget* back = i >= 0 ? c.buttons[i] : w->FiltersIncludeText;
            QWidget* now = press(Qt::ShiftModifier);
            ASSERT_EQ(now, back) << "Shift+Tab reached " << name(now) << ", not " << name(back);
        }
    }
}
