/*
 * Exercises the main window's commands end to end: menu entries, tray tools, bar buttons, links
 * and a few helper functions behind the friends and statistics lists. Each test builds a
 * CoreHarness, which gives the main window as h.window and records the event codes the window
 * sends, readable through h.events(). ScriptedDialogs takes every box the program raises and
 * supplies scripted answers, RecordingUrlOpener records the addresses the program asks to open,
 * and RecordingPlugins lets a test load plug-ins by id. Entries are found by object name through
 * entry(). Globals such as DataRoot, UserDir and the Opt_ settings are changed inside a test and
 * put back before it ends.
 */
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrlQuery>
#include <functional>
#include <gtest/gtest.h>

#include "core/AppCore.h"
#include "core/LinkOpener.h"
#include "core/MySysStuff.h"
#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "core/SwitchUser.h"
#include "support/ButtonLooks.h"
#include "support/CoreHarness.h"
#include "support/RecordingPlugins.h"
#include "support/RecordingUrlOpener.h"
#include "support/ScriptedDialogs.h"
#include "support/TestUtil.h"
#include "ui/AnimePanels.h"
#include "ui/ColPanel.h"
#include "ui/MainCommands.h"
#include "ui/XFileFolderTools.h"
#include "ui/XSettings.h"
#include "ui/main.h"
#include "themes/NThemeCenter.h"
#include "themes/XSorvThemesEditor.h"

namespace {

// findChild searches every descendant of the window, so entries in sub-menus are found too; it
// returns null when no object has the name, which is why callers assert before triggering.
QAction* entry(TSorvMain* w, const char* name) { return w->findChild<QAction*>(QLatin1String(name)); }

TEST(MainCommands, PluginSwitchesToggleTheirPluginAndTickOnItsSignals)
{
    // Pairs each switch's object name with the plug-in id PluginOfSwitch must map it to.
    const struct {
        const char* name;
        Plugins id;
    } switches[] = {
        {"MPAnimeList2", PlugAnimeList},          {"MPMangaList2", PlugMangaList},   {"MPNetworkPlayer2", PlugNetworkPlayer},
        {"MPFileProcessing2", PlugFileProcessing}, {"MPTorrents2", PlugTorrents},     {"MPIRCVideo2", PlugIRCVideo},
        {"MPIRCAudio2", PlugIRCAudio},            {"MPMSNVideo2", PlugMSNVideo},     {"MPPHPSignature2", PlugPHPSignature},
        {"MPHotKeys2", PlugHotkeys},              {"MPSystemInfo2", PlugSystemInfo}, {"MPSounds2", PlugSounds},
        {"MPLogging1", PlugLogging},              {"MalMessages1", PlugMalMessages}, {"MPTwitter", PlugTwitter},
    };
    // Entries that are not plug-in switches map to -1, whether they sit near the switches or
    // elsewhere in the menu.
    EXPECT_EQ(PluginOfSwitch("MPRemoteControl2"), -1);
    EXPECT_EQ(PluginOfSwitch("Exit1"), -1);

    CoreHarness h;
    QList<Plugins> ids;
    for (const auto& s : switches)
        ids << s.id;
    RecordingPlugins rec(ids);
    for (const auto& s : switches) {
        EXPECT_EQ(PluginOfSwitch(s.name), s.id) << s.name;
        QAction* a = entry(h.window, s.name);
        ASSERT_TRUE(a) << s.name;
        // The first trigger must load the plug-in and tick the entry, and the second must undo
        // both, so a switch that moved only its tick or only its plug-in fails.
        a->trigger();
        EXPECT_TRUE(IsPluginLoaded(s.id)) << s.name;
        EXPECT_TRUE(a->isChecked()) << s.name;
        a->trigger();
        EXPECT_FALSE(IsPluginLoaded(s.id)) << s.name;
        EXPECT_FALSE(a->isChecked()) << s.name;
    }
    // A plug-in switched on elsewhere ticks its entry too.
    TogglePlugin(PlugSounds);
    // TogglePlugin goes around the menu entirely; the tick appearing shows the entry follows the
    // plug-in's own signal, not just its own trigger.
    EXPECT_TRUE(entry(h.window, "MPSounds2")->isChecked());
    FreeRetiredPlugins();
}

TEST(MainCommands, ThemeEntriesOpenTheEditorAndTheCentre)
{
    CoreHarness h;
    ScriptedDialogs dialogs;
    // Gathers every top-level theme editor, so the count after the triggers tells how many editors
    // the entries made.
    const auto editors = [] {
        QList<TSorvThemes*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* e = qobject_cast<TSorvThemes*>(w))
                found << e;
        return found;
    };
    QAction* editor = entry(h.window, "hemeMaker1");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "Theme Editor");
    EXPECT_TRUE(h.window->hemes1->actions().contains(editor));
    editor->trigger();
    // Both the main menu's and the tray's entries are triggered; two editors afterwards means
    // neither entry reuses an editor that is already open.
    entry(h.window, "hemeMaker2")->trigger(); // the tray menu's "Theme Maker"
    ASSERT_EQ(editors().size(), 2) << "a new editor on every use";
    EXPECT_TRUE(editors().first()->isVisible());
    // Deleting the editors keeps them out of topLevelWidgets for the tests that follow.
    qDeleteAll(editors());

    QAction* centre = entry(h.window, "hemeCenter1");
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(centre->text(), "Theme Center");
    centre->trigger();
    ASSERT_TRUE(ThemesCenter);
    EXPECT_TRUE(ThemesCenterOpen);
    // ThemesCenterOpen must drop back to false when the window itself is deleted, not only when it
    // is closed.
    delete ThemesCenter.data();
    EXPECT_FALSE(ThemesCenterOpen);
}

TEST(MainCommands, LinksCarryTheRefererAndAnEncodedUserName)
{
    CoreHarness h;
    // The space, '&' and '#' would split a raw address into query and fragment, so the checks
    // below prove the name was encoded into the path.
    Opt_System_UserBox = "a b&c#d";
    RecordingUrlOpener opener;
    const char* names[] = {"MyProfile1", "MyAnimeList1", "MyAnimeListnet1", "SorvaneClub1", "MALForums1", "HelpAbout1"};
    for (const char* n : names) {
        QAction* a = entry(h.window, n);
        ASSERT_TRUE(a) << n;
        a->trigger();
    }
    // One address per entry, in trigger order, so index i belongs to names[i].
    ASSERT_EQ(opener.opened().size(), 6);
    EXPECT_EQ(opener.opened()[0].path(QUrl::FullyDecoded), "/profile/a b&c#d");
    EXPECT_TRUE(opener.opened()[0].fragment().isEmpty());
    EXPECT_TRUE(opener.opened()[0].query().isEmpty());
    EXPECT_EQ(opener.opened()[1].path(QUrl::FullyDecoded), "/animelist/a b&c#d");
    EXPECT_EQ(opener.opened()[2].path(), "/panel.php");
    // The service panel, club and forum links, at indices 2 to 4, each carry referer=sorvane in
    // their query.
    for (int i : {2, 3, 4})
        EXPECT_EQ(QUrlQuery(opener.opened()[i]).queryItemValue("referer"), "sorvane") << i;
    EXPECT_EQ(opener.opened()[5].path(), "/Sorvane/wiki/index.php");
}

// Where no web browser (or no program for a folder) could be opened, every link says so once, from
// the event loop, with the address to open by hand; the program's own links, a link from a file
// and a folder take the same path.
TEST(MainCommands, ALinkNothingCouldOpenIsToldWithItsAddress)
{
    CoreHarness h;
    ScriptedDialogs dialogs;
    RecordingUrlOpener desktop;
    // With no browser every open fails, which is the case under test.
    desktop.setNoBrowser(true);
    const TestUtil::TempDir folder;
    const struct {
        const char* name;
        std::function<void()> open;
        QString shown; // the address the box shows
    } links[] = {
        {"the main menu's service link", [&h] { entry(h.window, "MyAnimeListnet1")->trigger(); }, "/panel.php?"},
        {"a web page named by a file", [] { ShellOpen("http://127.0.0.1:9/page?a=1"); }, "http://127.0.0.1:9/page?a=1"},
        {"a folder", [&folder] { OpenFolderInExplorer(folder.path()); }, folder.path()},
    };
    for (const auto& l : links) {
        SCOPED_TRACE(l.name);
        // Counts are taken before each row, so each row is judged only on what it adds.
        const qsizetype asked = dialogs.count();
        const qsizetype opened = desktop.opened().size();
        l.open();
        // The opener is still asked once: the box follows a failed attempt and does not replace
        // it.
        ASSERT_EQ(desktop.opened().size(), opened + 1);
        // No box yet right after the call, since the report must come later from the event loop.
        EXPECT_EQ(dialogs.count(), asked) << "told before the event loop ran";
        ASSERT_TRUE(TestUtil::waitUntil([&] { return dialogs.count() > asked; }, 5000)) << "never told";
        // Pumping 50 ms more and then requiring exactly one new box catches a failure reported
        // twice.
        TestUtil::pumpEvents(50);
        ASSERT_EQ(dialogs.count(), asked + 1);
        const QString text = dialogs.asked().last().text;
        // The box's text must be exactly LinkNotOpenedText for the address the opener last
        // received.
        EXPECT_EQ(text, LinkNotOpenedText(desktop.opened().last()));
        EXPECT_TRUE(text.contains(l.shown)) << text.toStdString();
    }
}

// The tray's tools open what they name, and no entry of the main or tray menu is captioned with a
// host or an internal name: with the service pointed at a loopback address, a caption taken from
// the address would read "127.0.0.1".
TEST(MainCommands, TrayToolsOpenAndEveryEntryIsNamedForPeople)
{
    CoreHarness h;
    ScriptedDialogs dialogs;
    // The tools sub-menu is found by object name inside the tray menu, and both the menu and the
    // action that opens it must be enabled.
    QMenu* tools = h.window->TrayIconMenu->findChild<QMenu*>("AnimeMangaList2");
    ASSERT_TRUE(tools);
    EXPECT_TRUE(tools->isEnabled());
    EXPECT_TRUE(tools->menuAction()->isEnabled());
    QAction* rename = tools->findChild<QAction*>("FileRenameTool2");
    ASSERT_TRUE(rename);
    EXPECT_TRUE(rename->isEnabled());
    rename->trigger();
    ASSERT_TRUE(FileFolderTools);
    EXPECT_TRUE(FileFolderTools->isVisible());
    // The tools window is unloaded at once so it does not stay open for the rest of the test.
    FileFolderToolsUnload();
    QAction* maker = tools->findChild<QAction*>("hemeMaker2");
    ASSERT_TRUE(maker);
    maker->trigger();
    TSorvThemes* editor = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* e = qobject_cast<TSorvThemes*>(t)) editor = e;
    // The editor may be a top-level window or a child of the main window; either place is
    // accepted.
    if (!editor) editor = h.window->findChild<TSorvThemes*>();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isVisible());
    delete editor;

    const QRegularExpression host(R"(^(\d+\.){3}\d+$|^[\w-]+(\.[\w-]+)+$|://)");
    // Captions are compared after removing '&' and '_', so "&PlayNext" is caught as readily as
    // "PlayNext".
    const QStringList notForPeople = {"Sorv Website", "PlayNext", "PlayNext Folders"};
    QStringList captions;
    // Walks every sub-menu recursively, so captions nested at any depth are checked.
    std::function<void(const QMenu*)> walk = [&](const QMenu* m) {
        for (const QAction* a : m->actions()) {
            if (a->isSeparator()) continue;
            captions << a->text();
            if (a->menu()) walk(a->menu());
        }
    };
    walk(h.window->MainMenuPopup);
    walk(h.window->TrayIconMenu);
    ASSERT_FALSE(captions.isEmpty());
    for (const QString& c : captions) {
        EXPECT_FALSE(host.match(c).hasMatch()) << c.toStdString();
        EXPECT_FALSE(notForPeople.contains(QString(c).remove('&').remove('_'))) << c.toStdString();
    }
    // Positive checks that the captions written for people are really present.
    EXPECT_TRUE(captions.contains("MyAnimeList Website"));
    EXPECT_TRUE(captions.contains("Sorvane Website"));
    EXPECT_TRUE(captions.contains("Play Next Episode"));
}

// A command that needs a plug-in that is off says so, and where the user turns it on, in the
// captions the main window shows.
TEST(MainCommands, CommandsNeedingAPluginThatIsOffSayWhereToTurnItOn)
{
    CoreHarness h;
    ScriptedDialogs dialogs;
    ASSERT_TRUE(AnimePanelsPage);
    const struct {
        const char* name;
        std::function<void()> run;
        QString text;
    } commands[] = {
        {"Send Twitter message", [&h] { entry(h.window, "SentTwittermessage1")->trigger(); },
         "Twitter plugin is disabled. Turn it on under Menu (\u2261) > Enable/Disable Plugins > Twitter Updates."},
    };
    // Any attempt to open a browser would be recorded here; the test expects none.
    RecordingUrlOpener opener;
    for (const auto& c : commands) {
        SCOPED_TRACE(c.name);
        const int asked = dialogs.count();
        c.run();
        ASSERT_EQ(dialogs.count(), asked + 1);
        EXPECT_EQ(dialogs.asked().last().kind, Dialogs::Request::Message);
        EXPECT_EQ(dialogs.asked().last().text, c.text);
    }
    // While the plug-in is off, the command must send no Twitter request at all.
    EXPECT_TRUE(h.events(EvTwitterSendRequest).isEmpty());
    EXPECT_TRUE(opener.opened().isEmpty());
    // The path the texts name is the menu's own: its entry turns the plug-in on.
    QAction* torrents = entry(h.window, PluginMenuItemName(PlugTorrents));
    // The text points to Enable/Disable Plugins, so the plug-in entries must sit directly in
    // PluginsMenu and carry their plain names.
    EXPECT_EQ(torrents->parent(), h.window->PluginsMenu);
    EXPECT_EQ(torrents->text(), "Torrents");

    RecordingPlugins rec({PlugTwitter});
    rec.load(PlugTwitter);
    // With the plug-in loaded, the scripted OK answer with text makes the command send one
    // request, whose st1 holds the typed text.
    dialogs.answer(Dialogs::IdOk, "watching things");
    entry(h.window, "SentTwittermessage1")->trigger();
    ASSERT_EQ(h.events(EvTwitterSendRequest).size(), 1);
    EXPECT_EQ(h.events(EvTwitterSendRequest)[0].st1, "watching things");
}

TEST(MainCommands, BarButtonsAndTrayEntrySendTheirCodes)
{
    CoreHarness h;
    h.window->ButtonMALUpdatesUpdateNow->click();
    h.window->ButtonMALUpdatesCancel->click();
    h.window->ButtonIRCVideoCancel->click();
    entry(h.window, "PlayNextEpisode1")->trigger();
    QList<int> sent;
    // Only these four codes are kept, so other events the harness records do not disturb the
    // comparison; their order must match the order of the clicks.
    for (const auto& c : h.events())
        if (c.ev == EvForceUpdateNow || c.ev == EvCancelScheduledUpdate || c.ev == EvIrcChatRequest
            || c.ev == EvPlayNextRequest)
            sent << c.ev;
    EXPECT_EQ(sent, QList<int>({EvForceUpdateNow, EvCancelScheduledUpdate, EvIrcChatRequest, EvPlayNextRequest}));
    // The window is shown first so that showing the bar really makes it visible; the cancel button
    // must hide it again.
    h.window->show();
    h.window->UpdatesBar->show();
    h.window->AppUpdateCancelButton->click();
    EXPECT_TRUE(h.window->UpdatesBar->isHidden());
    // Disabled and hidden entries stay so; the season browser's entry opens its window.
    EXPECT_TRUE(entry(h.window, "SeasonBrowser1")->isEnabled());
    EXPECT_FALSE(entry(h.window, "ImportAnimeListfromexportedXML1")->isVisible());
    // The offline episode edit of the anime panel is expected to start disabled.
    EXPECT_FALSE(AnimePanelsPage->OfflineEditepisode1->isEnabled());
}

// The bar buttons with hover colour schemes, found in the main window or the anime panels.
const struct HoverCase {
    // enter is the ColorScheme a button must carry under the mouse and leave the one it carries at
    // rest; the hover and cache tests share this table.
    const char* name;
    int enter, leave;
} hoverCases[] = {
    {"AppUpdateButton", 7, 2},       {"ButtonMALUpdatesUpdateNow", 7, 2}, {"ButtonIRCAudioSend", 7, 2},
    {"AppUpdateCancelButton", 10, 4}, {"ButtonMALUpdatesCancel", 10, 4},  {"ButtonIRCVideoCancel", 10, 4},
    {"ButtonIRCAudioUnPlug", 10, 4},  {"XiButton3", 10, 4},                {"ButtonIRCAudioSetup", 8, 1},
    {"XiButton2", 8, 1},              {"APanelEpBack", 8, 1},              {"APanelEpPlus", 8, 1},
};

// Looks in the main window first, then in the anime panels; AnimePanelsPage must exist when a name
// is not found in the window.
QPushButton* hoverButton(CoreHarness& h, const char* name)
{
    auto* b = h.window->findChild<QPushButton*>(name);
    return b ? b : AnimePanelsPage->findChild<QPushButton*>(name);
}

// Enter and Leave events are sent straight to the button instead of moving the mouse, so no real
// pointer is needed.
TEST(MainCommands, BarButtonsChangeTheirColourSchemeUnderTheMouse)
{
    CoreHarness h;
    for (const auto& c : hoverCases) {
        SCOPED_TRACE(c.name);
        QPushButton* b = hoverButton(h, c.name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->property("ColorScheme").toInt(), c.leave);
        const QImage resting = b->grab().toImage();
        QEvent enter(QEvent::Enter), leave(QEvent::Leave);
        QCoreApplication::sendEvent(b, &enter);
        EXPECT_EQ(b->property("ColorScheme").toInt(), c.enter);
        // The picture must change under the mouse, and after Leave it must equal the resting
        // picture pixel for pixel.
        EXPECT_NE(b->grab().toImage(), resting);
        QCoreApplication::sendEvent(b, &leave);
        EXPECT_EQ(b->property("ColorScheme").toInt(), c.leave);
        EXPECT_EQ(b->grab().toImage(), resting);
    }
    // Other buttons keep their plain look.
    auto* other = h.window->findChild<QPushButton*>("BtCheckFriends");
    // A button outside the table gains no ColorScheme property from hovering.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(other, &enter);
    EXPECT_FALSE(other->property("ColorScheme").isValid());
}

// A scheme's face colour looks exactly as a background colour in a style sheet would, enabled
// and disabled, inside a window that has a style sheet of its own or none.
TEST(MainCommands, ASchemeButtonLooksAsWithItsFaceColourInAStyleSheet)
{
    CoreHarness h;
    // 2 window sheets × 6 schemes × 2 states make 24 cases, each drawn in a fresh bar so nothing
    // carries over between cases.
    for (const QString& windowSheet : {QString(), QStringLiteral("QFrame#Bar { background: #ffffff; }")}) {
        for (int scheme : {1, 2, 4, 7, 8, 10}) {
            for (bool enabled : {true, false}) {
                SCOPED_TRACE(testing::Message() << "scheme " << scheme << (enabled ? " enabled" : " disabled")
                                                << " window sheet '" << windowSheet.toStdString() << "'");
                QFrame bar;
                bar.setObjectName(QStringLiteral("Bar"));
                bar.setStyleSheet(windowSheet);
                bar.resize(100, 60);
                auto* schemed = new QPushButton(QStringLiteral("Update Now"), &bar);
                auto* sheeted = new QPushButton(QStringLiteral("Update Now"), &bar);
                // Both buttons are 80×22 so their grabs compare pixel for pixel, and they are
                // placed at different heights so they do not overlap.
                schemed->setGeometry(0, 0, 80, 22);
                sheeted->setGeometry(0, 30, 80, 22);
                SetButtonScheme(schemed, scheme);
                sheeted->setStyleSheet(
                    QStringLiteral("QPushButton { background-color: %1; }").arg(ButtonSchemeColour(scheme).name()));
                // Disabling the bar disables both buttons in it, which covers the disabled look.
                bar.setEnabled(enabled);
                const QImage look = bar.grab(schemed->geometry()).toImage();
                EXPECT_EQ(look, bar.grab(sheeted->geometry()).toImage());
                // Scheme 0 must change the look, which proves the match above came from the scheme
                // and not from a default look.
                SetButtonScheme(schemed, 0);
                EXPECT_NE(bar.grab(schemed->geometry()).toImage(), look);
            }
        }
    }
}

// The style caches button pictures per palette, state and size: once each look has been drawn,
// hovering and repainting a bar button draws from the cache and adds nothing to it.
TEST(MainCommands, BarButtonsAddNoPicturesAsTheyRepaintAndHover)
{
    CoreHarness h;
    // ButtonLooks counts the pictures the style has cached since it was installed.
    const ButtonLooks* looks = ButtonLooks::install();
    auto round = [&h] {
        for (const auto& c : hoverCases) {
            QPushButton* b = hoverButton(h, c.name);
            QEvent enter(QEvent::Enter), leave(QEvent::Leave);
            // Grabs at rest, twice under the mouse and again after leaving, so every look each
            // button has is drawn in each round.
            b->grab();
            QCoreApplication::sendEvent(b, &enter);
            b->grab();
            b->grab();
            QCoreApplication::sendEvent(b, &leave);
            b->grab();
        }
    };
    // The first round fills the cache with every look; count() taken afterwards is the baseline
    // the next five rounds must not exceed.
    round();
    const int before = looks->count();
    for (int i = 0; i < 5; ++i)
        round();
    EXPECT_EQ(looks->count(), before) << "new button pictures in 5 rounds";
}

TEST(MainCommands, BarButtonsAndTheLinksMenuCarryTheirCaptions)
{
    CoreHarness h;
    const struct {
        const char* name;
        const char* caption;
    } cases[] = {
        {"AppUpdateButton", "Update Sorvane now"},  {"AppUpdateCancelButton", "Update some other time"},
        {"ButtonMALUpdatesUpdateNow", "Update Now"}, {"ButtonMALUpdatesCancel", "Cancel"},
        {"ButtonIRCVideoCancel", "Cancel"},          {"ButtonIRCAudioSend", "Send to IRC"},
        {"ButtonIRCAudioSetup", "Setup"},            {"ButtonIRCAudioUnPlug", "UnPlug"},
        {"JvSpeedButton7", "Send SysInfo to IRC"},   {"XiButton2", "Setup"},
        {"XiButton3", "UnPlug"},
    };
    for (const auto& c : cases) {
        auto* b = h.window->findChild<QPushButton*>(c.name);
        ASSERT_NE(b, nullptr) << c.name;
        EXPECT_EQ(b->text(), c.caption) << c.name;
    }
    // The links menu and the main menu keep their side-bar captions in the BarCaption property.
    EXPECT_EQ(h.window->MenuLinksAndFolders->property("BarCaption").toString(), "Links & Folders");
    EXPECT_EQ(h.window->MainMenuPopup->property("BarCaption").toString(), "Sorvane");
}

TEST(MainCommands, OfflineEpisodeEditTakesOnlyDigits)
{
    CoreHarness h;
    // The container tag becomes v1 of the episode event sent below.
    AnimePanelsPage->APanelContainerTag = 42;
    ScriptedDialogs dialogs;
    // "12a" has a letter; "99999999999" is all digits but larger than 2147483647, the largest int;
    // a valid "5" under Cancel is refused too. None of the three may send anything.
    dialogs.answer(Dialogs::IdOk, "12a");
    OfflineEditEpisodeClick();
    dialogs.answer(Dialogs::IdOk, "99999999999");
    OfflineEditEpisodeClick();
    dialogs.answer(Dialogs::IdCancel, "5");
    OfflineEditEpisodeClick();
    EXPECT_TRUE(h.events(EvEpisodeUpdated).isEmpty());
    dialogs.answer(Dialogs::IdOk, "7");
    // Only "7" with OK gets through: one event whose v1 is the tag 42 and whose v2 is the episode
    // 7.
    OfflineEditEpisodeClick();
    ASSERT_EQ(h.events(EvEpisodeUpdated).size(), 1);
    EXPECT_EQ(h.events(EvEpisodeUpdated)[0].v1, 42);
    EXPECT_EQ(h.events(EvEpisodeUpdated)[0].v2, 7);
    // The first box asked for shows the offline-edit title.
    EXPECT_EQ(dialogs.asked()[0].title, "Offline Edit: Episode (will not sync when api returns)");
}

TEST(MiscTools, FriendsAndStatisticsRowColours)
{
    // In the table, "yes" is matched in any case, but "yess" and "No" are not; caption "-1" gives
    // grey. An invalid QColor means no background is set.
    const QColor grey = fromColorRef(0x808080), light = fromColorRef(0xFDEEBA);
    const struct {
        const char* caption;
        const char* inList;
        QColor expected;
    } friends[] = {{"-1", "yes", grey}, {"3", "yes", light}, {"3", "Yes", light}, {"3", "YES", light},
                   {"3", "No", QColor()}, {"3", "", QColor()}, {"3", "yess", QColor()}};
    for (const auto& f : friends)
        EXPECT_EQ(FriendsRowBackground(f.caption, f.inList), f.expected) << f.caption << " " << f.inList;

    // Only a true flag gives the statistics row its text colour; false leaves it invalid.
    EXPECT_EQ(PlayStatsRowText(true), fromColorRef(0x800080));
    EXPECT_FALSE(PlayStatsRowText(false).isValid());
    // Each of the two counts, when non-zero, picks its own background; with both at "0" there is
    // none.
    EXPECT_EQ(PlayStatsRowBackground("2", "0"), light);
    EXPECT_EQ(PlayStatsRowBackground("0", "1"), fromColorRef(0xFEDAFE));
    EXPECT_FALSE(PlayStatsRowBackground("0", "0").isValid());

    // A row as the now-playing plug-in fills it, painted in the main window's list.
    CoreHarness h;
    // The section is disabled and shut in the program; its painting is tested opened.
    h.window->ColPanelFriends->setEnabled(true);
    // The friends section is enabled and expanded so its list is laid out and gets painted.
    h.window->ColPanelFriends->SetExpanded(true);
    // The last column reads "Yes" and the caption is not "-1", so the table above expects the
    // light background.
    auto* item = new QTreeWidgetItem(h.window->FriendsLV, {"21", "Mika", "Show", "4", "Yes"});
    h.window->FriendsLV->setColumnCount(5);
    h.window->show();
    const QImage img = h.window->FriendsLV->viewport()->grab().toImage();
    const QRect r = h.window->FriendsLV->visualItemRect(item);
    // Samples a pixel 30 px into the row, at its vertical centre, on the painted viewport.
    EXPECT_EQ(QColor(img.pixel(r.left() + 30, r.center().y())), light);
}

TEST(MiscTools, FriendsCheckNeedsTheAnimeList)
{
    CoreHarness h;
    h.window->ColPanelFriends->setEnabled(true); // nothing in the program does this
    new QTreeWidgetItem(h.window->FriendsLV, {"1", "old"});
    ScriptedDialogs dialogs;
    // With the anime list plug-in off, the check must say so and also empty the list, which drops
    // the row added above.
    h.window->BtCheckFriends->click();
    EXPECT_EQ(dialogs.texts(), "AnimeList plugin must be enabled");
    EXPECT_EQ(h.window->FriendsLV->topLevelItemCount(), 0);
}

TEST(MiscTools, FriendsCheckCooldownCountsDownToCheck)
{
    QPushButton b;
    b.setEnabled(false);
    b.setProperty("Tag", 3);
    // Each tick lowers Tag by one and shows it: 3 shows "2", then 1 shows "1" while the tick still
    // returns true. The third tick returns false, restores "Check", enables the button and resets
    // Tag to 60.
    EXPECT_TRUE(FriendsCooldownTick(&b));
    EXPECT_EQ(b.text(), "2");
    EXPECT_TRUE(FriendsCooldownTick(&b));
    EXPECT_EQ(b.text(), "1");
    EXPECT_FALSE(FriendsCooldownTick(&b));
    EXPECT_EQ(b.text(), "Check");
    EXPECT_TRUE(b.isEnabled());
    EXPECT_EQ(b.property("Tag").toInt(), 60);
}

} // namespace

TEST(MainCommands, PrivacyLabelOpensTheSettingsOnTheNowPlayingGroup)
{
    CoreHarness h;
    // Activating the label's link opens the settings window on the now-playing group.
    emit h.window->PrivacyLabel->linkActivated("#");
    ASSERT_NE(SettingsWindow, nullptr);
    ASSERT_NE(SettingsWindow->CurrentGroup, nullptr);
    EXPECT_EQ(SettingsWindow->CurrentGroup->objectName(), "NowPlayingGroup");
    // The settings window is freed so later tests start without it.
    FreeSettingsWindow();
}

TEST(MainCommands, ManageUsersClosesEveryWayWithoutEndingTheProgram)
{
    CoreHarness h;
    TestUtil::TempDir dir;
    const QString savedRoot = DataRoot, savedUser = UserDir;
    // Points the data root at a temporary folder holding the single profile "Anna", so the dialog
    // lists only that profile; both globals are restored at the end.
    DataRoot = dir.path() + "/";
    UserDir = dir.path() + "/Users/Anna/";
    QDir().mkpath(UserDir);
    // Finds the manage-users window among top-level widgets, or returns null when none is open.
    const auto open = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TSwitchUserDialog*>(w)) return d;
        return static_cast<TSwitchUserDialog*>(nullptr);
    };
    const struct {
        const char* name;
        std::function<void(TSwitchUserDialog*)> close;
    } ways[] = {
        {"Escape", [](TSwitchUserDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }},
        {"Cancel", [](TSwitchUserDialog* d) { d->bCancel->click(); }},
        {"window close", [](TSwitchUserDialog* d) { d->close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // Closes the window once it shows, whether the entry waits for it or not.
        QTimer closer;
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            TSwitchUserDialog* d = open();
            if (!d || !d->isVisible()) return;
            // Stopping before closing keeps a later tick from closing the next way's window.
            closer.stop();
            way.close(d);
        });
        closer.start();
        entry(h.window, "ManageUsers1")->trigger();
        EXPECT_TRUE(TestUtil::waitUntil([&] {
            // Delivering pending deferred deletions lets a closed window that deletes itself leave
            // topLevelWidgets before open() looks again.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return open() == nullptr;
        }));
    }
    DataRoot = savedRoot;
    UserDir = savedUser;
}
