// Core services: taskbar progress, tray balloons and status, the status label, the connection
// states, the bus's core reactions, posted messages, links, the main page and the shut-down.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QUrl>
#include <gtest/gtest.h>

#include "app/AppLogin.h"
#include "app/AppReactions.h"
#include "core/AppCore.h"
#include "core/OnlineModule.h"
#include "listservice/MALApiV3.h"
#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "app/Sorvane.h"
#include "platform/PostedMessages.h"
#include "support/CoreHarness.h"
#include "support/RecordingUrlOpener.h"
#include "support/ScriptedDialogs.h"
#include "support/TestUtil.h"
#include "themes/ManageTheme.h"
#include "themes/ThemeVCheck.h"
#include "ui/NAnimeLogs.h"
#include "ui/PluginLogging.h"
#include "ui/main.h"

using Core = ::testing::Test;

// Each case replays its step letters and compares the recorded calls. In "EEC" the second E
// records nothing, because the remembered state is already 4, and C then records "state 0". In
// "EP" the two states differ, so both are recorded.
TEST(CoreTaskbar, ProgressFollowsTheOptionAndTheRememberedState) {
    // Steps: V = value 1 of 4 (not forced), v = the same forced, C = clear, c = clear forced,
    // E = state error, P = state paused.
    const struct {
        bool useTaskbar;
        bool failed;
        const char* steps;
        QStringList calls;
    } cases[] = {
        {true, false, "V", {"value 1/4"}},
        {true, false, "VC", {"value 1/4"}}, // a value alone leaves the remembered state at 0
        {true, false, "EEC", {"state 4", "state 0"}},
        {true, false, "EP", {"state 4", "state 8"}},
        {false, false, "vV", {"value 1/4"}}, // without the option only forced values move the bar
        {false, false, "EC", {}},
        {true, true, "vEc", {}}, // no taskbar interface: nothing at all
    };
    for (const auto& c : cases) {
        CoreHarness h;
        // The option and the flag are set after the harness is built, because building the harness
        // resets the settings.
        Opt_System_UseW7Taskbar = c.useTaskbar;
        TaskbarListFailed = c.failed;
        for (const char* s = c.steps; *s; ++s) {
            switch (*s) {
            case 'V': SetTaskbarProgressValue(false, 1, 4); break;
            case 'v': SetTaskbarProgressValue(true, 1, 4); break;
            case 'C': ClearTaskbarProgress(false); break;
            case 'c': ClearTaskbarProgress(true); break;
            case 'E': SetTaskbarProgressState(4); break;
            case 'P': SetTaskbarProgressState(8); break;
            }
        }
        EXPECT_EQ(h.taskbar.calls, c.calls) << c.steps;
    }
}

// The error state is set while the option is still on. With the option off, the unforced clear
// records nothing. Only the forced clear sends "state 0", and that also puts the remembered state
// back to 0.
TEST(CoreTaskbar, ForcedClearWorksWithTheOptionOff) {
    CoreHarness h;
    SetTaskbarProgressState(4);
    Opt_System_UseW7Taskbar = false;
    ClearTaskbarProgress(false);
    ClearTaskbarProgress(true);
    EXPECT_EQ(h.taskbar.calls, QStringList({"state 4", "state 0"}));
    EXPECT_EQ(TaskbarProgressState, 0);
}

TEST(CoreTray, BalloonKindsTextsAndTheLastText) {
    CoreHarness h;
    const struct {
        const char* kind;
        int number;
    } kinds[] = {{"btNone", 0}, {"btInfo", 1}, {"btWarning", 2}, {"btError", 3}, {"btinfo", 0}, {"", 0}};
    for (const auto& k : kinds) {
        ShowTrayBalloon("Title", QString("Text %1").arg(k.kind), k.kind, 3000);
        EXPECT_EQ(h.balloons.last().kind, k.number) << k.kind;
    }
    // The empty kind comes last in the table, so the last text is "Text " with nothing after the
    // blank.
    EXPECT_EQ(LastBalloonText, "Text ");
    // With an empty text the balloon uses its title as the text, keeps the 5000 ms time-out it was
    // given, and the title becomes the last text.
    ShowTrayBalloon("Only a title", "", "btInfo", 5000);
    EXPECT_EQ(h.balloons.last().text, "Only a title");
    EXPECT_EQ(h.balloons.last().timeoutMs, 5000);
    EXPECT_EQ(LastBalloonText, "Only a title");
}

TEST(CoreTray, BalloonBeforeTheCoreStartedIsFatal) {
    CoreHarness h;
    ScriptedDialogs dialogs;
    CoreInitialized = false;
    // FAIL is reached only if no HaltCalled was thrown. The dialog's text ends with the title and
    // the text joined by "#", and no balloon is recorded.
    try {
        ShowTrayBalloon("T", "X", "btInfo", 1000);
        FAIL() << "the program went on";
    } catch (const HaltCalled& halt) {
        EXPECT_EQ(halt.code, 0);
    }
    EXPECT_EQ(dialogs.texts(), "Critical error, app not completely initialized. Please report this. T#X");
    EXPECT_TRUE(h.balloons.isEmpty());
}

TEST(CoreTray, TrayStatusPictureAndHint) {
    CoreHarness h;
    SetTrayStatus(2, "Logged In");
    EXPECT_EQ(TrayIcon->toolTip(), "Sorvane :: Logged In");
    // The tray icon is compared with the status picture by cache key, so picture 2 must be the
    // very image the window holds.
    EXPECT_EQ(TrayIcon->icon().cacheKey(), h.window->TrayStatusBitmaps[2].cacheKey());
    SetTrayStatus(0, "");
    EXPECT_EQ(TrayIcon->toolTip(), "Sorvane :: Logged In"); // an empty text keeps the hint
    // Once ShuttingDown is set, SetTrayStatus leaves the hint as it was, even when the text is not
    // empty.
    ShuttingDown = true;
    SetTrayStatus(1, "Checking");
    EXPECT_EQ(TrayIcon->toolTip(), "Sorvane :: Logged In");
}

TEST(CoreStatus, LabelHidesWhenEmptyAndUsesItsDefaultColour) {
    CoreHarness h;
    QLabel* l = h.window->StatusLabel;
    SetStatusLabel("Working", 255, false, "test");
    EXPECT_FALSE(l->isHidden());
    // Both calls pass 255. Only the third argument changes between them, and with it the colour
    // goes from the default to #ff0000. An empty text then hides the label.
    EXPECT_TRUE(l->styleSheet().contains("#ff8000")) << l->styleSheet().toStdString(); // 0x0080FF
    SetStatusLabel("Failed", 255, true, "test");
    EXPECT_TRUE(l->styleSheet().contains("#ff0000"));
    SetStatusLabel("", 255, true, "test");
    EXPECT_TRUE(l->isHidden());
    SetStatusBarText("Busy");
    // The status bar's text gets the "Status: " prefix.
    EXPECT_EQ(h.window->StatusLab->text(), "Status: Busy");
}

TEST(CoreConnection, StatesTable) {
    const struct {
        int state;
        const char* label; // nullptr: hidden
        const char* hint;
        int loginState;
        QStringList taskbar;
    } cases[] = {
        {0, "Logging in (MAL)..", "Sorvane :: Logging In", 0, {}},
        {1, nullptr, "Sorvane :: Logged In", 1, {}},
        {2, "Login failed.", "Sorvane :: Login Failed", 7, {"value 1/1", "state 4"}},
        {3, "Service Disabled.", "Sorvane :: Service Disabled", 7, {"value 1/1", "state 8"}},
        {5, "Network Error.", "Sorvane :: Network Error", 7, {"value 1/1", "state 4"}},
        {6, "Checking Service..", "Sorvane :: Checking Service", 6, {}},
        {7, "Offline", "Sorvane :: Offline", 7, {}},
    };
    // Before each state, LoginState is set to 99 and the login button is disabled, so each
    // expected value shows what SetConnectionState itself wrote. States 2, 3 and 5 also fill the
    // bar to 1/1 and set state 4, or state 8 for 3. State 4 is tested on its own below.
    for (const auto& c : cases) {
        CoreHarness h;
        h.window->LoginButton->setEnabled(false);
        LoginState = 99;
        SetConnectionState(c.state);
        EXPECT_EQ(LoginState, c.loginState) << c.state;
        EXPECT_EQ(TrayIcon->toolTip(), c.hint) << c.state;
        EXPECT_EQ(h.taskbar.calls, c.taskbar) << c.state;
        if (c.label) {
            EXPECT_EQ(h.window->StatusLabel->text(), c.label);
            EXPECT_FALSE(h.window->StatusLabel->isHidden());
        } else {
            EXPECT_TRUE(h.window->StatusLabel->isHidden());
        }
        // The login button comes back for every state that ends a sign-in attempt.
        EXPECT_EQ(h.window->LoginButton->isEnabled(), c.state != 0 && c.state != 6) << c.state;
        // LoggedOff ends true for every state other than 1.
        EXPECT_EQ(LoggedOff, c.state != 1);
        // Signed in, the login button's hint says a click fetches the lists again.
        EXPECT_EQ(h.window->LoginButton->toolTip().startsWith("Logged In"), c.state == 1) << c.state;
    }
}

TEST(CoreConnection, NewVersionShowsTheUpdatesBarAndCountsItsTag) {
    CoreHarness h;
    SetConnectionState(4);
    EXPECT_FALSE(h.window->UpdatesBar->isHidden());
    EXPECT_EQ(h.window->AppUpdateCaption->text(), "New update available!");
    EXPECT_EQ(h.window->UpdatesBar->property("Tag").toInt(), 1);
    // The tag is set to 72 between the two calls and the second call gives 1 again, so state 4
    // writes 1 rather than adding to the value it finds.
    h.window->UpdatesBar->setProperty("Tag", 72);
    SetConnectionState(4);
    EXPECT_EQ(h.window->UpdatesBar->property("Tag").toInt(), 1);
    EXPECT_EQ(LoginState, 7); // state 4 touches nothing else
}

TEST(CoreConnection, TheUpdateButtonStartsTheDownloadOnce) {
    CoreHarness h;
    DownloadURL = "http://127.0.0.1:1/Installer.exe"; // refused: not https, so nothing is fetched
    SetConnectionState(4);
    // The click disables the button, so a second click cannot start another download. The refused
    // address ends in a single tray note.
    h.window->AppUpdateButton->click();
    EXPECT_FALSE(h.window->AppUpdateButton->isEnabled());
    const auto balloons = h.events(EvTrayNotify);
    ASSERT_EQ(balloons.size(), 1);
    EXPECT_EQ(balloons[0].st2, "Download error (0)");
    // Clearing the address keeps it from reaching later tests.
    DownloadURL.clear();
}

TEST(CoreBus, NetworkErrorVariantsLogOffAndTaskbar) {
    {
        CoreHarness h;
        // With a first number of 1, the error logs off before it is passed on. It then sets the
        // network-error connection state and turns the taskbar red.
        SendEvent(EvNetworkError, 1, 0, 0, "Network error: 0", "", "");
        // LogOff's two codes reach the plug-ins before the error itself.
        QList<int> codes = h.codes();
        codes.removeAll(EvBusyOff); // each connection state also ends the busy state
        EXPECT_EQ(codes, (QList<int>{EvLoggingOff, EvLoggedOff, EvNetworkError}));
        EXPECT_EQ(h.window->StatusLabel->text(), "Network Error.");
        EXPECT_EQ(h.taskbar.calls, QStringList({"value 1/1", "state 4"}));
        EXPECT_TRUE(LoggedOff);
    }
    {
        CoreHarness h;
        // With a first number of 0 the taskbar still turns red, but only the error's own code
        // reaches the plug-ins and no connection state is set.
        SendEvent(EvNetworkError, 0, 0, 0, "Network error: 500", "boom", "");
        EXPECT_EQ(h.codes(), QList<int>{EvNetworkError});
        EXPECT_EQ(h.taskbar.calls, QStringList({"value 1/1", "state 4"}));
        EXPECT_EQ(h.window->StatusLabel->text(), "Idle"); // no connection state here
    }
    {
        CoreHarness h;
        // A second number of 1 leaves the taskbar untouched.
        SendEvent(EvNetworkError, 0, 1, 0, "", "", "");
        EXPECT_TRUE(h.taskbar.calls.isEmpty());
    }
}

TEST(CoreBus, ThemeUpdateAvailableShowsTheNotice) {
    CoreHarness h;
    ThemeSet.RealName = QStringLiteral("Night");
    // The first text becomes the shown version and the second the id at the end of the link.
    SendEvent(EvThemeUpdateAvailable, 0, 0, 0, "3", "41", "");
    TThemeVerCheck* notice = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* n = qobject_cast<TThemeVerCheck*>(w)) notice = n;
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->Label2->text(), "Name: Night");
    EXPECT_EQ(notice->Label4->text(), "New version:  3");
    EXPECT_TRUE(notice->Label5->text().endsWith("/index.php?go=themes&action=info&id=41"));
    EXPECT_EQ(h.codes(), QList<int>{EvThemeUpdateAvailable}) << "the plug-ins still get the event";
    // The notice is deleted and the theme set restored, so later tests start from a complete theme
    // set.
    delete notice;
    ThemeSet = CompleteThemeSet();
}

TEST(CoreBus, TaskbarTurnsRedOnFailuresAndClearsOnSuccess) {
    CoreHarness h;
    SendEvent(EvTagsUpdateFailed, 0, 0, 0, "", "", "");
    EXPECT_EQ(h.taskbar.calls, QStringList({"value 1/1", "state 4"}));
    // A later successful episode update puts the state back to 0.
    SendEvent(EvEpisodeUpdated, 1, 2, 0, "", "", "");
    EXPECT_EQ(h.taskbar.calls.last(), "state 0");
    EXPECT_EQ(TaskbarProgressState, 0);
    // Settings saved with the taskbar option off clears it even without a state change to make.
    SetTaskbarProgressState(4);
    Opt_System_UseW7Taskbar = false;
    // The state was set to 4 and the option turned off, and an unforced clear records nothing in
    // that case, so the recorded "state 0" shows the saved settings clear it the way a forced
    // clear does.
    SendEventCode(EvSettingsSaved);
    EXPECT_EQ(h.taskbar.calls.last(), "state 0");
}

TEST(CoreBus, ConnectionCodesAndStatusTexts) {
    CoreHarness h;
    SendEventCode(EvCheckingService);
    EXPECT_EQ(LoginState, 6);
    SendEventCode(EvLoggedOff);
    EXPECT_EQ(h.window->StatusLabel->text(), "Offline");
    // The first number and the text of the match are both shown in the status bar.
    SendEvent(EvMatchFound, 12, 0, 0, "Some Show", "", "");
    EXPECT_EQ(h.window->StatusLab->text(), "Status: Detected: Some Show # 12");
    SendEventCode(EvNoMedia);
    EXPECT_EQ(h.window->StatusLab->text(), "Status: No players/media found");
    ScriptedDialogs dialogs;
    SendEvent(EvLoginFailed, 0, 0, 0, "", "", "");
    EXPECT_EQ(dialogs.texts(), "login failed");
    EXPECT_EQ(h.window->StatusLabel->text(), "Login failed.");
}

TEST(CoreMessages, PostedMessagesNeedTheMarker) {
    CoreHarness h;
    // setReceiver returns the receiver it replaces, which is put back at the end.
    auto old = PostedMessages::setReceiver(AppMessage);
    PostedMessages::post(EvAnimeDataWindowClose, 42);
    PostedMessages::post(EvAnimeDataWindowClose, 43, 0); // no marker: ignored
    PostedMessages::post(786, 7, 0);                     // the hot key needs none
    // The hot key is posted last. Waiting for it, then pumping 20 ms more, lets any queued close
    // arrive, so a single close counted means the unmarked one was dropped rather than still
    // waiting.
    ASSERT_TRUE(TestUtil::waitUntil([&] { return h.events(EvGlobalHotKey).size() == 1; }));
    TestUtil::pumpEvents(20);
    const auto closes = h.events(EvAnimeDataWindowClose);
    ASSERT_EQ(closes.size(), 1);
    EXPECT_EQ(closes[0].v1, 42);
    EXPECT_EQ(h.events(EvGlobalHotKey)[0].v1, 7);
    // Message 1033 shows the main menu popup, which is hidden again afterwards.
    PostedMessages::post(1033, 0);
    ASSERT_TRUE(TestUtil::waitUntil([&] { return h.window->MainMenuPopup->isVisible(); }));
    h.window->MainMenuPopup->hide();
    PostedMessages::setReceiver(old);
}

TEST(CoreLinks, OnlyWebLinksAreOpened) {
    RecordingUrlOpener opener;
    const struct {
        const char* url;
        bool opened;
    } cases[] = {{"https://myanimelist.net/anime/1", true},
                 {"http://example.org/a?b=c", true},
                 {"HTTPS://example.org/", true},
                 {"file:///etc/passwd", false},
                 {"javascript:alert(1)", false},
                 {"/usr/bin/xterm", false},
                 {"smb://host/share", false},
                 {"", false}};
    // Only http and https pass, with the scheme matched in any case. Files, scripts, bare paths,
    // other schemes and the empty string return false, which leaves three opened.
    for (const auto& c : cases) EXPECT_EQ(OpenURL(c.url), c.opened) << c.url;
    ASSERT_EQ(opener.opened().size(), 3);
    // A folder becomes a local-file URL, with the blank kept inside the path.
    OpenFolderInExplorer("/tmp/some folder");
    EXPECT_EQ(opener.opened().last(), QUrl::fromLocalFile("/tmp/some folder"));
}

TEST(CoreMainPage, SelectShowsHiddenPagesAndSetsTheButtons) {
    CoreHarness h;
    QTabWidget* tabs = h.window->MainTabs_;
    // The manga tab is hidden first.
    tabs->setTabVisible(tabs->indexOf(h.window->TabMainManga), false);
    SelectMainPage(CoreTabMainSearch, true);
    EXPECT_EQ(tabs->currentWidget(), CoreTabMainSearch);
    EXPECT_TRUE(h.window->TabButtonSR->IsDown());
    EXPECT_FALSE(h.window->TabButtonAP->IsDown());
    // Selecting with false presses the page's button but leaves another page current. With true
    // the hidden tab is shown and becomes current.
    SelectMainPage(CoreTabMainManga, false);
    EXPECT_NE(tabs->currentWidget(), CoreTabMainManga); // hidden, and not to be shown
    EXPECT_TRUE(h.window->TabButtonMP->IsDown());
    SelectMainPage(CoreTabMainManga, true);
    EXPECT_EQ(tabs->currentWidget(), CoreTabMainManga);
}

TEST(CoreShutdown, RunsOnceAndNotBeforeTheCoreStarted) {
    {
        CoreHarness h;
        ScriptedDialogs dialogs;
        CoreInitialized = false;
        // Before the core started, the shut-down halts with the critical dialog, here without the
        // "#" part, and ShuttingDown stays false.
        EXPECT_THROW(AppShutdown(), HaltCalled);
        EXPECT_EQ(dialogs.texts(), "Critical error, app not completely initialized. Please report this");
        EXPECT_FALSE(ShuttingDown);
    }
    {
        CoreHarness h;
        // The plug-in log is cleared first, so the count taken after the first shut-down is the
        // baseline for the second.
        h.plugins.clear();
        AppShutdown();
        EXPECT_TRUE(ShuttingDown);
        EXPECT_EQ(TrayIcon, nullptr);
        EXPECT_EQ(MALApi, nullptr);
        const int calls = h.plugins.calls().size();
        AppShutdown(); // a tray middle click during the shut-down
        EXPECT_EQ(h.plugins.calls().size(), calls);
    }
}

// The logs window opened from the menu with the logging off lives until the end: the shut-down
// frees it, and its notes reach the file even when the window was never closed.
TEST(CoreShutdown, WritesTheNotesOfTheLogsWindowOpenedWithTheLoggingOff) {
    TestUtil::TempDir dir;
    CoreHarness h;
    // The notes file is written into this temporary folder, each line ending in CR LF. UserDir is
    // cleared at the end.
    UserDir = dir.path() + "/";
    OpenLogsWindow();
    TAnimeLogs* shown = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* w = qobject_cast<TAnimeLogs*>(t); w && w->isVisible()) shown = w;
    ASSERT_TRUE(shown);
    shown->NotesMemo->setPlainText("typed before Exit");
    AppShutdown();
    EXPECT_EQ(TestUtil::readAll(dir.file("AnimeLogNotes.log")), "typed before Exit\r\n");
    UserDir.clear();
}

TEST(CoreStartup, RandomThemeDrawsEveryThemeIncludingTheFirst) {
    const QStringList themes = {"A", "B", "C"};
    QMap<QString, int> seen;
    // A theme is missed with a chance of about 3 × (2/3)^300. QMap keeps its keys sorted, so
    // seeing all three matches the list in order. An empty list gives an empty name.
    for (int i = 0; i < 300; ++i) seen[PickRandomTheme(themes)]++;
    EXPECT_EQ(seen.keys(), themes);
    EXPECT_TRUE(PickRandomTheme({}).isEmpty());
}

TEST(CoreFolders, MoveAnimeFolderIntoAnotherFolder) {
    CoreHarness h;
    TestUtil::TempDir dir;
    dir.write("Anime/Show/01.mkv", "x");
    QDir().mkpath(dir.file("Done"));
    // Asked through the bus, with the trailing separator the folder lists carry.
    SendEvent(EvMoveAnimeFolderRequest, 77, 0, 0, dir.file("Anime/Show/"), dir.file("Done"), "");
    EXPECT_TRUE(QFile::exists(dir.file("Done/Show/01.mkv")));
    const auto note = h.events(EvTrayNotify);
    ASSERT_EQ(note.size(), 1);
    EXPECT_EQ(note[0].st1, "Move operation succesful");
    EXPECT_EQ(note[0].st2, dir.file("Done/Show"));
    const auto set = h.events(EvSetAnimeFolderRequest);
    ASSERT_EQ(set.size(), 1);
    EXPECT_EQ(set[0].v1, 77);
    EXPECT_EQ(set[0].st1, dir.file("Done/Show"));
    EXPECT_FALSE(Busy);
    // The busy state ends before the folder is reassigned.
    const QList<int> codes = h.codes();
    EXPECT_LT(codes.indexOf(EvBusyOff), codes.indexOf(EvSetAnimeFolderRequest));
}

TEST(CoreFolders, FailedMoveIsReportedAndChangesNothing) {
    CoreHarness h;
    ScriptedDialogs dialogs;
    TestUtil::TempDir dir;
    dir.write("Anime/Show/01.mkv", "x");
    dir.write("Done/Show/other.mkv", "x"); // a folder of that name is already there
    // A folder of that name already in the target, and then a target that does not exist. Each
    // gives one "Move operation failed." dialog, the file stays in place, no Missing folder
    // appears, no reassignment is asked for and Busy ends false.
    MoveAnimeFolder(5, dir.file("Anime/Show"), dir.file("Done"));
    MoveAnimeFolder(5, dir.file("Anime/Show"), dir.file("Missing")); // no such target folder
    EXPECT_EQ(dialogs.texts(), "Move operation failed.\nMove operation failed.");
    EXPECT_TRUE(QFile::exists(dir.file("Anime/Show/01.mkv")));
    EXPECT_FALSE(QFile::exists(dir.file("Missing")));
    EXPECT_TRUE(h.events(EvSetAnimeFolderRequest).isEmpty());
    EXPECT_FALSE(Busy);
}

TEST(CoreTray, MouseHandlers) {
    {
        CoreHarness h;
        h.window->hide();
        // With the window hidden, a right press leaves it hidden and a left press shows it.
        TrayIconMouseDown(Qt::RightButton);
        EXPECT_TRUE(h.window->isHidden());
        TrayIconMouseDown(Qt::LeftButton);
        EXPECT_TRUE(h.window->isVisible());
        // The right button opens the menu itself only in Linux mode or with the alternate menu.
        TrayIconMouseUp(Qt::RightButton);
        EXPECT_FALSE(h.window->TrayIconMenu->isVisible());
        LinuxMode = true;
        TrayIconMouseUp(Qt::RightButton);
        EXPECT_TRUE(h.window->TrayIconMenu->isVisible());
        h.window->TrayIconMenu->hide();
        // A balloon click becomes one EvTrayBalloonClicked event.
        TrayBalloonClick();
        EXPECT_EQ(h.events(EvTrayBalloonClicked).size(), 1);
        EXPECT_FALSE(ShuttingDown);
        // A middle release starts the shut-down.
        TrayIconMouseUp(Qt::MiddleButton);
        EXPECT_TRUE(ShuttingDown);
    }
}
