#pragma once
// The anime data object: the controller behind one anime data window. It holds the record of the
// anime and episode shown (ThisPlaySet), the display mode and the live information, and runs the
// live refresh. The now-playing object (owned by the now-playing plug-in) follows what recognition
// reports and hands every change of its record back to the plug-in; list objects show one entry
// of the user's list each.
#include <QString>
#include <QTimer>

#include "listservice/PluginAnimeList.h"

// The display mode of a data object. From lpsMediaBasic on, a recognised entry of the list is shown.
enum LivePlayStates { lpsNoMedia = 0, lpsMediaNotFound = 1, lpsMediaBasic = 2, lpsMediaFull = 3 };

// Extra information about the anime read from its page at the list service.
struct LiveInfoSet {
    QString Synopsis;
    QString GlobalScore;
    QString Members;
    QString Genres;
};

class TAnimeDataObject {
public:
    // `ID` the anime shown (0 for the now-playing object); `NowPl` this is the now-playing object.
    TAnimeDataObject(int ID, bool NowPl);
    virtual ~TAnimeDataObject();
    TAnimeDataObject(const TAnimeDataObject&) = delete;
    TAnimeDataObject& operator=(const TAnimeDataObject&) = delete;

    QTimer NPLiveTimerRefresh; // the live refresh, every 300 s while on
    bool IsGzipAvail = false;
    int AnimeID = 0;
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
    // One live refresh: counts the step and tells the program (EvLivePlayGathered).
    void ProcessLivePlay();
    // The anime's list entry changed: refill the record and refresh.
    void DataUpdated();
    void StartTimer();
    void StopTimer();
    // The refresh timer's tick: waits 4 s while the program is busy, else refreshes.
    void NPLiveTimerRefreshTimer();

private:
    // The common part of a mode: the timer off, the state set, the live information zeroed
    // when `zeroInfo`.
    void enterMode(LivePlayStates state, bool zeroInfo);
    void notifyOwner();
};
