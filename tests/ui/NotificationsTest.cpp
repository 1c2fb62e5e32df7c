// The notifications plug-in: which events of the bus become which balloons (with update
// messages switched off or on), the status notice's three ways of showing, and the pauses
// between balloons. Balloons are read from the tray's test sink.
#include <gtest/gtest.h>

#include <QList>

#include "core/AppCore.h"
#include "core/PluginsEngine.h"
#include "core/ServiceAddresses.h"
#include "core/Settings.h"
#include "support/CoreHarness.h"
#include "ui/PluginNotifications.h"
#include "ui/XStatusUpdate.h"
#include "ui/main.h"

namespace {

// Pauses the plug-in asks for are appended here in call order, so a test can compare the exact
// sequence of milliseconds; SetUp empties the list before each test.
QList<int> pauses;
// Installed through SetNotificationPause in place of the real pause, so no test actually waits;
// only the length in milliseconds is kept.
void recordPause(int ms) { pauses << ms; }

// Each test gets the recording pause and a new plug-in; TearDown removes any status window, the
// plug-in and the hook, so no option-independent state passes from one test to the next.
class Notifications : public ::testing::Test {
protected:
    void SetUp() override {
        pauses.clear();
        // The hook that was active before is kept so TearDown can put it back; otherwise later
        // tests would keep recording into this file's list.
        oldPause_ = SetNotificationPause(recordPause);
        // The fixture never deletes through this pointer: TearDown frees whatever the
        // PlgNotifications global holds, and tests only read plugin state such as StatusWindowOpen
        // through it.
        plugin = new TPlgNotifications();
    }
    void TearDown() override {
        // A themed window left open by a status-notice case would outlive the plug-in;
        // StatusWindow reads null once its window is gone, so this deletes only a window that
        // still exists.
        if (StatusWindow) delete StatusWindow.data();
        // The global is cleared before the delete, so nothing reached while the plug-in is
        // destroyed finds a half-destroyed object through it, and a second TearDown path cannot
        // delete it twice.
        if (TPlgNotifications* p = PlgNotifications) {
            PlgNotifications = nullptr;
            delete p;
        }
        // Restores the hook saved in SetUp.
        SetNotificationPause(oldPause_);
    }

    // h.balloons is the list of balloons collected by the tray's test sink; tests clear it before
    // each send and read it afterwards.
    CoreHarness h;
    TPlgNotifications* plugin = nullptr;

private:
    NotificationPauseFn oldPause_ = nullptr;
};

// One expected balloon: kind follows the tray-notify rows below (btNone 0, btInfo 1, btWarning 2,
// btError 3) and time is the timeout in milliseconds.
struct Shown {
    QString title;
    QString text;
    int kind;
    int time;
};

TEST_F(Notifications, EventsBecomeTheirBalloonsAndOnlyForcedOnesPassWhenMessagesAreOff) {
    const QString site = ServiceAddresses::makerUrl();
    // One row per send: the event code, its three ints and three strings, whether update messages
    // are off, and the balloon expected. In the btWarning tray row the empty second string makes
    // the text repeat the title.
    const struct {
        int ev, v1, v2, v3;
        QString st1, st2, st3;
        bool messagesOff;
        // std::nullopt means the event must produce no balloon at all, not even an empty one.
        std::optional<Shown> shown;
    } cases[] = {
        {EvEpisodeUpdated, 9, 12, 0, "Area 8", "", "", false, Shown{"Episode Updated", "Area 8: 12", 1, 2500}},
        {EvEpisodeUpdated, 9, 12, 0, "Area 8", "", "", true, std::nullopt},
        {EvChapterUpdated, 4, 101, 0, "Some Manga", "", "", false, Shown{"Chapter Updated", "Some Manga: 101", 1, 2500}},
        {EvUpdateFailed, 9, 0, 0, "Area 8", "", "", true, Shown{"Update Failed!", "Area 8", 3, 3500}},
        {EvMangaUpdateFailed, 4, 0, 0, "Some Manga", "", "", true, Shown{"Update Failed!", "Some Manga", 3, 3500}},
        {EvNetworkError, 0, 0, 0, "Network error", "busy", "", true, Shown{"Network error", "busy", 3, 3500}},
        {EvServiceDisabled, 0, 0, 0, "maintenance", "", "", true, Shown{"Service Disabled", "maintenance", 2, 10000}},
        // A player's file as a full path shows its name; a window title stays as it is, "/" and all.
        {EvMediaNotRecognised, 0, 0, 0, "/home/u/Videos/[Grp] Show - 03.mkv", "", "", false,
         Shown{"Unable to recognize media", "[Grp] Show - 03.mkv", 2, 3500}},
        {EvMediaNotRecognised, 0, 0, 0, "Show 1/2 - mpv", "", "", false,
         Shown{"Unable to recognize media", "Show 1/2 - mpv", 2, 3500}},
        {EvFileRenamed, 0, 0, 0, "/v/old.mkv", "/v/new name.mkv", "", false,
         Shown{"File Renamed Successfully", "new name.mkv", 1, 3500}},
        {EvEpisodeSearchFailed, 7, 3, 0, "", "", "", false,
         Shown{"PlayNext Search Failed (3)", "Not Found/Old Files", 2, 3500}},
        {EvTorrentDownloadFailed, 0, 0, 0, "timed out", "Show 04.torrent", "", false,
         Shown{"Torrent Download Failed: Show 04.torrent", "timed out", 3, 5000}},
        // Titles keep every character (no 8-bit conversion).
        {EvAnimeAdded, 5, 0, 0, "進撃の巨人 Ω", "", "", false, Shown{"Anime Added:", "進撃の巨人 Ω", 1, 3500}},
        {EvNewThemesAvailable, 0, 0, 0, "", "", "", false, Shown{"New themes available at", site, 1, 3500}},
        // A failed feed names its host and why.
        {EvTorrentFeedError, 0, 0, 0, "127.0.0.1:8080: HTTP 503 Service Unavailable", "", "", false,
         Shown{"Torrents RSS Error", "127.0.0.1:8080: HTTP 503 Service Unavailable", 3, 3500}},
        {EvNewMalMessages, 2, 0, 0, "", "", "", false,
         Shown{"New Messages Notifier", "You have new messages in MAL (2)", 1, 3500}},
        // Requests from other parts: the sender chooses everything; v2 forces.
        {EvTrayNotify, 1, 0, 5000, "Score pending for X", "Please set the Score before completing", "btInfo", false,
         Shown{"Score pending for X", "Please set the Score before completing", 1, 5000}},
        {EvTrayNotify, 1, 0, 5000, "Score pending for X", "Please set the Score", "btInfo", true, std::nullopt},
        {EvTrayNotify, 1, 1, 3500, "Anime add call failed", "Area 8", "btError", true,
         Shown{"Anime add call failed", "Area 8", 3, 3500}},
        {EvTrayNotify, 0, 1, 2500, "Episode out of range", "", "btWarning", true,
         Shown{"Episode out of range", "Episode out of range", 2, 2500}},
        {EvTrayNotify, 1, 1, 1000, "plain", "text", "btNone", false, Shown{"plain", "text", 0, 1000}},
        // Events the table does not name show nothing.
        {EvAnimeListParsed, 1, 0, 0, "x", "", "", false, std::nullopt},
        {EvTorrentHandedOff, 0, 0, 0, "file.torrent", "", "", false, std::nullopt},
    };
    for (const auto& c : cases) {
        // The sink keeps every balloon across sends, so it is emptied per row; otherwise the check
        // for exactly one balloon would count earlier rows.
        h.balloons.clear();
        // The option is a global shared by all rows, so each row sets it rather than inheriting
        // the previous row's value.
        PlgOpt_Notifications_DisableUpdateMessages = c.messagesOff;
        SendEvent(c.ev, c.v1, c.v2, c.v3, c.st1, c.st2, c.st3);
        // Failure label: event number, first string and "(off)" when messages are off, which
        // separates the paired on/off rows for the same event.
        const std::string what = std::to_string(c.ev) + " " + c.st1.toStdString() + (c.messagesOff ? " (off)" : "");
        // Rows expecting nothing check only that no balloon came, then skip the field comparisons.
        if (!c.shown) {
            EXPECT_TRUE(h.balloons.isEmpty()) << what;
            continue;
        }
        // ASSERT rather than EXPECT, because the field checks below index balloons[0] and would
        // read out of range if no balloon was shown.
        ASSERT_EQ(h.balloons.size(), 1) << what;
        EXPECT_EQ(h.balloons[0].title, c.shown->title) << what;
        EXPECT_EQ(h.balloons[0].text, c.shown->text) << what;
        EXPECT_EQ(h.balloons[0].kind, c.shown->kind) << what;
        EXPECT_EQ(h.balloons[0].timeoutMs, c.shown->time) << what;
    }
}

// Media that is not in the list is told only when its name reads as a release: a personal
// video (a camera's or phone's file, a screen recording, a bare date) is no missing anime.
TEST_F(Notifications, MediaNotInTheListIsToldOnlyForAReleaseName) {
    const struct {
        const char* title; // as the parser made it
        const char* media;
        bool told;
    } cases[] = {
        {"Unknown Show", "/home/u/Videos/[Grp] Unknown Show - 03 [720p].mkv", true},
        {"Unknown Show", "Unknown Show - 03.mkv", true},
        {"VID 20240101", "/home/u/Videos/VID_20240101_120000.mp4", false},
        {"PXL 20231104", "PXL_20231104_183012345.mp4", false},
        {"Screencast from", "Screencast from 2024-01-01 12-00-00.webm", false},
        {"Screen Recording", "Screen Recording 2024-01-01 at 12.00.00.mov", false},
        {"simplescreenrecorder", "simplescreenrecorder-2024-01-01_12.00.00.mkv", false},
        {"2024", "2024-01-01.mp4", false},
        {"20240101", "20240101.mp4", false},
    };
    // Each name goes out as the not-in-list event with the parser's title in st1 and the media
    // name in st3; a release-like name yields one balloon, a personal video none.
    for (const auto& c : cases) {
        h.balloons.clear();
        SendEvent(EvMediaNotInList, 1, 0, 0, c.title, {}, c.media);
        // The count is compared as 1 or 0, so a name that produced two balloons fails as well as
        // one that produced none.
        EXPECT_EQ(h.balloons.size(), c.told ? 1 : 0) << c.media;
    }
}

// "Tell me when someone joins the chat" decides the new-chatters balloon.
TEST_F(Notifications, NewChattersBalloonFollowsItsSetting) {
    // Both settings are tried with the same event; the balloon count must follow the option
    // exactly.
    for (const bool on : {true, false}) {
        h.balloons.clear();
        PlgOpt_Notifications_NotifyNewChatters = on;
        SendEvent(EvNewChatters, 0, 0, 0, "nick1, nick2", "", "");
        ASSERT_EQ(h.balloons.size(), on ? 1 : 0) << on;
        if (on) {
            EXPECT_EQ(h.balloons[0].title, "New Chatters Available");
        }
    }
    // The loop ends with the option off; it is turned back on so the global does not stay off for
    // later tests.
    PlgOpt_Notifications_NotifyNewChatters = true;
}

// Each of the three Twitter events is followed by a 2500 ms pause and the episode update by none,
// so four balloons yield exactly three recorded pauses.
TEST_F(Notifications, TwitterAndNewVersionBalloonsPauseAfterwardsAndTheNewVersionShowsOnlyOnce) {
    for (int ev : {EvTwitterUpdated, EvTwitterSendFailed, EvTwitterLoginFailed, EvEpisodeUpdated})
        SendEvent(ev, 0, 0, 0, "t", "", "");
    EXPECT_EQ(pauses, QList<int>({2500, 2500, 2500}));
    ASSERT_EQ(h.balloons.size(), 4);
    // Balloons keep send order, so index 2 is the login failure, the third event sent.
    EXPECT_EQ(h.balloons[2].title, "Twitter Login Failed");
    EXPECT_EQ(h.balloons[2].text, "Try again");

    // The bus counts new-version events on the main window's update bar before the plug-ins
    // see them: the first shows a balloon (even with update messages off), later ones do not.
    pauses.clear();
    h.balloons.clear();
    // Update messages are switched off to show that the new-version balloon is not held back by
    // that option.
    PlgOpt_Notifications_DisableUpdateMessages = true;
    // Two identical events are sent; only the first may reach the tray, as the comment above
    // explains.
    SendEventCode(EvNewVersionAvailable);
    SendEventCode(EvNewVersionAvailable);
    ASSERT_EQ(h.balloons.size(), 1);
    EXPECT_EQ(h.balloons[0].title, "Sorvane - Update available");
    EXPECT_EQ(h.balloons[0].text, "A new version of Sorvane is available.");
    EXPECT_EQ(h.balloons[0].timeoutMs, 5000);
    // After the new-version balloon the plug-in asks for a single 250 ms pause, unlike the 2500 ms
    // after the Twitter balloons.
    EXPECT_EQ(pauses, QList<int>({250}));
}

// The three options decide among nothing, a balloon and a themed window; each row also checks that
// a notice arriving while the window is open is ignored.
TEST_F(Notifications, StatusNoticeFollowsTheChosenWayAndASecondNoticeWhileOpenIsDropped) {
    const struct {
        bool doNothing, balloon, themed;
        StatusNoticeMode mode;
    } cases[] = {
        {true, true, true, StatusNoticeMode::Nothing},    {false, true, true, StatusNoticeMode::Balloon},
        {false, false, true, StatusNoticeMode::ThemedWindow}, {false, true, false, StatusNoticeMode::Balloon},
        {false, false, false, StatusNoticeMode::Nothing},
    };
    for (const auto& c : cases) {
        // The pure decision is checked first: doNothing wins even when both others are set,
        // balloon wins over themed, and with neither balloon nor themed the result is Nothing.
        EXPECT_EQ(StatusNoticeModeFor(c.doNothing, c.balloon, c.themed), c.mode);
        h.balloons.clear();
        PlgOpt_Notifications_EpUpdateDoNothing = c.doNothing;
        PlgOpt_Notifications_EpUpdateUseBalloon = c.balloon;
        PlgOpt_Notifications_EpUpdateUseThemedWindow = c.themed;
        // The scheduled-update balloon is forced: it shows with update messages off too.
        PlgOpt_Notifications_DisableUpdateMessages = true;
        SendEvent(EvShowStatusWindow, 0, 0, 0, "Area 8 ep 3 in 20s", "", "");
        // Only the Balloon mode puts a balloon in the sink; Nothing and ThemedWindow leave it
        // empty.
        EXPECT_EQ(h.balloons.size(), c.mode == StatusNoticeMode::Balloon ? 1 : 0);
        if (c.mode == StatusNoticeMode::Balloon) {
            EXPECT_EQ(h.balloons[0].title, "Scheduled Update:");
            EXPECT_EQ(h.balloons[0].text, "Area 8 ep 3 in 20s");
            EXPECT_EQ(h.balloons[0].timeoutMs, 3500);
        }
        // A window exists and the plug-in's open flag is set exactly when the mode is
        // ThemedWindow.
        EXPECT_EQ(!StatusWindow.isNull(), c.mode == StatusNoticeMode::ThemedWindow);
        EXPECT_EQ(plugin->StatusWindowOpen, c.mode == StatusNoticeMode::ThemedWindow);
        if (StatusWindow) {
            // The raw pointer is kept so the second notice can be shown to reuse, and not replace,
            // the open window.
            TStatusWindow* first = StatusWindow;
            EXPECT_TRUE(first->isVisible());
            EXPECT_EQ(first->TextLabel->text(), "Area 8 ep 3 in 20s");
            // Right after opening, the window's OpenTimer is already running.
            EXPECT_TRUE(first->OpenTimer->isActive());
            // A second notice while the first window is open: the same window stays and its text
            // keeps the first notice.
            SendEvent(EvShowStatusWindow, 0, 0, 0, "second", "", "");
            EXPECT_EQ(StatusWindow, first);
            EXPECT_EQ(first->TextLabel->text(), "Area 8 ep 3 in 20s");
            // Once it has closed, the next notice opens a window again.
            first->close();
            // Closing the window clears the plug-in's open flag, which is what lets the next
            // notice open one again.
            EXPECT_FALSE(plugin->StatusWindowOpen);
            // After close the window may be gone or just hidden; both are accepted.
            EXPECT_TRUE(StatusWindow.isNull() || !StatusWindow->isVisible());
            // Deleting leaves StatusWindow null, so the next notice has to create a fresh window.
            delete StatusWindow.data();
            SendEvent(EvShowStatusWindow, 0, 0, 0, "third", "", "");
            ASSERT_FALSE(StatusWindow.isNull());
            EXPECT_EQ(StatusWindow->TextLabel->text(), "third");
            delete StatusWindow.data();
            // The window is removed and the flag reset so the next row starts with no window open.
            plugin->StatusWindowOpen = false;
        }
    }
}

TEST_F(Notifications, FileNamesComeOnlyFromAbsolutePaths) {
    const struct {
        QString in, out;
    } cases[] = {
        {"/home/u/a.mkv", "a.mkv"}, {"a.mkv", "a.mkv"}, {"Show 1/2", "Show 1/2"}, {"", ""}, {"/", "/"},
    };
    // Only an input starting with "/" is cut to its last part: "/home/u/a.mkv" gives "a.mkv",
    // while "Show 1/2" and "a.mkv" stay whole, and "/" alone stays "/" rather than becoming empty.
    for (const auto& c : cases) EXPECT_EQ(NotificationFileName(c.in), c.out) << c.in.toStdString();
}

} // namespace
