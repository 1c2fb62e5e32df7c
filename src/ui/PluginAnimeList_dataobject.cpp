/*
 * Backs one anime data window. SetNowPlaySet rebuilds the ThisPlaySet record either from the list
 * plug-in's entry or as a bare record, and splits the playing path into its folder and file. The
 * SetMode methods stop the refresh timer and set the display state. ProcessLivePlay counts a
 * refresh step, announces it with EvLivePlayGathered and leaves the timer running again.
 * DataUpdated refills the record, refreshes, picks a mode and restarts the timer. Only the
 * now-playing object reports its changes back to the now-playing plug-in.
 */
#include "ui/PluginAnimeList_dataobject.h"

#include <QDir>
#include <QFileInfo>

#include "core/AppCore.h"
#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "listservice/TAnimeObject.h"
#include "playback/PluginNowPlaying.h"
#include "playback/ReleaseParser.h"

namespace {
// The normal refresh interval is 5 minutes; BusyRetryMs is the shorter retry interval used while
// the program is busy.
constexpr int RefreshIntervalMs = 300000;
constexpr int BusyRetryMs = 4000;

QString withTrailingSlash(const QString& folder) {
    // Example: "C:/a" becomes "C:/a/". An empty folder stays empty instead of becoming "/".
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) return folder;
    return folder + QLatin1Char('/');
}
} // namespace

TAnimeDataObject::TAnimeDataObject(int ID, bool NowPl) : AnimeID(ID), IsNowPlay(NowPl) {
    ThisPlaySet.MyAnimeDB = ID;
    // A list object starts with a full record from its entry, using the watched episode count as
    // the episode and no file.
    if (!NowPl && PlgAnimeList) {
        const int watched = PlgAnimeList->AnimeInfobyID_my_watched_episodes(ID);
        SetNowPlaySet(ID, PlgAnimeList->AnimeInfobyID_series_title(ID), watched, true, false, QString());
    }
    NPLiveTimerRefresh.setInterval(RefreshIntervalMs);
    QObject::connect(&NPLiveTimerRefresh, &QTimer::timeout, [this] { NPLiveTimerRefreshTimer(); });
}

TAnimeDataObject::~TAnimeDataObject() = default;

void TAnimeDataObject::notifyOwner() {
    // List objects notify nobody; the now-playing object notifies only while the now-playing
    // plug-in exists.
    if (IsNowPlay && PlgNowPlaying) PlgNowPlaying->ADataObjectUpdated();
}

void TAnimeDataObject::enterMode(LivePlayStates state, bool zeroInfo) {
    // Every mode change stops the refresh, which is why DataUpdated restarts the timer after it
    // has set its mode.
    StopTimer();
    if (zeroInfo) LiveInfo = LiveInfoSet{};
    LivePlayStat = state;
    notifyOwner();
}

void TAnimeDataObject::SetModeNoMedia() {
    enterMode(lpsNoMedia, true);
}
void TAnimeDataObject::SetModeMediaNotRecognized() {
    // The not-recognised and loading modes show the same state as no media, and also clear the
    // live information.
    enterMode(lpsNoMedia, true);
}
void TAnimeDataObject::SetModeMediaLoading() {
    enterMode(lpsNoMedia, true);
}
void TAnimeDataObject::SetModeMediaNotFound() {
    enterMode(lpsMediaNotFound, true);
}

void TAnimeDataObject::SetModeMediaBasic() {
    // The basic and full modes keep the live information already gathered.
    enterMode(lpsMediaBasic, false);
}
void TAnimeDataObject::SetModeMediaFull() {
    enterMode(lpsMediaFull, false);
}

void TAnimeDataObject::SetNowPlaySet(int AnID, const QString& AName, int Aep, bool Full, bool Raw,
                                     const QString& FlName) {
    AnimeID = AnID;
    AnimeEpSet& r = ThisPlaySet;
    TAnime entry;
    if (Full && PlgAnimeList && PlgAnimeList->FillTAnime(entry, AnID)) {
        r.Name = entry.DisplayName();
        r.Ep = Aep;
        r.EpTotal = entry.series_episodes;
        r.Score = entry.my_score;
        r.Comments = entry.extra_comments;
        r.MyAnimeDB = AnID;
        r.MyAnimeID = entry.my_id;
        r.Status = entry.my_status;
        r.UnknownEps = entry.data_UnknownEps;
        r.AiringStatus = entry.series_airingstatus;
        r.ReWatching = entry.my_rewatching;
        r.FullData = true;
        r.Viewers = 0;
        r.TotalPlays = 0;
        r.AType = CaptionOf(AnimeTypeNames, entry.series_type);
        r.ASeason = entry.ReadSeason();
        r.AAiring = PlgAnimeList->GetAiringCaption(AnID);
        r.IsRaw = Raw;
    } else {
        // Not from the list, or the entry is gone: a bare record that still names the media.
        r = AnimeEpSet{};
        r.Name = AName;
        r.Ep = Aep;
        r.Score = -1;
        r.IsRaw = Raw;
        // Clearing Full skips the cached-folder lookup below for a bare record.
        Full = false;
    }

    const qsizetype cut =
        std::max(FlName.lastIndexOf(QLatin1Char('/')), FlName.lastIndexOf(QLatin1Char('\\')));
    r.PlayingFolder = FlName.left(cut + 1);
    r.PlayingFile = FlName.mid(cut + 1);
    r.SubGroup = GetReleaseGroup(r.PlayingFile);

    // When the folder does not exist but the now-playing plug-in has a cached folder for this same
    // anime that holds the file, that cached folder is used instead.
    if (Full && PlgNowPlaying && !QFileInfo(r.PlayingFolder).isDir() && PlgNowPlaying->FlCacheID == AnID &&
        !PlgNowPlaying->FlCache.isEmpty() && !r.PlayingFile.isEmpty()) {
        const QString cached = withTrailingSlash(PlgNowPlaying->FlCache);
        if (QFileInfo::exists(cached + r.PlayingFile)) r.PlayingFolder = cached;
    }
    notifyOwner();
}

void TAnimeDataObject::StartTimer() {
    NPLiveTimerRefresh.start();
}
void TAnimeDataObject::StopTimer() {
    NPLiveTimerRefresh.stop();
}

void TAnimeDataObject::ProcessLivePlay() {
    // During shut-down nothing happens, and the timer is left as it is.
    if (ShuttingDown) return;
    BusyGuard busy;
    StopTimer();
    // Whatever a receiver of the refresh does, the refresh ends with the timer running again.
    struct Restart {
        TAnimeDataObject* self;
        ~Restart() {
            if (!ShuttingDown) self->StartTimer();
        }
    } restart{this};
    // LiveStep becomes 0 at the first refresh; the step and the database id travel in the event as
    // text.
    ++LiveStep;
    notifyOwner();
    SendEvent(EvLivePlayGathered, 0, 0, 0, QString::number(LiveStep), QString::number(ThisPlaySet.MyAnimeDB),
              QString(), QStringLiteral("AList Object LP Gathered"));
}

void TAnimeDataObject::NPLiveTimerRefreshTimer() {
    if (Busy) {
        // While the program is busy, the tick only sets a 4 s interval and leaves the timer
        // running, so the refresh is retried soon. The first tick when the program is free
        // restores the 300 s interval before refreshing.
        NPLiveTimerRefresh.setInterval(BusyRetryMs);
        return;
    }
    NPLiveTimerRefresh.setInterval(RefreshIntervalMs);
    ProcessLivePlay();
}

void TAnimeDataObject::DataUpdated() {
    if (IsNowPlay) {
        // A copy is taken because SetNowPlaySet overwrites ThisPlaySet while it reads the name
        // passed to it.
        const AnimeEpSet r = ThisPlaySet;
        SetNowPlaySet(AnimeID, r.Name, r.Ep, true, r.IsRaw, r.PlayingFolder + r.PlayingFile);
        ProcessLivePlay();
        if (PlgOpt_NowPlaying_DisableExtendedInfo)
            SetModeMediaBasic();
        else
            SetModeMediaFull();
    } else {
        // The episode is read again as the watched count, or 0 when the list plug-in is not
        // loaded.
        const int watched = PlgAnimeList ? PlgAnimeList->AnimeInfobyID_my_watched_episodes(AnimeID) : 0;
        SetNowPlaySet(AnimeID, ThisPlaySet.Name, watched, true, false, QString());
        ProcessLivePlay();
        SetModeMediaFull();
    }
    StartTimer();
}
