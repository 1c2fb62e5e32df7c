#pragma once
// The anime data object and its window. The object is the controller behind one anime data
// window: it holds the record of the anime and episode shown (ThisPlaySet), the display mode and
// the information read from the anime's page at the list service, and runs the live refresh
// (picture, statistics, extended information). The now-playing object (owned by the now-playing
// plug-in) follows what recognition reports and hands every change of its record back to the
// plug-in; list objects show one entry of the user's list each and are owned by the anime list.
//
// One owner: the object owns its refresh timer and its window. A list window that the user
// closes only hides and posts the close message; the anime list then frees the object, which
// frees the window.
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include "listservice/MALApi.Vars.h"
#include "listservice/PluginAnimeList.h"

class QCheckBox;
class QComboBox;
class QMenu;
class QPushButton;
class QFrame;

// The display mode of a data object. From lpsMediaBasic on, a recognised entry of the list is shown.
enum LivePlayStates { lpsNoMedia = 0, lpsMediaNotFound = 1, lpsMediaBasic = 2, lpsMediaFull = 3 };

// Extra information about the anime read from its details at the list service.
struct LiveInfoSet {
    QString Synopsis;
    QString GlobalScore;
    QString Members;
    QString Genres;
    // Rank, popularity, studios, source, rating, broadcast, air dates, other titles and related
    // anime, one line each (what the service gave); the statistics label's hint.
    QString More;
    // The weekly broadcast in Japan time: "saturday", "23:30" (empty when unknown).
    QString BroadcastDay, BroadcastTime;
};

// ---- texts of the window, as functions of the record -------------------------------------------

// The name label: "[ep] name" ("[ep][Raw] name" for a raw release) for the now-playing window,
// the name alone for a list window.
QString DataWindowNameCaption(const AnimeEpSet& r, bool nowPlaying);
// "Play Next Ep. [n]" while a next episode exists (or the total is unknown), else "Play Next Ep.".
QString PlayNextCaption(const AnimeEpSet& r);
// The statistics label: type and season, and with the extended information its three values.
QString InfoStatsCaption(const AnimeEpSet& r, const LiveInfoSet* full);
// The your-details label: status (with "[Re] " while re-watching) and watched/total episodes.
QString YourDetailsCaption(const AnimeEpSet& r, int watched);
// "Score: n/10 - Click to Change" ("?" for an unknown score).
QString ScoreCaption(const AnimeEpSet& r);
// The name label's font size in points: 13 below 34 characters, else 10.
int NameCaptionPointSize(const QString& caption);

// The extra information from the anime's details at the list service; what the service did not
// give stays empty.
LiveInfoSet LiveInfoFromApi(const TAnimeEntry& details);
// The airing label of a list entry: the list's caption, or, once the weekly broadcast is known,
// the caption with the time to the next episode.
QString DataWindowAiringCaption(int airingStatus, int total, const LiveInfoSet& info, const QDateTime& now);

class TAnimeDataObject;

// The data window: a fixed 516 x 416 window; the object fills and drives its components.
class TAnimeDataWindow : public QWidget {
    Q_OBJECT
public:
    TAnimeDataWindow(bool nowPlaying, int animeId);

    bool IsNPL = false; // the now-playing window
    int AnID = 0;       // the anime shown

    QLabel* NPElements_Image;
    QLabel* NPElements_Ajax;
    QLabel* NPElements_LoadingLabel;
    QLabel* NPElements_AnimeName;
    QFrame* NPElements_AnimeNameGradient;
    QLabel* NPElements_AiringStatus;
    QLabel* NPElements_Synopsis;
    QLabel* NPElements_InfoStatsStatic;
    QFrame* NPElements_InfoStatsGradient;
    QLabel* NPElements_InfoStats;
    QLabel* NPElements_YourDetailsStatic;
    QFrame* NPElements_YourDetailsGradient;
    QLabel* NPElements_YourDetailsMisc;
    QLabel* NPElements_YourDetailsComments;
    QLabel* NPElements_YourDetailsScore;
    QComboBox* NPElements_ScoreBox;
    QPushButton* NPElements_ScoreButton;
    QLabel* NPElements_Background;
    QPushButton* NPElements_PlayNextButton;
    QCheckBox* NPElements_AutoPlayNext;
    QPushButton* NPElements_SendIRCButton;
    QPushButton* NPElements_AnimeInfoButton;
    QPushButton* NPElements_SearchTorrentsButton;
    QPushButton* NPElements_AddBookmarkButton;
    QLabel* NPElements_OpenFolder;
    QMenu* NPElements_IRCMenu;

    // Clicks on the three clickable labels, and the play-next button's release with its mouse
    // button (wired by the data object).
    std::function<void()> onNameClick, onScoreClick, onFolderClick;
    std::function<void(Qt::MouseButton)> onPlayNextUp;

    // The detail texts as the window shows them: the statistics and your details each wrap
    // within their column and are as high as their lines (statistics too long for the room
    // below lift their block, and what still does not fit joins their hint); the score line is
    // whole or ends in "…" with the whole text as its hint; the airing status keeps to the top
    // right corner.
    void ShowStatistics(const QString& text, const QString& hint);
    void ShowYourDetails(const QString& misc, const QString& score, const QString& airing);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

class TAnimeDataObject {
public:
    // `ID` the anime shown (0 for the now-playing object); `NowPl` this is the now-playing object.
    TAnimeDataObject(int ID, bool NowPl);
    virtual ~TAnimeDataObject();
    TAnimeDataObject(const TAnimeDataObject&) = delete;
    TAnimeDataObject& operator=(const TAnimeDataObject&) = delete;

    QTimer NPLiveTimerRefresh; // the live refresh, every 300 s while on
    bool IsGzipAvail = false;  // the last extended-information answer was gzip-coded
    int AnimeID = 0;
    std::unique_ptr<TAnimeDataWindow> ADataWindow;
    AnimeEpSet ThisPlaySet;
    LivePlayStates LivePlayStat = lpsNoMedia;
    LiveInfoSet LiveInfo;
    int LiveStep = -1; // -1 until the first refresh after creation or after a new match
    bool IsNowPlay = false;

    // Display modes.
    void SetModeNoMedia();
    void SetModeMediaNotFound();
    void SetModeMediaNotRecognized();
    void SetModeMediaBasic();
    void SetModeMediaFull();
    void SetModeMediaLoading();

    // Fills the record: from the list entry `AnID` when `Full`, else a bare record with the given
    // name and episode. `FlName` is the playing file (with or without its folder).
    void SetNowPlaySet(int AnID, const QString& AName, int Aep, bool Full, bool Raw, const QString& FlName);
    // One live refresh: counts the step, tells the program (EvLivePlayGathered), fetches the cover
    // on the first step and the extended information on every fifth. A refresh asked for while
    // one runs is done once after it.
    void ProcessLivePlay();
    // The anime's list entry changed: refill the record and refresh.
    void DataUpdated();
    void StartTimer();
    void StopTimer();
    // The refresh timer's tick: waits 4 s while the program is busy, else refreshes.
    void NPLiveTimerRefreshTimer();

    // Display helpers.
    void ClearNPEData();
    void AdjustNameCaptionLength();
    void UpdateBasicInfo();
    void UpdateFullInfo();
    void SetMyInfo();
    void SetFoxy(bool faded);

    // Commands of the window.
    void ANameLabelClick();
    void ChangeScoreLabelClick();
    void ChangeScoreSendClick();
    void PlayNextButtonMouseUp(Qt::MouseButton button);
    void SendToIrcButtonClick();
    void AnimeInfoButtonClick();
    void SearchTorrentsButtonClick();
    void AddBookmarkButtonClick();
    void OpenFolderClick();
    void IRCMenuCopyClipbClick();
    void IRCMenuSendAll();
    void IRCMenuSendAllmIRC();
    void IRCMenuItemClick(const QString& channel);

private:
    // The common part of a mode: the timer off, the state set, the live information zeroed
    // when `zeroInfo`.
    void enterMode(LivePlayStates state, bool zeroInfo);
    void hideAll();
    void showAll();
    void notifyOwner();
    // One refresh; false when the object was freed during it (nothing may be touched then).
    bool refreshOnce();
    // False when the object was freed during it.
    bool LoadPlayingPicture();
    bool LoadExtendedInfo();
    void showPicture(const QString& file);

    // The receiver of the window's signals: it goes with the object, and so do the connections.
    std::unique_ptr<QObject> handlers_ = std::make_unique<QObject>();
    bool refreshing_ = false;
    bool refreshPending_ = false;
    // Expires with the object: code that waited for an answer sees whether it still exists.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
