// The update plug-in: which recognised episodes are updates, the three modes, the count-down,
// the result events of episode, score and status requests, adds and deletes, and the retry of a
// failed update.
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>
#include <time.h>
#include <limits>
#include <utility>

#include "UpdatesFixture.h"
#include "core/LibraryXML2.h"
#include "core/PluginsEngine.h"
#include "listservice/PluginMALUpdates.h"
#include "playback/PluginNowPlaying.h"
#include "ui/AnimeDataWindow_unit.h"
#include "ui/main.h"

namespace {

// Stands in for the countdown display and keeps only the last values it was given, so a test can
// read what the plug-in last showed.
class RecordingBar : public UpdateCountdownView {
public:
    void ShowCountdown(bool Visible) override { visible = Visible; }
    // Percent is whatever the plug-in passes: right after scheduling the tests expect 0, and after
    // each tick the share of time left, such as 75 with 90 of 120 seconds left.
    void SetCountdown(int SecondsLeft, int Percent) override {
        seconds = SecondsLeft;
        percent = Percent;
    }
    // The -1 defaults mean SetCountdown has not been called yet; visible starts hidden the same
    // way.
    bool visible = false;
    int seconds = -1, percent = -1;
};

// The process time zone set to `zone` for the object's life.
class LocalZone {
public:
    // had_ is kept apart from saved_, because an unset TZ and a TZ set to an empty value are
    // different states, and the destructor has to bring back the right one.
    explicit LocalZone(const char* zone) : had_(qEnvironmentVariableIsSet("TZ")), saved_(qgetenv("TZ")) {
        qputenv("TZ", zone);
        // tzset makes the C library read TZ again; without it, local-time calls in the process
        // could keep the old zone.
        tzset();
    }
    ~LocalZone() {
        // If TZ was set before, the saved value is put back; if it was unset, it is removed rather
        // than left empty.
        if (had_)
            qputenv("TZ", saved_);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    // True when TZ was set at construction; it decides whether the destructor restores or unsets.
    bool had_;
    QByteArray saved_;
};

// Each test gets a fresh update plug-in that reports to a RecordingBar and has no score-notice
// wait, on top of the UpdatesFixture list and fake service.
class UpdatePlugin : public UpdatesFixture {
protected:
    void SetUp() override {
        UpdatesFixture::SetUp();
        // The construction is not stored here; the plug-in is reached afterwards through the
        // global PlgMALUpdates, as the next lines and TearDown do.
        new TPlgMALUpdates();
        PlgMALUpdates->CountdownView = &bar;
        // With no wait, score notices come out inside the same call, so results() can be checked
        // right after an event is sent.
        PlgMALUpdates->ScoreNoticeWaitMs = 0;
        // Empties the event record that core->events and results() read, so that setup traffic
        // does not count in any test.
        core->plugins.clear();
    }
    void TearDown() override {
        // The global is cleared before the delete, so it never points at a plug-in that is being
        // destroyed; the base teardown runs last.
        TPlgMALUpdates* p = PlgMALUpdates;
        PlgMALUpdates = nullptr;
        delete p;
        UpdatesFixture::TearDown();
    }

    // Sets the three update-mode options at once; each test in this file turns exactly one of them
    // on.
    static void mode(bool direct, bool scheduled, bool smart) {
        PlgOpt_MALUpdates_DirectUpdate = direct;
        PlgOpt_MALUpdates_ScheduledUpdate = scheduled;
        PlgOpt_MALUpdates_SmartUpdate = smart;
    }
    // Recognition matched an episode of the list.
    static void recognise(int id, int episode, const QString& title, bool raw = false) {
        // Sends the match event with the episode in v1, the list id in v2 and the raw flag as 1 or
        // 0 in v3.
        SendEvent(EvMatchFound, episode, id, raw ? 1 : 0, title, QString(), QString());
    }
    // The codes the update plug-in sent as results, with v2 for the status events.
    QStringList results() const {
        // Each entry is shown as code or code:payload, the payload picked by Shown, in the order
        // the events were recorded, so tests can compare both the content and the order of
        // reports.
        return resultsOf({{EvEpisodeUpdated, Shown::Value},
                          {EvScoreUpdated, Shown::Value},
                          {EvStatusUpdated, Shown::Value},
                          {EvStartDateUpdated, Shown::Date},
                          {EvFinishDateUpdated, Shown::Date},
                          {EvUpdateFailed, Shown::Code},
                          {EvTrayNotify, Shown::Text}});
    }

    // Declared after the plug-in pointer is set up, and handed to every plug-in the fixture
    // builds; it must outlive them, which TearDown ensures by deleting the plug-in first.
    RecordingBar bar;
};

// Runs in direct mode, so an episode that qualifies is sent at once and the test can count PATCH
// requests right after recognition.
TEST_F(UpdatePlugin, WhichRecognisedEpisodesAreUpdates) {
    mode(true, false, false);
    const struct {
        const char* name;
        int watched, total;
        bool unknownEps;
        int episode;
        bool rangeCheck, raw, disableRaws, update;
    } cases[] = {
        {"next episode", 4, 12, false, 5, true, false, true, true},
        {"skips one, range check on", 4, 12, false, 6, true, false, true, false},
        {"skips one, range check off", 4, 12, false, 6, false, false, true, true},
        {"already watched", 4, 12, false, 4, false, false, true, false},
        {"earlier episode", 4, 12, false, 2, false, false, true, false},
        {"last episode", 11, 12, false, 12, true, false, true, true},
        {"past the last", 12, 12, false, 13, false, false, true, false},
        {"unknown count, watched + 10", 4, 0, true, 14, false, false, true, true},
        {"unknown count, beyond watched + 10", 4, 0, true, 15, false, false, true, false},
        {"raw, raws disabled", 4, 12, false, 5, true, true, true, false},
        {"raw, raws allowed", 4, 12, false, 5, true, true, false, true},
    };
    // Each case gets its own list id, so patches(id) counts only that case's requests.
    int id = 100;
    for (const auto& c : cases) {
        ++id;
        // When the episode count is unknown, the limit is watched + 10: with 4 watched, episode 14
        // passes and episode 15 does not.
        put({.id = id, .title = "Show", .episodes = c.total, .watched = c.watched, .unknownEps = c.unknownEps});
        PlgOpt_MALUpdates_CheckEpisodeRange = c.rangeCheck;
        PlgOpt_MALUpdates_DisableRaws = c.disableRaws;
        recognise(id, c.episode, "Show", c.raw);
        const QList<QUrlQuery> sent = patches(id);
        EXPECT_EQ(sent.size(), c.update ? 1 : 0) << c.name;
        // Only an update that was sent is checked for its episode number; the sent count has
        // already been checked above.
        if (c.update && !sent.isEmpty()) {
            EXPECT_EQ(sent[0].queryItemValue("num_watched_episodes").toInt(), c.episode) << c.name;
        }
    }
    // An anime that is not in the list never passes.
    recognise(999, 1, "Unknown");
    // Id 999 was never put in the list, so no request may be made for it.
    EXPECT_TRUE(fake.http().requests("PATCH", "/v2/anime/999/my_list_status").isEmpty());
}

// Scheduled mode: recognition starts a countdown, and the update goes out on the tick where the
// percentage left first drops to zero.
TEST_F(UpdatePlugin, CountdownSendsWhenThePercentageFirstReachesZero) {
    mode(false, true, false);
    const struct {
        int delaySetting, silentTicks;
        const char* text;
    } cases[] = {
        {1, 59, "Updating Show #5 in 1 minute"},
        {5, 297, "Updating Show #5 in 5 minutes"},
        {0, 59, "Updating Show #5 in 1 minute"},  // a hand-edited 0 reads as 1
        {-3, 59, "Updating Show #5 in 1 minute"}, // so does a negative delay
    };
    // Fresh ids per case keep the patch counts of the cases apart.
    int id = 200;
    for (const auto& c : cases) {
        ++id;
        put({.id = id, .title = "Show", .watched = 4});
        PlgOpt_MALUpdates_TrackBarUpdateDelay = c.delaySetting;
        // Clears the record so the scheduled event and the status text checked below belong to
        // this case only.
        core->plugins.clear();
        recognise(id, 5, "Show");
        ASSERT_EQ(core->events(EvUpdateScheduled).size(), 1) << c.delaySetting;
        EXPECT_EQ(core->events(EvUpdateScheduled)[0].v1, id);
        EXPECT_EQ(core->events(EvUpdateScheduled)[0].v2, 5);
        EXPECT_EQ(core->events(EvShowStatusWindow).value(0).st1, c.text);
        EXPECT_TRUE(bar.visible);
        EXPECT_EQ(bar.percent, 0);
        // With the timer stopped, only the manual ticks below advance the countdown.
        PlgMALUpdates->TimerUpdateProgress.stop(); // the test ticks by hand
        // With 5 minutes there are 300 seconds; after 297 ticks 3 seconds are left, 3*100/300 = 1
        // percent. The next tick leaves 2, and 2*100/300 = 0 with integer division, which sends
        // the update.
        for (int t = 0; t < c.silentTicks; ++t) PlgMALUpdates->UpdateCountdownTick();
        EXPECT_TRUE(patches(id).isEmpty()) << c.delaySetting;
        EXPECT_GT(bar.percent, 0);
        // This one extra tick reaches zero percent, sends the episode and hides the bar.
        PlgMALUpdates->UpdateCountdownTick();
        ASSERT_EQ(patches(id).size(), 1) << c.delaySetting;
        EXPECT_EQ(patches(id)[0].queryItemValue("num_watched_episodes"), "5");
        EXPECT_FALSE(bar.visible);
        EXPECT_FALSE(PlgMALUpdates->UpdateSet.ScheduledUpdate);
        // The accepted update is written back to the local list.
        EXPECT_EQ(PlgAnimeList->AnimeInfobyID_my_watched_episodes(id), 5);
    }
}

// Out-of-range delays are clamped to 60 through 10800 seconds, and working out the seconds must
// not overflow on the way.
TEST_F(UpdatePlugin, HandEditedDelayIsHeldWithinTheWindowsRange) {
    mode(false, true, false);
    const struct {
        int setting;
        int seconds;
        const char* text;
    } cases[] = {
        {std::numeric_limits<int>::max(), 10800, "Updating Show #5 in 180 minutes"},
        {36000000, 10800, "Updating Show #5 in 180 minutes"}, // minutes * 60 would overflow
        {std::numeric_limits<int>::min(), 60, "Updating Show #5 in 1 minute"},
    };
    // Ids start where the next test's range begins, but each test runs with its own fixture, so
    // the ids do not clash.
    int id = 300;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        put({.id = ++id, .title = "Show", .watched = 4});
        PlgOpt_MALUpdates_TrackBarUpdateDelay = c.setting;
        core->plugins.clear();
        recognise(id, 5, "Show");
        EXPECT_EQ(core->events(EvShowStatusWindow).value(0).st1, c.text);
        // The bar gets the clamped seconds: the maximum case shows 10800, which is 180 minutes.
        EXPECT_EQ(bar.seconds, c.seconds);
        PlgMALUpdates->UpdateCountdownTick();
        EXPECT_EQ(bar.seconds, c.seconds - 1);
        // After one tick: 10799*100/10800 = 99 at the top of the range, 59*100/60 = 98 at the
        // bottom.
        EXPECT_EQ(bar.percent, (c.seconds - 1) * 100 / c.seconds);
        // Cancels this case's countdown, so the next recognition starts a new one instead of
        // meeting a scheduled update.
        SendEvent(EvCancelScheduledUpdate, 0, 0, 0, QString(), QString(), QString());
    }
}

// Puts the real main-window view in place of the recording bar, so the bar, tray and taskbar are
// checked directly.
TEST_F(UpdatePlugin, CountdownShowsOnTheMainWindowTrayAndTaskbar) {
    mode(false, true, false);
    PlgOpt_MALUpdates_TrackBarUpdateDelay = 2;
    PlgMALUpdates->CountdownView = MainWindowCountdownView();
    put({.id = 33, .title = "Bar", .watched = 0});
    const QIcon before = TrayIcon->icon();
    recognise(33, 1, "Bar");
    EXPECT_FALSE(core->window->BarMALUpdates->isHidden());
    // A delay setting of 2 gives the bar a Tag of 2 * 60 = 120 seconds.
    EXPECT_EQ(core->window->BarProgressMALUpdates->property("Tag").toInt(), 120);
    EXPECT_EQ(TrayIcon->toolTip(), "Sorvane :: Update Scheduled");
    EXPECT_EQ(TrayIcon->icon().cacheKey(), core->window->TrayStatusBitmaps.value(4).cacheKey());
    EXPECT_EQ(core->taskbar.calls.value(0), "value 0/100");
    PlgMALUpdates->TimerUpdateProgress.stop();
    // 30 ticks leave 90 of 120 seconds, 90*100/120 = 75, which both the bar and the taskbar show.
    for (int t = 0; t < 30; ++t) PlgMALUpdates->UpdateCountdownTick();
    EXPECT_EQ(core->window->BarProgressMALUpdates->value(), 75);
    EXPECT_EQ(core->taskbar.calls.last(), "value 75/100");

    // Cancelling hides the bar and sends nothing.
    core->window->ButtonMALUpdatesCancel->click();
    EXPECT_TRUE(core->window->BarMALUpdates->isHidden());
    EXPECT_TRUE(patches(33).isEmpty());
    // Offline (the connection state the program keeps), the tray goes back to its picture.
    ASSERT_EQ(LoginState, 7);
    // The tray icon compared is the one captured before the countdown started.
    EXPECT_EQ(TrayIcon->icon().cacheKey(), before.cacheKey());
    EXPECT_EQ(TrayIcon->toolTip(), "Sorvane :: Idle");

    // "Update now" sends the scheduled update at once.
    recognise(33, 1, "Bar");
    EXPECT_FALSE(core->window->BarMALUpdates->isHidden());
    core->window->ButtonMALUpdatesUpdateNow->click();
    ASSERT_EQ(patches(33).size(), 1);
    EXPECT_EQ(patches(33)[0].queryItemValue("num_watched_episodes"), "1");
    EXPECT_TRUE(core->window->BarMALUpdates->isHidden());
}

// A second recognition that does not count as an update must leave the pending episode 5 in place.
TEST_F(UpdatePlugin, ScheduledUpdateKeepsItsEpisodeWhenAnotherOneIsNoUpdate) {
    mode(false, true, false);
    PlgOpt_MALUpdates_TrackBarUpdateDelay = 1;
    put({.id = 34, .title = "Kept", .watched = 4});
    recognise(34, 5, "Kept");
    recognise(34, 9, "Kept"); // skips episodes: no update
    PlgMALUpdates->TimerUpdateProgress.stop();
    // A 1-minute delay is 60 seconds, so 60 manual ticks bring the countdown to zero.
    for (int t = 0; t < 60; ++t) PlgMALUpdates->UpdateCountdownTick();
    ASSERT_EQ(patches(34).size(), 1);
    EXPECT_EQ(patches(34)[0].queryItemValue("num_watched_episodes"), "5");
}

// A now-playing plug-in runs alongside, so its records are the ones that carry the stale flags set
// below.
TEST_F(UpdatePlugin, ScheduledFlagOfTheNowPlayingRecordIsNotTakenOver) {
    mode(false, true, false);
    auto nowPlaying = std::make_unique<TPlgNowPlaying>();
    put({.id = 36, .title = "Stale", .watched = 4});
    // The media event gives the now-playing plug-in a current file for this title and episode.
    SendEvent(EvMediaDetected, 0, 0, 0, "Stale", "05", "Stale - 05.mkv");
    // A flag left set in the now-playing records must not make the episode go out at once.
    nowPlaying->NowPlayWindow->ThisPlaySet.ScheduledUpdate = true;
    nowPlaying->NowPlaySet.ScheduledUpdate = true;
    recognise(36, 5, "Stale");
    EXPECT_TRUE(patches(36).isEmpty());
    EXPECT_EQ(core->events(EvUpdateScheduled).size(), 1);

    // Once the update is sent, no record keeps the flag.
    SendEvent(EvForceUpdateNow, 0, 0, 0, QString(), QString(), QString());
    // The forced update sends the pending episode at once.
    EXPECT_EQ(patches(36).size(), 1);
    EXPECT_FALSE(nowPlaying->NowPlaySet.ScheduledUpdate);
    EXPECT_FALSE(nowPlaying->LastPlaySet.ScheduledUpdate);
    EXPECT_FALSE(nowPlaying->NowPlayWindow->ThisPlaySet.ScheduledUpdate);
}

// The update plug-in is removed before the episode plays, so recognition happens with no plug-in
// to act on it.
TEST_F(UpdatePlugin, EpisodePlayingWhenThePluginLoadsCountsAsJustRecognised) {
    mode(true, false, false);
    // std::exchange clears the global and hands back the old pointer for deletion in one step.
    delete std::exchange(PlgMALUpdates, nullptr);
    auto nowPlaying = std::make_unique<TPlgNowPlaying>();
    put({.id = 37, .title = "Late", .watched = 4});
    SendEvent(EvMediaDetected, 0, 0, 0, "Late", "05", "Late - 05.mkv");
    recognise(37, 5, "Late");
    // The now-playing plug-in must have reached at least basic media state, or the new plug-in
    // would have nothing to pick up.
    ASSERT_GE(nowPlaying->NowLivePlayStat, lpsMediaBasic);
    EXPECT_TRUE(patches(37).isEmpty());

    // In direct mode the newly built plug-in sends the playing episode while it is being
    // constructed, before any new event arrives.
    new TPlgMALUpdates();
    PlgMALUpdates->CountdownView = &bar;
    ASSERT_EQ(patches(37).size(), 1);
    EXPECT_EQ(patches(37)[0].queryItemValue("num_watched_episodes"), "5");
}

// The same stop event has opposite effects: in scheduled mode it drops the countdown, and in smart
// mode it is what sends the update.
TEST_F(UpdatePlugin, PlayerStoppingCancelsACountdownButSendsInSmartMode) {
    put({.id = 31, .title = "Counted", .watched = 4});
    put({.id = 32, .title = "Smart", .watched = 4});

    mode(false, true, false);
    recognise(31, 5, "Counted");
    ASSERT_TRUE(PlgMALUpdates->UpdateSet.ScheduledUpdate);
    SendEvent(EvNoMedia, 0, 0, 0, QString(), QString(), QString());
    EXPECT_FALSE(PlgMALUpdates->UpdateSet.ScheduledUpdate);
    EXPECT_FALSE(bar.visible);
    EXPECT_FALSE(PlgMALUpdates->TimerUpdateProgress.isActive());
    // Gives any timer that was not stopped time to fire; nothing may be sent.
    TestUtil::pumpEvents(50);
    EXPECT_TRUE(patches(31).isEmpty());

    mode(false, false, true);
    core->plugins.clear();
    recognise(32, 5, "Smart");
    EXPECT_EQ(core->events(EvShowStatusWindow).value(0).st1, "Updating Smart #5 in: Auto (player closed)");
    PlgMALUpdates->TimerUpdateProgress.stop();
    // 400 ticks is more than a 5-minute countdown needs, yet smart mode still sends nothing.
    for (int t = 0; t < 400; ++t) PlgMALUpdates->UpdateCountdownTick(); // ticks never send in smart mode
    EXPECT_TRUE(patches(32).isEmpty());
    SendEvent(EvNoMedia, 0, 0, 0, QString(), QString(), QString());
    ASSERT_EQ(patches(32).size(), 1);
    EXPECT_EQ(patches(32)[0].queryItemValue("num_watched_episodes"), "5");
    // The force-now event is recorded before the episode request that it leads to.
    EXPECT_EQ(core->codes().indexOf(EvForceUpdateNow) < core->codes().indexOf(EvUpdateEpisodeRequest), true);
}

// Direct mode, last of 12 episodes: what is sent and reported depends on the score and re-watch
// state of the entry.
TEST_F(UpdatePlugin, LastEpisodeSetsStatusDatesAndReportsInOrder) {
    mode(true, false, false);
    const QString today = UpdatesFixture::today();
    const struct {
        const char* name;
        int status, score;
        bool rewatching;
        const char* sentStatus;
        const char* sentRewatching;
        bool finishDate;
        QStringList events;
    } cases[] = {
        {"no score yet", 3, 0, false, "watching", "false", true,
         {"17026:Score pending for Show", "6032:12", todayEvent(EvFinishDateUpdated), "6034:1"}},
        {"scored", 1, 8, false, "completed", "false", true, {"6032:12", todayEvent(EvFinishDateUpdated), "6034:2"}},
        {"re-watching", 1, 8, true, "completed", "false", false, {"6032:12", "6034:2", "6034:10"}},
    };
    // Ids from 301 up; each case clears the record, so results() holds only this case's events.
    int id = 300;
    for (const auto& c : cases) {
        ++id;
        // 11 watched and episode 12 recognised makes this the last episode; the total is taken as
        // 12 because the checks below expect it.
        put({.id = id, .title = "Show", .watched = 11, .status = c.status, .score = c.score, .rewatching = c.rewatching});
        core->plugins.clear();
        recognise(id, 12, "Show");
        ASSERT_EQ(patches(id).size(), 1) << c.name;
        const QUrlQuery f = patches(id)[0];
        EXPECT_EQ(f.queryItemValue("status"), c.sentStatus) << c.name;
        EXPECT_EQ(f.queryItemValue("is_rewatching"), c.sentRewatching) << c.name;
        // Only the cases that finish the entry send today's date; the re-watch case sends no
        // finish date.
        EXPECT_EQ(f.queryItemValue("finish_date"), c.finishDate ? today : QString()) << c.name;
        EXPECT_EQ(results(), c.events) << c.name;
        EXPECT_EQ(PlgAnimeList->AnimeInfobyID_my_watched_episodes(id), 12) << c.name;
    }

    // The first episode of an entry not started sets the start date: the user's own day, in a
    // time zone whose date differs from the UTC date right now.
    LocalZone zone(QDateTime::currentDateTimeUtc().time().hour() >= 10 ? "Etc/GMT-14" : "Etc/GMT+12");
    // Guards the premise above, so the check below cannot pass by both dates being equal.
    ASSERT_NE(QDate::currentDate(), QDateTime::currentDateTimeUtc().date());
    put({.id = 350, .title = "Fresh", .watched = 0, .status = 6, .score = 0});
    core->plugins.clear();
    recognise(350, 1, "Fresh");
    // today() is read while the zone is in force, so it gives the local date the plug-in should
    // have used.
    EXPECT_EQ(patches(350).value(0).queryItemValue("start_date"), UpdatesFixture::today());
    EXPECT_EQ(results(), (QStringList{"6032:1", todayEvent(EvStartDateUpdated), "6034:1"}));
}

// Score and status requests carry the list id in v1, a second id in v2, the value in v3 and the
// title in st1.
TEST_F(UpdatePlugin, ScoreAndStatusRequests) {
    put({.id = 41, .title = "Done", .watched = 12, .status = 1, .score = 0});
    SendEvent(EvUpdateScoreRequest, 41, 1041, 9, "Done", QString(), QString());
    ASSERT_EQ(patches(41).size(), 1);
    EXPECT_EQ(patches(41)[0].queryItemValue("score"), "9");
    EXPECT_EQ(patches(41)[0].queryItemValue("status"), "completed");
    EXPECT_EQ(results(), (QStringList{"6033:9", todayEvent(EvFinishDateUpdated), "6034:2"}));

    // Starting to re-watch sends 0 episodes and the flag.
    core->plugins.clear();
    SendEvent(EvUpdateStatusRequest, 41, 1041, 9, "Done", QString(), QString());
    ASSERT_EQ(patches(41).size(), 2);
    EXPECT_EQ(patches(41)[1].queryItemValue("num_watched_episodes"), "0");
    EXPECT_EQ(patches(41)[1].queryItemValue("is_rewatching"), "true");
    // The status result comes before the episode result for the re-watch start.
    EXPECT_EQ(results(), (QStringList{"6034:9", "6032:0"}));

    // Completing without a score only asks for one.
    put({.id = 42, .title = "Unscored", .watched = 3, .status = 1, .score = 0});
    core->plugins.clear();
    SendEvent(EvUpdateStatusRequest, 42, 1042, 2, "Unscored", QString(), QString());
    // Nothing is sent; the only result is the score notice.
    EXPECT_TRUE(patches(42).isEmpty());
    EXPECT_EQ(results(), (QStringList{"17026:Score pending for Unscored"}));

    // An entry that is not in the list is a failed status update; dates change nothing (tags
    // requests are sent: see the tags tests).
    core->plugins.clear();
    // Id 77 is not in the list, so this gives the single failure result in the list below.
    SendEvent(EvUpdateStatusRequest, 77, 0, 3, "Gone", QString(), QString());
    SendEvent(EvUpdateFinishDateRequest, 42, 1042, 0, "2024", "1", "1");
    EXPECT_EQ(results(), (QStringList{"6048"}));
    EXPECT_TRUE(patches(42).isEmpty());
}

// While a countdown is waiting, another update's result takes the status line for a while, and
// then the schedule text comes back.
TEST_F(UpdatePlugin, RequestWhileAnUpdateIsScheduledShowsTheScheduleAgain) {
    mode(false, true, false);
    put({.id = 43, .title = "Waiting", .watched = 4});
    put({.id = 44, .title = "Other", .watched = 2, .score = 5});
    recognise(43, 5, "Waiting");
    SendEvent(EvUpdateScoreRequest, 44, 1044, 7, "Other", QString(), QString());
    QLabel* statusBar = core->window->StatusLab;
    EXPECT_EQ(statusBar->text(), "Status: Other: updated (Score: 7)");
    // Up to 3 seconds are allowed for the status line to go back to the schedule.
    EXPECT_TRUE(TestUtil::waitUntil(
        [&] { return statusBar->text() == "Status: Updating Waiting #5 in 5 minutes"; }, 3000))
        << statusBar->text().toStdString();
    EXPECT_EQ(TrayIcon->toolTip(), "Sorvane :: Update Scheduled");
    EXPECT_TRUE(patches(43).isEmpty());
}

TEST_F(UpdatePlugin, AddsAndDeletes) {
    put({.id = 51, .title = "Leaving", .watched = 2});
    // The add event's values come back unchanged in the added event, which the tuple below
    // compares field by field.
    SendEvent(EvAddAnimeRequest, 60, 6, 3, "New", "extra", QString());
    ASSERT_EQ(core->events(EvAnimeAdded).size(), 1);
    const auto added = core->events(EvAnimeAdded)[0];
    EXPECT_EQ(std::make_tuple(added.v1, added.v2, added.v3, added.st1, added.st2),
              std::make_tuple(60, 6, 3, QString("New"), QString("extra")));
    EXPECT_EQ(fake.animeStatus(60).value("status").toString(), "plan_to_watch");

    // A delete needs only the id; the title in the result comes from the local list entry.
    SendEvent(EvDeleteAnimeRequest, 51, 0, 0, QString(), QString(), QString());
    ASSERT_EQ(core->events(EvAnimeDeleted).size(), 1);
    EXPECT_EQ(core->events(EvAnimeDeleted)[0].st1, "Leaving");
    EXPECT_FALSE(fake.hasAnime(51));

    SendEvent(EvAddMangaRequest, 70, 1, 0, "Book", QString(), QString());
    EXPECT_EQ(core->events(EvMangaAdded).size(), 1);
    EXPECT_EQ(fake.mangaStatus(70).value("status").toString(), "reading");

    // Failures become error balloons.
    core->plugins.clear();
    // One handler returning HTTP 500 serves both the anime PATCH route and the manga DELETE route.
    const auto refuse = [](const FakeHttpServer::Request&) {
        return FakeHttpServer::Response::json(500, QJsonObject{{"error", "internal"}});
    };
    fake.http().route("PATCH", "/v2/anime/{id}/my_list_status", refuse);
    fake.http().route("DELETE", "/v2/manga/{id}/my_list_status", refuse);
    // An add goes out as a PATCH, so the refusing route above makes it fail.
    SendEvent(EvAddAnimeRequest, 61, 1, 0, QString(), QString(), QString());
    SendEvent(EvDeleteMangaRequest, 70, 0, 0, QString(), QString(), QString());
    const auto balloons = core->events(EvTrayNotify);
    ASSERT_EQ(balloons.size(), 2);
    // The first balloon is the anime add failure, with title, caption, icon type and a v3 value of
    // 3500.
    EXPECT_EQ(std::make_tuple(balloons[0].st1, balloons[0].st2, balloons[0].st3, balloons[0].v3),
              std::make_tuple(QString("Anime add call failed"), QString("Update Failed"), QString("btError"), 3500));
    EXPECT_EQ(std::make_tuple(balloons[1].st1, balloons[1].st2, balloons[1].st3),
              std::make_tuple(QString("Manga delete call failed"), QString("Deleting not successful"), QString("btError")));
    // A failed call reports no success event.
    EXPECT_TRUE(core->events(EvAnimeAdded).isEmpty());
    EXPECT_TRUE(core->events(EvMangaDeleted).isEmpty());
}

// An add sends only what the user chose: an entry the list settings hide, or one the program does
// not hold, keeps its score, counts and dates on the service.
TEST_F(UpdatePlugin, AnAddSendsOnlyTheChosenStatus) {
    // The option is saved so that it can be restored at the end of the test.
    const bool saved = PlgOpt_AnimeList_IncludeComplete;
    PlgOpt_AnimeList_IncludeComplete = false;
    put({.id = 90, .title = "Watching", .watched = 1});
    fake.putAnime(FakeListService::animeNode(91, "Done"), FakeListService::animeListStatus("completed", 12, 9));
    QJsonObject read = FakeListService::mangaListStatus("completed", 30, 3);
    read["score"] = 8;
    fake.putManga(FakeListService::mangaNode(92, "Read"), read);
    // Fetching the list again brings in entry 91 from the service, though the option turned off
    // keeps it hidden.
    PlgAnimeList->RetrieveAnimeList2();
    ASSERT_TRUE(PlgAnimeList->InUserList(91));
    ASSERT_FALSE(PlgAnimeList->IsADBidValid(91)); // hidden by "Show completed anime" off

    SendEvent(EvAddAnimeRequest, 91, 6, 12, "Done", "TV", QString());
    SendEvent(EvAddMangaRequest, 92, 6, 0, "Read", QString(), QString());
    ASSERT_EQ(patches(91).size(), 1);
    // The query holds the status field and nothing else, so score, counts and dates are not
    // overwritten.
    EXPECT_EQ(patches(91)[0].query(), "status=plan_to_watch");
    const auto manga = fake.http().requests("PATCH", "/v2/manga/92/my_list_status");
    ASSERT_EQ(manga.size(), 1);
    // The manga add has its fields in the request body, and it too holds only the status.
    EXPECT_EQ(manga[0].body, "status=plan_to_read");
    EXPECT_EQ(fake.animeStatus(91).value("score").toInt(), 9);
    EXPECT_EQ(fake.animeStatus(91).value("num_episodes_watched").toInt(), 12);
    EXPECT_EQ(fake.animeStatus(91).value("start_date").toString(), "2024-01-05");
    EXPECT_EQ(fake.mangaStatus(92).value("score").toInt(), 8);
    EXPECT_EQ(fake.mangaStatus(92).value("num_chapters_read").toInt(), 30);
    EXPECT_EQ(fake.mangaStatus(92).value("num_volumes_read").toInt(), 3);
    PlgOpt_AnimeList_IncludeComplete = saved;
}

// Only a passing failure (a server error, "too many requests") is sent again, later each time and
// a limited number of times; a refusal is sent once. Either is told once, with the service's reason.
TEST_F(UpdatePlugin, FailedUpdateIsRetriedOnlyForAPassingReasonWithAGrowingDelayAndALimit) {
    // Client errors are sent once; server errors and 429 are sent once plus three retries, four
    // times in all.
    const struct {
        int status;
        const char* message;
        int sends; // PATCH requests in all
    } cases[] = {{400, "invalid num_watched_episodes", 1}, {404, "not_found", 1}, {403, "forbidden", 1},
                 {503, "maintenance", 4}, {500, "internal error", 4}, {429, "too many requests", 4}};
    mode(true, false, false);
    // With 40 ms the retry delays are 40, 80 and 160 ms, short enough for the test.
    PlgMALUpdates->RetryDelayMs = 40;
    PlgMALUpdates->MaxUpdateRetries = 3;
    int id = 80;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        ++id;
        put({.id = id, .title = "Down", .watched = 4});
        // When each request arrived, and how deep in the stack it was served: a retry made from
        // inside the previous attempt would be served deeper each time.
        QList<qint64> arrived;
        QList<quintptr> depth;
        QElapsedTimer clock;
        clock.start();
        fake.http().route("PATCH", "/v2/anime/{id}/my_list_status", [&](const FakeHttpServer::Request&) {
            arrived << clock.elapsed();
            // The frame address of the handler stands for the stack depth at which the request was
            // served.
            depth << reinterpret_cast<quintptr>(__builtin_frame_address(0));
            return FakeHttpServer::Response::json(c.status, QJsonObject{{"error", "e"}, {"message", c.message}});
        });
        core->plugins.clear();
        recognise(id, 5, "Down");
        // The failure is reported after the last attempt, so waiting for it also waits out the
        // retries.
        ASSERT_TRUE(TestUtil::waitUntil([&] { return !core->events(EvUpdateFailed).isEmpty(); }, 8000));
        // Room for a retry that should not come (the old code re-sent a refusal a second later).
        TestUtil::pumpEvents(c.sends == 1 ? 1200 : 400);
        EXPECT_EQ(patches(id).size(), c.sends);
        for (qsizetype i = 1; i < arrived.size(); ++i) {
            // A timer may fire a little early (5 %).
            EXPECT_GE(arrived[i] - arrived[i - 1], (40 << (i - 1)) * 9 / 10) << "retry " << i;
            // Each retry is compared with the first retry, not with the first send, so retries
            // must not be nested in one another.
            EXPECT_EQ(depth[i], depth[1]) << "retry " << i;
        }
        const auto failed = core->events(EvUpdateFailed);
        ASSERT_EQ(failed.size(), 1);
        EXPECT_TRUE(failed[0].st2.contains(QString::number(c.status))) << failed[0].st2.toStdString();
        EXPECT_TRUE(failed[0].st2.contains(c.message)) << failed[0].st2.toStdString();
        EXPECT_EQ(PlgAnimeList->AnimeInfobyID_my_watched_episodes(id), 4);
        // Ends this case's playback before the next case starts.
        SendEvent(EvNoMedia, 0, 0, 0, QString(), QString(), QString());
    }
}

// A player change during the 200 ms retry wait stops any further attempt.
TEST_F(UpdatePlugin, RetriesEndWhenThePlayerChanges) {
    mode(true, false, false);
    PlgMALUpdates->RetryDelayMs = 200;
    put({.id = 81, .title = "Down", .watched = 4});
    fake.http().route("PATCH", "/v2/anime/{id}/my_list_status", [](const FakeHttpServer::Request&) {
        return FakeHttpServer::Response::json(503, QJsonObject{{"error", "maintenance"}});
    });
    recognise(81, 5, "Down");
    ASSERT_EQ(patches(81).size(), 1);
    SendEvent(EvNoMedia, 0, 0, 0, QString(), QString(), QString());
    // A second is long enough for several retries, yet still only the first send may be seen.
    TestUtil::pumpEvents(1000);
    EXPECT_EQ(patches(81).size(), 1);
}

// The first PATCH is refused, one token grant follows, and the second PATCH goes through: two
// PATCHes and one grant in all.
TEST_F(UpdatePlugin, RefusedAccessTokenIsRefreshedAndTheUpdateGoesThrough) {
    mode(true, false, false);
    put({.id = 82, .title = "Renewed", .watched = 2});
    fake.revokeAccessTokens();
    recognise(82, 3, "Renewed");
    EXPECT_EQ(patches(82).size(), 2);
    EXPECT_EQ(fake.http().requests("POST", "/v1/oauth2/token").size(), 1);
    EXPECT_EQ(results(), QStringList{"6032:3"});
    EXPECT_EQ(PlgAnimeList->AnimeInfobyID_my_watched_episodes(82), 3);
    EXPECT_TRUE(api->AuthReady);
}

// With the refresh token revoked as well, the grant fails, sign-in is lost, and the update stops
// after one attempt.
TEST_F(UpdatePlugin, RevokedAccessEndsTheRetriesAfterOneGrant) {
    mode(true, false, false);
    put({.id = 83, .title = "Revoked", .watched = 2});
    fake.revokeAccessTokens();
    fake.revokeRefreshTokens();
    recognise(83, 3, "Revoked");
    // 2.5 seconds is long enough for retries to show up if any were made.
    TestUtil::pumpEvents(2500);
    // One refused update, one refused grant: the user has to sign in again, and nothing is sent
    // until then.
    EXPECT_EQ(patches(83).size(), 1);
    EXPECT_EQ(fake.http().requests("POST", "/v1/oauth2/token").size(), 1);
    EXPECT_FALSE(api->AuthReady);
    EXPECT_EQ(results(), QStringList{"6048"});
    EXPECT_EQ(PlgAnimeList->AnimeInfobyID_my_watched_episodes(83), 2);
}

// The updated episode has to be in the cache file without the program being closed.
TEST_F(UpdatePlugin, AcceptedUpdateReachesTheCacheAtOnce) {
    mode(true, false, false);
    put({.id = 84, .title = "Cached", .watched = 6});
    recognise(84, 7, "Cached");
    ASSERT_EQ(results(), QStringList{"6032:7"});
    // No exit needed: a crash now must not bring episode 6 back.
    ASSERT_TRUE(TestUtil::waitUntil([] { return QFileInfo::exists(UserDir + "alist4.xml"); }));
    TLibXML2 cache(UserDir + "alist4.xml");
    cache.SetMainNode("anime");
    // The cache holds the one anime put in the list, and its episode count is already the new one.
    ASSERT_EQ(cache.Nodes, 1u);
    ASSERT_TRUE(cache.LoadNode(1));
    EXPECT_EQ(cache.GetItemInt("my_watched_episodes"), 7);
}

} // namespace
