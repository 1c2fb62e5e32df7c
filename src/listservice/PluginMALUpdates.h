#pragma once
// The update plug-in: turns a recognised episode into a list update on the service — at once,
// after a count-down, or when the player closes, as the settings choose — and carries out the
// episode, score, status, add and delete requests of the user interface. Every executed request
// sends its result events, which the list plug-ins apply; nothing changes locally after a failure.
#include <QIcon>
#include <QString>
#include <QTimer>

#include "core/PluginsEngine_definitions.h"
#include "listservice/PluginAnimeList.h"

// What the count-down shows: the main window's bar, visible while an update is scheduled, with
// the seconds left and the percentage left.
class UpdateCountdownView {
public:
    virtual ~UpdateCountdownView() = default;
    virtual void ShowCountdown(bool Visible) = 0;
    virtual void SetCountdown(int SecondsLeft, int Percent) = 0;
};

// The main window's count-down bar (nothing while the window does not exist).
UpdateCountdownView* MainWindowCountdownView();

// "Today" of the list updates: the user's own calendar day, "yyyy-MM-dd".
QString UpdateTodayText();
// Sends a date result event: the year, month and day of an ISO date as decimal texts in st1,
// st2 and st3, v1 the entry's id.
void SendUpdateDateEvent(int ev, int id, const QString& isoDate);

class TPlgMALUpdates {
public:
    TPlgMALUpdates();
    ~TPlgMALUpdates();
    TPlgMALUpdates(const TPlgMALUpdates&) = delete;
    TPlgMALUpdates& operator=(const TPlgMALUpdates&) = delete;

    void PluginEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2, const QString& st3);
    void PluginSignal(int ev, Plugins plug);

    void RequestEpisodeUpdate(int ID, int Episode, const QString& Title);
    void StartUpdateCountdown();
    void StopUpdateCountdown();
    void UpdateCountdownTick();
    void RedoScheduleLabelAndIcon();
    void ReqUpdateEpisode(int ID, const QString& Title, int Episode);
    void ReqUpdateScore(int ID, const QString& Title, int Score);
    void ReqUpdateStatus(int ID, const QString& Title, int Status);
    // After an explicit request: when an episode update is scheduled, its status text comes
    // back a second later.
    void redoScheduleLater();

    // The count-down delay in minutes: the setting, read as 1 when below 1.
    static int UpdateDelayMinutes();

    QTimer TimerUpdateProgress; // the count-down tick, every 1000 ms
    // A retry of an episode update that failed for a passing reason (no answer, a server error,
    // "too many requests"), from the event loop: never from inside the failed attempt, so a
    // service that stays down cannot deepen the stack. The delay starts at RetryDelayMs and
    // doubles with every retry; after MaxUpdateRetries retries the failure is told. A refusal
    // is told at once and never sent again.
    QTimer TimerRetryUpdate;
    int RetryDelayMs = 5000;
    int MaxUpdateRetries = 5;
    int UpdateRetries = 0; // retries of the episode waiting so far
    AnimeEpSet UpdateSet;       // the episode waiting to be updated; ScheduledUpdate = one is scheduled
    QIcon TrayBeforeCountdown;  // the tray picture when the count-down started
    int CountdownSecondsLeft = 0;
    int CountdownPercent = 0;
    UpdateCountdownView* CountdownView;
    // How long the program pauses after the "score pending" notice, so that it is read before
    // the update goes out.
    int ScoreNoticeWaitMs = 1000;

private:
    void playerChanged();
    void takeNowPlaying();
    void setScheduled(bool on);
    QString scheduleText() const;
    void addEntry(bool manga, int v1, int v2, int v3, const QString& st1, const QString& st2);
    void deleteEntry(bool manga, int id);
    // Sends an entry's tags (the user's text, separated by ","); the list takes them once the
    // service has.
    void updateTags(bool manga, int id, const QString& tags, const QString& title);
};

// The instance PlgMALUpdates and the loaded flag PlgMALUpdatesLoaded live with the engine's
// plug-in table (core/PluginsEngine_definitions.h).
