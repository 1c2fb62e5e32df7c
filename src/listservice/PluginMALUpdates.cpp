/*
 * Sends the user's watched episodes, scores, statuses, tags, additions and deletions to the list
 * service, driven by the engine's events through PluginEvent. A recognised episode (EvMatchFound)
 * must pass the watched and total checks before RequestEpisodeUpdate either sends it at once or
 * starts a count-down. TimerUpdateProgress runs that count-down, and its end calls
 * RequestEpisodeUpdate again, which then sends EvUpdateEpisodeRequest, the event PluginEvent hands
 * to ReqUpdateEpisode. UpdateSet is the shared record of the episode waiting; its ScheduledUpdate
 * flag is mirrored into the now-playing records, and TimerRetryUpdate resends it after a passing
 * failure with a doubling delay. Manga requests go to the manga helper the constructor creates.
 */
#include "listservice/PluginMALUpdates.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <QIcon>
#include <QProgressBar>
#include <QThread>

#include "core/AppCore.h"
#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "listservice/MALApi.Helpers.h"
#include "listservice/MALApiV3.h"
#include "listservice/PluginMALUpdates_MalApi.h"
#include "listservice/PluginMalUpdates_Manga.h"
#include "listservice/PluginMangaList.h"
#include "listservice/TAnimeObject.h"
#include "platform/SystemTray.h"
#include "playback/PluginNowPlaying.h"
#include "ui/AnimeDataWindow_unit.h"
#include "ui/main.h"

namespace {

// The count-down view onto the main window's update bar; both methods do nothing while SorvMain is
// null.
class MainWindowBar : public UpdateCountdownView {
public:
    void ShowCountdown(bool Visible) override {
        if (SorvMain)
            SorvMain->BarMALUpdates->setVisible(Visible);
    }
    void SetCountdown(int SecondsLeft, int Percent) override {
        if (!SorvMain)
            return;
        // The bar keeps the seconds left in its "Tag" property beside the percent it draws.
        SorvMain->BarProgressMALUpdates->setProperty("Tag", SecondsLeft);
        SorvMain->BarProgressMALUpdates->setValue(Percent);
    }
};

// ---- the now-playing records ----

// A copy of the record of the episode being played (empty while the plug-in is not there).
AnimeEpSet nowPlaying() { return PlgNowPlaying ? PlgNowPlaying->NowPlaySet : AnimeEpSet{}; }

// The scheduled-update flag of the now-playing record and of the one played before, and of
// the now-playing data object whose record the now-playing record is copied from again.
void setNowPlayingScheduled(bool on) {
    if (!PlgNowPlaying)
        return;
    PlgNowPlaying->NowPlaySet.ScheduledUpdate = on;
    PlgNowPlaying->LastPlaySet.ScheduledUpdate = on;
    // The window's record gets the flag too: the now-playing record is copied from it again, and
    // without this the copy would bring the old flag back.
    if (PlgNowPlaying->NowPlayWindow)
        PlgNowPlaying->NowPlayWindow->ThisPlaySet.ScheduledUpdate = on;
}

// Whether a recognised episode of the list is shown as playing.
bool mediaShown() { return PlgNowPlaying && PlgNowPlaying->NowLivePlayStat >= lpsMediaBasic; }

// ----

bool animeListLoaded() { return PlgAnimeListLoaded && PlgAnimeList; }

QString today() { return UpdateTodayText(); }

void status(const QString& text) { SetStatusBarText(text); }

void send(int ev, int v1, int v2, int v3, const QString& st1 = {}, const QString& st2 = {},
          const QString& st3 = {}) {
    // Every event this plug-in sends names "PluginMALUpdates" as its sender.
    SendEvent(ev, v1, v2, v3, st1, st2, st3, QStringLiteral("PluginMALUpdates"));
}

void sendDate(int ev, int id, const QString& isoDate) { SendUpdateDateEvent(ev, id, isoDate); }

// Anime updates go through the shared UpdateListEntry with kind 0 and action 0, as opposed to the
// add (1) and delete (2) of changeEntry. The manga record only fills its signature and stays
// empty.
bool updateAnime(AnimeUpdateType& r, QString& error) {
    MangaUpdateType unused;
    return UpdateListEntry(0, 0, r, error, unused);
}

// An add (action 1, with its list status) or a delete (action 2) of an anime or manga entry.
bool changeEntry(bool manga, int action, int id, int status, QString& error) {
    // Both records get the id, so UpdateListEntry finds it in whichever record the kind (1 manga,
    // 0 anime) selects.
    AnimeUpdateType a;
    MangaUpdateType m;
    a.MalID = m.MalID = QString::number(id);
    // Only an add carries a list status; a delete sends the id alone.
    if (action == 1)
        a.Status = m.Status = QString::number(status);
    return UpdateListEntry(manga ? 1 : 0, action, a, error, m);
}

// After the tray notice, a positive waitMs sleeps the calling thread for that long; zero or less
// returns at once.
void scorePendingNotice(const QString& title, int waitMs) {
    send(EvTrayNotify, 1, 0, 5000, QStringLiteral("Score pending for ") + title,
         QStringLiteral("Please set the Score before completing"), QStringLiteral("btInfo"));
    if (waitMs > 0)
        QThread::msleep(static_cast<unsigned long>(waitMs));
}

// st2 carries the service's reason when there is one.
void reportFailed(int id, const QString& title, const QString& reason = {}) {
    // Reads "Title: update FAILED !! (reason)", and the bracket is left out when the reason is
    // empty.
    status(title + QStringLiteral(": update FAILED !!") + (reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + QLatin1Char(')')));
    send(EvUpdateFailed, id, 0, 0, title, reason);
}

// The end of a completed entry: the finish date today, or for an entry being re-watched, the
// end of re-watching instead. True when re-watching is turned off.
bool finishEntry(const TAnime& a, AnimeUpdateType& r) {
    // A re-watched entry gets no finish date: only its re-watching flag is cleared, and the true
    // result tells the caller to announce status 10.
    if (a.my_rewatching) {
        r.EnableRewatching = QStringLiteral("0");
        return true;
    }
    r.DateFinish = today();
    return false;
}

} // namespace

QString UpdateTodayText() {
    // The user's own calendar day: an episode watched just after local midnight counts for the
    // day the user sees.
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

// The date travels as three numbers in st1 to st3; QString::number drops leading zeros, so month
// "07" is sent as "7".
void SendUpdateDateEvent(int ev, int id, const QString& isoDate) {
    const QDate d = QDate::fromString(isoDate, QStringLiteral("yyyy-MM-dd"));
    send(ev, id, 0, 0, QString::number(d.year()), QString::number(d.month()), QString::number(d.day()));
}

// One static bar, made on the first call, serves every TPlgMALUpdates.
UpdateCountdownView* MainWindowCountdownView() {
    static MainWindowBar bar;
    return &bar;
}

// The loaded flag is set and the plug-in announced only after the manga helper and both timers are
// ready; the progress timer ticks once a second.
TPlgMALUpdates::TPlgMALUpdates() : CountdownView(MainWindowCountdownView()) {
    PlgMALUpdates = this;
    PlgMALUpdates_Manga = new TPlgMALUpdates_Manga();
    TimerUpdateProgress.setInterval(1000);
    QObject::connect(&TimerUpdateProgress, &QTimer::timeout, [this] { UpdateCountdownTick(); });
    TimerRetryUpdate.setSingleShot(true);
    // The retry reads UpdateSet when it fires, so it resends whichever episode UpdateSet holds at
    // that moment.
    QObject::connect(&TimerRetryUpdate, &QTimer::timeout,
                     [this] { RequestEpisodeUpdate(UpdateSet.MyAnimeDB, UpdateSet.Ep, UpdateSet.Name); });
    PlgMALUpdatesLoaded = true;
    SendPluginSignal(SigPluginLoaded, PlugMALUpdates);
}

// The count-down is stopped before the unload signal, so the bar, taskbar progress and tray are
// reset while the plug-in still exists.
TPlgMALUpdates::~TPlgMALUpdates() {
    PlgMALUpdatesLoaded = false;
    TimerRetryUpdate.stop();
    StopUpdateCountdown();
    TimerUpdateProgress.stop();
    SendPluginSignal(SigPluginUnloaded, PlugMALUpdates);
    delete PlgMALUpdates_Manga;
    PlgMALUpdates_Manga = nullptr;
}

int TPlgMALUpdates::UpdateDelayMinutes() {
    // The settings window offers 1 to 180 minutes; a hand-edited value outside is held there,
    // so the count-down's seconds cannot overflow.
    return std::clamp(PlgOpt_MALUpdates_TrackBarUpdateDelay, 1, 180);
}

void TPlgMALUpdates::PluginSignal(int ev, Plugins plug) {
    // Only the low seven bits of plug name the plug-in; any higher bits are dropped before the
    // comparisons.
    const int id = plug & 0x7F;
    // Nothing can be sent without the anime list, so its unloading ends any count-down.
    if (ev == SigPluginUnloaded && id == PlugAnimeList) {
        StopUpdateCountdown();
    } else if (ev == SigPluginLoaded && id == PlugMALUpdates && mediaShown()) {
        // An episode already playing when the plug-in loads counts as just recognised.
        const AnimeEpSet np = nowPlaying();
        PluginEvent(EvMatchFound, np.Ep, np.MyAnimeDB, np.IsRaw ? 1 : 0, np.Name, QString(),
                    np.PlayingFolder + np.PlayingFile);
    }
}

void TPlgMALUpdates::PluginEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2,
                                 const QString& st3) {
    // None of the handled events reads st3.
    Q_UNUSED(st3);
    switch (ev) {
    case EvLoggingOff:
        StopUpdateCountdown();
        playerChanged();
        break;
    case EvMediaDetected:
    case EvNoMedia:
    case EvMediaNotRecognised:
    case EvMediaNotInList:
        playerChanged();
        break;
    case EvMatchFound: {
        // While offline, a match changes nothing: neither the pending retry nor UpdateSet is
        // touched.
        if (!IsOnline())
            break;
        // A new match ends any pending retry and its count, because the episode to retry may have
        // changed.
        TimerRetryUpdate.stop();
        UpdateRetries = 0;
        // A scheduled update stays about its own episode: the count-down must never end by
        // sending an episode that did not pass the checks below.
        if (!UpdateSet.ScheduledUpdate) {
            takeNowPlaying();
            // The record is about the episode this event names, whatever the now-playing
            // plug-in holds.
            UpdateSet.MyAnimeDB = v2;
            UpdateSet.Ep = v1;
            UpdateSet.Name = st1;
        }
        // v3 is 1 for a raw release, as PluginSignal passes np.IsRaw; raws are dropped only when
        // the option asks for it.
        if (!animeListLoaded() || (PlgOpt_MALUpdates_DisableRaws && v3 == 1))
            break;
        // A negative watched count stops here. Only an episode above the watched count and not
        // above the total passes: with 4 of 12 watched, episodes 5 to 12 pass, while 4 and 13 do
        // not.
        const int watched = PlgAnimeList->AnimeInfobyID_my_watched_episodes(v2);
        const int total = PlgAnimeList->AnimeInfobyID_series_episodes(v2);
        if (watched < 0 || v1 <= watched || v1 > total)
            break;
        // With the range check on, only the very next episode passes: with 4 watched, only 5
        // passes, and 7 is dropped.
        if (PlgOpt_MALUpdates_CheckEpisodeRange && watched != v1 - 1)
            break;
        RequestEpisodeUpdate(v2, v1, st1);
        break;
    }
    case EvUpdateEpisodeRequest:
        // The request carries the anime id in v1, the entry's own list id in v2 and the episode in
        // v3.
        ReqUpdateEpisode(v1, st1, v3);
        break;
    case EvUpdateScoreRequest:
        ReqUpdateScore(v1, st1, v3);
        break;
    case EvUpdateStatusRequest:
        ReqUpdateStatus(v1, st1, v3);
        break;
    // The cancellation message names the now-playing record, not UpdateSet.
    case EvCancelScheduledUpdate: {
        StopUpdateCountdown();
        const AnimeEpSet np = nowPlaying();
        status(QStringLiteral("Update Cancelled: ") + np.Name + QStringLiteral(" # ") + QString::number(np.Ep));
        break;
    }
    // While ScheduledUpdate is set, RequestEpisodeUpdate skips scheduling and sends the waiting
    // episode at once.
    case EvForceUpdateNow:
        RequestEpisodeUpdate(UpdateSet.MyAnimeDB, UpdateSet.Ep, UpdateSet.Name);
        break;
    case EvAddAnimeRequest:
        addEntry(false, v1, v2, v3, st1, st2);
        break;
    // Ids below 1 are ignored, and so are the delete requests that carry them.
    case EvDeleteAnimeRequest:
        if (v1 >= 1)
            deleteEntry(false, v1);
        break;
    case EvUpdateChapterRequest:
        if (PlgMALUpdates_Manga)
            PlgMALUpdates_Manga->MReqUpdateChapter(v1, v2, v3, st1);
        break;
    case EvUpdateVolumeRequest:
        if (PlgMALUpdates_Manga)
            PlgMALUpdates_Manga->MReqUpdateVolume(v1, v2, v3, st1);
        break;
    case EvUpdateMangaScoreRequest:
        if (PlgMALUpdates_Manga)
            PlgMALUpdates_Manga->MReqUpdateScore(v1, v2, v3, st1);
        break;
    case EvUpdateMangaStatusRequest:
        if (PlgMALUpdates_Manga)
            PlgMALUpdates_Manga->MReqUpdateStatus(v1, v2, v3, st1);
        break;
    case EvAddMangaRequest:
        addEntry(true, v1, v2, v3, st1, st2);
        break;
    case EvDeleteMangaRequest:
        if (v1 >= 1)
            deleteEntry(true, v1);
        break;
    case EvUpdateTagsRequest:
        updateTags(false, v1, st1, st2);
        break;
    case EvUpdateMangaTagsRequest:
        updateTags(true, v1, st1, st2);
        break;
    default:
        // Date requests (6041, 6042, 7042, 7043) change nothing: the service update does not
        // carry them on their own.
        break;
    }
}

// Called when the player's media changes or the user logs off.
void TPlgMALUpdates::playerChanged() {
    // The episode waiting for a retry is no longer the one to update.
    TimerRetryUpdate.stop();
    UpdateRetries = 0;
    if (!UpdateSet.ScheduledUpdate) {
        takeNowPlaying();
        return;
    }
    // With smart update, a change of player ends the wait early by asking the engine for
    // EvForceUpdateNow; otherwise the scheduled update is dropped.
    if (PlgOpt_MALUpdates_SmartUpdate)
        send(EvForceUpdateNow, 0, 0, 0);
    else
        StopUpdateCountdown();
}

void TPlgMALUpdates::takeNowPlaying() {
    // Only this plug-in knows whether it has an update scheduled: the flag is not taken over.
    const bool scheduled = UpdateSet.ScheduledUpdate;
    // A copy; the record is empty while there is no now-playing plug-in.
    UpdateSet = nowPlaying();
    UpdateSet.ScheduledUpdate = scheduled;
}

// Keeps this plug-in's flag and the now-playing records' flag in step.
void TPlgMALUpdates::setScheduled(bool on) {
    UpdateSet.ScheduledUpdate = on;
    setNowPlayingScheduled(on);
}

// Smart update wins over the timed text. A delay of 1 reads " in 1 minute" and 5 reads " in 5
// minutes"; with neither option on, the text is empty and callers show nothing.
QString TPlgMALUpdates::scheduleText() const {
    const QString head = QStringLiteral("Updating ") + UpdateSet.Name + QStringLiteral(" #") + QString::number(UpdateSet.Ep);
    if (PlgOpt_MALUpdates_SmartUpdate)
        return head + QStringLiteral(" in: Auto (player closed)");
    if (PlgOpt_MALUpdates_ScheduledUpdate) {
        const int delay = UpdateDelayMinutes();
        return head + QStringLiteral(" in ") + QString::number(delay) +
               (delay < 2 ? QStringLiteral(" minute") : QStringLiteral(" minutes"));
    }
    return {};
}

void TPlgMALUpdates::RequestEpisodeUpdate(int ID, int Episode, const QString& Title) {
    // Any of these ends a count-down and clears the schedule, with no retry.
    if (!IsLoggedIn() || PlgOpt_MALUpdates_NeverUpdate || !animeListLoaded() || !PlgMALUpdatesLoaded) {
        StopUpdateCountdown();
        return;
    }
    // Without a schedule, direct mode only shows the status window and falls through to send,
    // while the other mode records the episode, starts the count-down and returns. A later call
    // with the flag set (count-down end, force, retry timer) falls through to send.
    if (!UpdateSet.ScheduledUpdate) {
        if (PlgOpt_MALUpdates_DirectUpdate) {
            send(EvShowStatusWindow, 0, 0, 0,
                 QStringLiteral("Updating ") + Title + QStringLiteral(" #") + QString::number(Episode));
        } else {
            UpdateSet.MyAnimeDB = ID;
            UpdateSet.Ep = Episode;
            UpdateSet.Name = Title;
            setScheduled(true);
            const QString text = scheduleText();
            if (!text.isEmpty()) {
                status(text);
                send(EvShowStatusWindow, 0, 0, 0, text);
            }
            send(EvUpdateScheduled, ID, Episode, 0, Title);
            StartUpdateCountdown();
            return;
        }
    }
    // The scheduled update is due, or a direct update.
    StopUpdateCountdown();
    setScheduled(false);
    // v2 carries the entry's own list id from AnimeInfobyID_my_id.
    send(EvUpdateEpisodeRequest, ID, PlgAnimeList->AnimeInfobyID_my_id(ID), Episode, Title);
}

void TPlgMALUpdates::StartUpdateCountdown() {
    CountdownPercent = 0;
    CountdownSecondsLeft = UpdateDelayMinutes() * 60;
    CountdownView->SetCountdown(CountdownSecondsLeft, CountdownPercent);
    CountdownView->ShowCountdown(true);
    SetTaskbarProgressValue(false, CountdownPercent, 100);
    TimerUpdateProgress.start();
    // The icon is kept so that StopUpdateCountdown can put it back.
    if (TrayIcon)
        TrayBeforeCountdown = TrayIcon->icon();
    SetTrayStatus(4, QStringLiteral("Update Scheduled"));
}

// With timed updates off, ticks do nothing, so the count-down waits for the player or a forced
// update.
void TPlgMALUpdates::UpdateCountdownTick() {
    if (!PlgOpt_MALUpdates_ScheduledUpdate)
        return;
    --CountdownSecondsLeft;
    // Integer division: with a 2-minute delay, 119 seconds left gives 99. At 1 second left, 100 /
    // 120 gives 0, so the update goes out one tick before the seconds reach zero.
    CountdownPercent = CountdownSecondsLeft * 100 / (UpdateDelayMinutes() * 60);
    CountdownView->SetCountdown(CountdownSecondsLeft, CountdownPercent);
    SetTaskbarProgressValue(false, CountdownPercent, 100);
    if (CountdownPercent <= 0)
        RequestEpisodeUpdate(UpdateSet.MyAnimeDB, UpdateSet.Ep, UpdateSet.Name);
}

void TPlgMALUpdates::StopUpdateCountdown() {
    TimerUpdateProgress.stop();
    CountdownView->ShowCountdown(false);
    ClearTaskbarProgress(false);
    // In any login state other than 7 the tray goes to idle. In state 7 it only returns to the
    // saved icon when an update was scheduled and the program is not shutting down.
    if (LoginState != 7) {
        SetTrayStatus(2, QStringLiteral("Idle"));
    } else if (UpdateSet.ScheduledUpdate && TrayIcon && !ShuttingDown) {
        // Without a connection picture to go back to, the tray shows what it showed before the
        // count-down: it must not go on announcing an update that is no longer scheduled.
        TrayIcon->setIcon(TrayBeforeCountdown);
        SetTrayStatus(-1, QStringLiteral("Idle"));
    }
    // The flag is cleared last, because the tray branch above reads it.
    setScheduled(false);
}

void TPlgMALUpdates::RedoScheduleLabelAndIcon() {
    status(scheduleText());
    SetTrayStatus(4, QStringLiteral("Update Scheduled"));
}

// An update that finished while another was scheduled overwrote the status text. One second later,
// if still scheduled, the schedule label and tray icon come back; the timer object as context
// drops the call if it no longer exists.
void TPlgMALUpdates::redoScheduleLater() {
    if (!UpdateSet.ScheduledUpdate)
        return;
    QTimer::singleShot(1000, &TimerUpdateProgress, [this] {
        if (UpdateSet.ScheduledUpdate)
            RedoScheduleLabelAndIcon();
    });
}

// The status text is shown before the list check, so an entry missing from the list returns
// silently after the "Updating" text.
void TPlgMALUpdates::ReqUpdateEpisode(int ID, const QString& Title, int Episode) {
    status(QStringLiteral("Updating ") + Title + QStringLiteral(" #") + QString::number(Episode));
    TAnime a;
    if (!animeListLoaded() || !PlgAnimeList->FillTAnime(a, ID))
        return;
    AnimeUpdateType r;
    r.MalID = QString::number(ID);
    r.Episode = QString::number(Episode);
    // The last episode is the one equal to the total, and only when the episode count is known.
    const bool last = Episode == a.series_episodes && !a.data_UnknownEps;
    const bool scoreMissing = a.my_score == 0 && !PlgOpt_MALUpdates_AllowUpdateWithoutScore;
    bool watching = false, completed = false, rewatchOff = false;
    // Before the last episode, or at the last one when a missing score blocks completion, the
    // entry is set to watching: episode 3 of 12 on a planned entry sends status 1.
    if (PlgOpt_MALUpdates_SetWatching && a.my_status != 1 && (!last || scoreMissing)) {
        r.Status = QStringLiteral("1");
        watching = true;
    }
    // A missing score blocks completion and raises the notice instead, but re-watching is still
    // turned off.
    if (PlgOpt_MALUpdates_SetComplete && a.my_status != 2 && last) {
        if (scoreMissing) {
            scorePendingNotice(Title, ScoreNoticeWaitMs);
        } else {
            r.Status = QStringLiteral("2");
            completed = true;
        }
        if (a.my_rewatching) {
            r.EnableRewatching = QStringLiteral("0");
            rewatchOff = true;
        }
    }
    // A start date is set only for episode 1 of an entry with nothing watched that is not being
    // re-watched.
    if (PlgOpt_MALUpdates_SetStartDate && Episode == 1 && !a.my_rewatching && a.my_watched_episodes == 0)
        r.DateStart = today();
    if (PlgOpt_MALUpdates_SetEndDate && last && !a.my_rewatching)
        r.DateFinish = today();

    QString error;
    if (updateAnime(r, error)) {
        send(EvEpisodeUpdated, ID, Episode, 0, Title);
        // UpdateUnchanged marks a field not sent, so only the dates actually sent are announced.
        if (r.DateStart != UpdateUnchanged)
            sendDate(EvStartDateUpdated, ID, r.DateStart);
        if (r.DateFinish != UpdateUnchanged)
            sendDate(EvFinishDateUpdated, ID, r.DateFinish);
        if (watching)
            send(EvStatusUpdated, ID, 1, 0, Title);
        if (completed)
            send(EvStatusUpdated, ID, 2, 0, Title);
        // Status 10 is the same code ReqUpdateStatus uses for ending re-watching.
        if (rewatchOff)
            send(EvStatusUpdated, ID, 10, 0, Title);
        status(Title + QStringLiteral(": updated (Episode: ") + QString::number(Episode) + QStringLiteral(")"));
        // A success for the episode waiting resets its retry count; other requests leave the count
        // alone.
        if (ID == UpdateSet.MyAnimeDB && Episode == UpdateSet.Ep)
            UpdateRetries = 0;
        redoScheduleLater();
        return;
    }
    const QString reason = UpdateFailureReason();
    // Retries only the episode waiting, only after a passing failure and only while signed in:
    // once a refresh was refused, every retry would be refused too, and only the user's new
    // sign-in can help.
    if (ID == UpdateSet.MyAnimeDB && Episode == UpdateSet.Ep && UpdateFailureIsPassing() && MALApi &&
        MALApi->AuthReady && UpdateRetries < MaxUpdateRetries) {
        // The delay doubles with each retry (base, 2×, 4×…), and the shift is capped at 16. The
        // status rounds the delay up to whole seconds, so 1500 ms shows "2 s".
        const int delay = RetryDelayMs << std::min(UpdateRetries, 16);
        ++UpdateRetries;
        status(Title + QStringLiteral(": update failed (") + reason + QStringLiteral("), trying again in ") +
               QString::number((delay + 999) / 1000) + QStringLiteral(" s"));
        TimerRetryUpdate.start(delay);
        return;
    }
    // A failure that is not retried resets the count for the episode's next attempt.
    if (ID == UpdateSet.MyAnimeDB && Episode == UpdateSet.Ep)
        UpdateRetries = 0;
    reportFailed(ID, Title, reason);
}

// Setting a score can also complete an entry with every episode watched and a known count, because
// completion may have waited for the score.
void TPlgMALUpdates::ReqUpdateScore(int ID, const QString& Title, int Score) {
    TAnime a;
    if (!animeListLoaded() || !PlgAnimeList->FillTAnime(a, ID))
        return;
    status(QStringLiteral("Updating ") + Title + QStringLiteral(" score ") + QString::number(Score));
    AnimeUpdateType r;
    r.MalID = QString::number(ID);
    r.Score = QString::number(Score);
    bool completed = false, rewatchOff = false;
    if (PlgOpt_MALUpdates_SetComplete && !a.data_UnknownEps && a.my_status != 2 &&
        a.series_episodes == a.my_watched_episodes) {
        r.Status = QStringLiteral("2");
        completed = true;
        // Either ends re-watching or sets today's finish date, never both.
        rewatchOff = finishEntry(a, r);
    }
    QString error;
    if (!updateAnime(r, error)) {
        reportFailed(ID, Title, UpdateFailureReason());
        return;
    }
    send(EvScoreUpdated, ID, Score, 0, Title);
    if (r.DateFinish != UpdateUnchanged)
        sendDate(EvFinishDateUpdated, ID, r.DateFinish);
    if (rewatchOff)
        send(EvStatusUpdated, ID, 10, 0, Title);
    if (completed)
        send(EvStatusUpdated, ID, 2, 0, Title);
    status(Title + QStringLiteral(": updated (Score: ") + QString::number(Score) + QStringLiteral(")"));
    redoScheduleLater();
}

// A Status below 7 is sent as the list status; 9 starts re-watching and resets the watched count
// to 0, and 10 ends re-watching. Other values of 7 or above send no list status.
void TPlgMALUpdates::ReqUpdateStatus(int ID, const QString& Title, int Status) {
    status(QStringLiteral("Updating Status: ") + Title);
    TAnime a;
    if (!animeListLoaded() || !PlgAnimeList->FillTAnime(a, ID)) {
        reportFailed(ID, Title);
        return;
    }
    // Completing without a score is refused with the notice: nothing is sent and no failure is
    // reported.
    if (Status == 2 && a.my_score == 0 && !PlgOpt_MALUpdates_AllowUpdateWithoutScore) {
        scorePendingNotice(Title, ScoreNoticeWaitMs);
        return;
    }
    AnimeUpdateType r;
    r.MalID = QString::number(ID);
    if (Status < 7)
        r.Status = QString::number(Status);
    int episodes = a.my_watched_episodes;
    bool rewatchOff = false;
    // Completing with a known count also sets the watched count to the total: 8 of 12 watched
    // sends episode 12.
    if (Status == 2 && !a.data_UnknownEps) {
        if (a.series_episodes != a.my_watched_episodes)
            episodes = a.series_episodes;
        rewatchOff = finishEntry(a, r);
    } else if (Status == 9) {
        if (a.my_watched_episodes > 0)
            episodes = 0;
        r.EnableRewatching = QStringLiteral("1");
    } else if (Status == 10) {
        r.EnableRewatching = QStringLiteral("0");
    }
    // The episode field is sent only when the count changed.
    if (episodes != a.my_watched_episodes)
        r.Episode = QString::number(episodes);
    QString error;
    if (!updateAnime(r, error)) {
        reportFailed(ID, Title, UpdateFailureReason());
        return;
    }
    send(EvStatusUpdated, ID, Status, 0, Title);
    if (r.DateFinish != UpdateUnchanged)
        sendDate(EvFinishDateUpdated, ID, r.DateFinish);
    if (rewatchOff)
        send(EvStatusUpdated, ID, 10, 0, Title);
    if (episodes != a.my_watched_episodes)
        send(EvEpisodeUpdated, ID, episodes, 0, Title);
    status(Title + QStringLiteral(": Status Updated"));
    redoScheduleLater();
}

// v1 is the id and v2 the list status; on success the request's values are passed on unchanged in
// the added event.
void TPlgMALUpdates::addEntry(bool manga, int v1, int v2, int v3, const QString& st1, const QString& st2) {
    QString error;
    if (changeEntry(manga, 1, v1, v2, error))
        send(manga ? EvMangaAdded : EvAnimeAdded, v1, v2, v3, st1, st2);
    else
        send(EvTrayNotify, 1, 1, 3500, manga ? QStringLiteral("Manga add call failed") : QStringLiteral("Anime add call failed"),
             error, QStringLiteral("btError"));
}

// The title is read before the delete, while the entry is still in its list, for the deleted
// event.
void TPlgMALUpdates::deleteEntry(bool manga, int id) {
    QString title;
    if (!manga && animeListLoaded())
        title = PlgAnimeList->AnimeInfobyID_series_title(id);
    else if (manga && PlgMangaListLoaded && PlgMangaList)
        title = PlgMangaList->MangaInfobyID_series_title(id);
    QString error;
    if (changeEntry(manga, 2, id, 0, error))
        send(manga ? EvMangaDeleted : EvAnimeDeleted, id, 0, 0, title);
    else
        send(EvTrayNotify, 1, 1, 3500,
             manga ? QStringLiteral("Manga delete call failed") : QStringLiteral("Anime delete call failed"),
             QStringLiteral("Deleting not successful"), QStringLiteral("btError"));
}

void TPlgMALUpdates::updateTags(bool manga, int id, const QString& tags, const QString& title) {
    if (id < 1) return;
    QString error;
    if (!UpdateListTags(manga ? 1 : 0, QString::number(id), tags, error)) {
        // The list keeps its tags; whoever asked learns which entry failed and why.
        const QString reason = UpdateFailureReason();
        status(title + QStringLiteral(": tags update FAILED !!") +
               (reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + QLatin1Char(')')));
        send(manga ? EvMangaTagsUpdateFailed : EvTagsUpdateFailed, id, 0, 0, title, reason);
        return;
    }
    // The list takes the tags as the service keeps them (its answer's array), else as sent.
    QStringList kept = TMALApi::TagsParameter(tags).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Reads the body of the API client's last answer. A missing client, a body that is not a JSON
    // object, or no "tags" array leaves the tags as sent.
    const QJsonValue answered = QJsonDocument::fromJson(MALApi ? MALApi->mAuth->Response.Body.toUtf8() : QByteArray())
                                    .object()
                                    .value(QStringLiteral("tags"));
    if (answered.isArray()) {
        kept.clear();
        for (const QJsonValue t : answered.toArray()) kept << t.toString();
    }
    // The list receives the kept tags joined back into one string.
    send(manga ? EvMangaTagsUpdated : EvTagsUpdated, id, 0, 0, JoinTags(kept));
}
