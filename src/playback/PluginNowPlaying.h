#pragma once
// The now-playing plug-in: owns the record of the episode being played (NowPlaySet) and of the
// one played before (LastPlaySet). It turns the recognition events into the state of its
// now-playing data object, whose every change comes back through ADataObjectUpdated, and fills
// the main window's two statistics lists from the maker's statistics service: the most-watched
// list and what the user's friends watch.
#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>

#include <memory>

#include "core/PluginsEngine_definitions.h"
#include "listservice/PluginAnimeList.h"
#include "ui/AnimeDataWindow_unit.h"

class BusyGuard;

// Shows the now-playing plug-in's data window (restored and brought to the front).
void ShowNowPlayingWindow();
class QNetworkReply;

class TPlgNowPlaying {
public:
    TPlgNowPlaying();
    ~TPlgNowPlaying();
    TPlgNowPlaying(const TPlgNowPlaying&) = delete;
    TPlgNowPlaying& operator=(const TPlgNowPlaying&) = delete;

    QNetworkAccessManager XMLSocket;     // the most-watched statistics request
    QNetworkAccessManager FriendsSocket; // the friends page request
    AnimeEpSet NowPlaySet;               // the episode being played
    AnimeEpSet LastPlaySet;              // the episode played before
    LiveInfoSet NowPlayLiveInfo;
    LivePlayStates NowLivePlayStat = lpsNoMedia;
    std::unique_ptr<TAnimeDataObject> NowPlayWindow;
    QString FlCache;   // the folder of the last EvAnimeFolderFound
    int FlCacheID = 0; // the anime of that event

    // The data object's record, live information and mode changed.
    void ADataObjectUpdated();
    void PluginEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2,
                     const QString& st3);
    void PluginSignal(int ev, Plugins plug);

    // Fills the most-watched list with the first `N` shows (15, 30, 50 or 100). Does nothing
    // while the program is busy (the click can be repeated once the other work is done).
    void ListMostWatchedXML(int N);
    // Fills the friends list with what each friend watches; nothing while the program is busy.
    void ListFriendsNowPlaying();

private:
    // Sets the statistics buttons' enabled state.
    void setStatsButtons(bool enabled);
    void mostWatchedDone(QNetworkReply* reply);
    void friendsPageDone(QNetworkReply* reply);
    void applyProxy();

    QPointer<QNetworkReply> statsReply_;
    QPointer<QNetworkReply> friendsReply_;
    // The busy state held while a request runs; released by its completion, whatever it was.
    std::unique_ptr<BusyGuard> statsBusy_;
    std::unique_ptr<BusyGuard> friendsBusy_;
    // Expires with the plug-in: code that waited for an answer sees whether it still exists.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
