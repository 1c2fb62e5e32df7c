/*
 * Keeps the now-playing state: a data window object whose play set, live info and live status are
 * mirrored into NowPlaySet, NowPlayLiveInfo and NowLivePlayStat. Before each media-change event
 * overwrites the entry, LastPlaySet takes the previous one. PluginEvent moves the window between
 * the no-media, not-recognised, not-in-list and matched modes as the recognition events arrive,
 * and PluginSignal enables the window's controls as helper plug-ins load and unload. It also
 * fetches two statistics lists on request. The most-watched list is fetched asynchronously. The
 * friends page is fetched asynchronously, and then each friend's entry is fetched synchronously. A
 * stored reply pointer and a BusyGuard keep each fetch to one at a time.
 */
#include "playback/PluginNowPlaying.h"

#include <QFileInfo>
#include <QCheckBox>
#include <QLabel>
#include <QNetworkReply>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include "core/AppCore.h"
#include "core/LibraryXML2.h"
#include "core/MyStrStuff.h"
#include "core/PluginsEngine.h"
#include "core/ServiceAddresses.h"
#include "core/Settings.h"
#include "core/libunit.h"
#include "platform/SyncHttp.h"
#include "ui/main.h"

namespace {
const QString kNetworkError = QStringLiteral("Network Error");

// Every request carries the maker home as Referer. The client key is sent as user agent only when
// withAgent is true, which here is only the friends page. The transfer timeout aborts a stalled
// reply, so it finishes with an error.
QNetworkRequest makerRequest(const QString& url, bool withAgent) {
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("Referer", ServiceAddresses::makerHome().toUtf8());
    if (withAgent) request.setHeader(QNetworkRequest::UserAgentHeader, ServiceAddresses::clientKey());
    request.setTransferTimeout(SyncHttp::DefaultTransferTimeoutMs);
    return request;
}

// True when the reply ended without a complete answer of status 200.
bool failed(QNetworkReply* reply) {
    // A reply without an HTTP status yields 0 here, so it counts as failed as well.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return reply->error() != QNetworkReply::NoError || status != 200;
}

} // namespace

// ---- reading the answers ---------------------------------------------------------------------

namespace {

// One row of the most-watched list.
struct MostWatchedRow {
    QString id; // the anime id: the text of "url" after its first "="
    QString name;
    QString watched;
    QString now;
    QString chat;
};
struct MostWatchedList {
    QString totalWatched;
    QString totalAnime;
    QList<MostWatchedRow> rows;
};
// Reads the statistics service's most-watched answer (UTF-8 XML).
MostWatchedList ReadMostWatchedXML(const QByteArray& body) {
    MostWatchedList out;
    TLibXML2 xml;
    xml.Data = QString::fromUtf8(body);
    xml.SetMainNode(QStringLiteral("miscdata"));
    // The two totals come from the first miscdata node. Without that node both stay empty, and the
    // label shows them blank.
    if (xml.LoadNode(1)) {
        out.totalWatched = xml.GetItem(QStringLiteral("totalwatched"));
        out.totalAnime = xml.GetItem(QStringLiteral("totalanime"));
    }
    xml.SetMainNode(QStringLiteral("row"));
    // Nodes are numbered from 1. A row that fails to load is skipped, so the result may hold fewer
    // rows than Nodes.
    for (quint32 i = 1; i <= xml.Nodes; ++i) {
        if (!xml.LoadNode(i)) continue;
        MostWatchedRow row;
        const QString url = xml.GetItem(QStringLiteral("url"));
        const qsizetype eq = url.indexOf(QLatin1Char('='));
        // Everything after the first "=" is kept: "a=7" gives "7", "a=7&b=2" gives "7&b=2", and a
        // url without "=" gives an empty id.
        row.id = eq >= 0 ? url.mid(eq + 1) : QString();
        row.name = xml.GetItem(QStringLiteral("name"));
        row.watched = xml.GetItem(QStringLiteral("watched"));
        row.now = xml.GetItem(QStringLiteral("now"));
        row.chat = xml.GetItem(QStringLiteral("chat"));
        out.rows.append(row);
    }
    return out;
}

// The friend names of the list service's friends page, in page order.
QStringList ReadFriendNames(const QByteArray& page) {
    static const QString marker = QStringLiteral("<td valign=\"top\" class=\"borderClass\"><strong><a");
    QStringList names;
    QString text = QString::fromUtf8(page);
    // Each round consumes the text up to the marker plus one more character, then up to the end of
    // the link tag at ">", and takes what comes before the next "<" as the name; "x\">Ann</a>"
    // yields "Ann". Since the text is consumed, each search starts again from the front, and a
    // name with no "<" after it takes the rest of the page.
    for (qsizetype at = text.indexOf(marker); at >= 0; at = text.indexOf(marker)) {
        text.remove(0, at + marker.size() + 1);
        const qsizetype close = text.indexOf(QLatin1Char('>'));
        if (close < 0) break; // a cut-off page: no name follows
        text.remove(0, close + 1);
        const qsizetype end = text.indexOf(QLatin1Char('<'));
        names.append(end < 0 ? text : text.left(end));
    }
    return names;
}

} // namespace

// ---- the plug-in ------------------------------------------------------------------------------

TPlgNowPlaying::TPlgNowPlaying() {
    PlgNowPlaying = this;
    applyProxy();
    NowPlayWindow = std::make_unique<TAnimeDataObject>(0, true);
    NowPlayWindow->ADataWindow->setObjectName(QStringLiteral("AData_NowPlay"));
    NowPlayWindow->ADataWindow->setWindowTitle(QStringLiteral("Now Playing:"));
    // The mirrors start from the new window object's values; after this, ADataObjectUpdated
    // refreshes them.
    NowPlaySet = NowPlayWindow->ThisPlaySet;
    NowPlayLiveInfo = NowPlayWindow->LiveInfo;
    NowLivePlayStat = NowPlayWindow->LivePlayStat;
    NowPlayWindow->SetModeNoMedia();
    // Only the mirror's folder is cleared here, not the window object's ThisPlaySet.
    NowPlaySet.PlayingFolder.clear();
    PlgNowPlayingLoaded = true;
    SendPluginSignal(SigPluginLoaded, PlugNowPlaying);
}

TPlgNowPlaying::~TPlgNowPlaying() {
    // Cleared first, so PluginEvent ignores any event that arrives during teardown.
    PlgNowPlayingLoaded = false;
    // A request still running ends without its completion: nothing is left to fill.
    for (QNetworkReply* reply : {statsReply_.data(), friendsReply_.data()}) {
        if (reply) {
            // Dropping the connections removes the completion lambda that captures this, so the
            // finished signal that abort emits cannot reach a freed plug-in.
            QObject::disconnect(reply, nullptr, nullptr, nullptr);
            reply->abort();
        }
    }
    NowPlayWindow.reset();
    SendPluginSignal(SigPluginUnloaded, PlugNowPlaying);
    if (PlgNowPlaying == this) PlgNowPlaying = nullptr;
}

// Called again on EvProxySettingsChanged, so both managers follow the current proxy.
void TPlgNowPlaying::applyProxy() {
    ApplyProxyToSslClient(XMLSocket);
    ApplyProxyToSslClient(FriendsSocket);
}

void TPlgNowPlaying::ADataObjectUpdated() {
    // ShuttingDown and a missing window leave the mirrors unchanged.
    if (ShuttingDown || !NowPlayWindow) return;
    NowPlaySet = NowPlayWindow->ThisPlaySet;
    NowPlayLiveInfo = NowPlayWindow->LiveInfo;
    NowLivePlayStat = NowPlayWindow->LivePlayStat;
}

void TPlgNowPlaying::PluginSignal(int ev, Plugins plug) {
    const int id = PluginIndex(plug);
    // Losing recognition or the list clears the entry through the EvNoMedia path and returns
    // without touching the controls.
    if (ev == SigPluginUnloaded && (id == PlugRecognition || id == PlugAnimeList)) {
        PluginEvent(EvNoMedia, 0, 0, 0, {}, {}, {});
        return;
    }
    // A list loaded while an entry is shown: what is shown may not be in the new list.
    if (ev == SigPluginLoaded && id == PlugAnimeList && NowLivePlayStat >= lpsMediaBasic)
        PluginEvent(EvNoMedia, 0, 0, 0, {}, {}, {});
    // While an entry is shown, the data window's controls follow the plug-ins they need.
    if (NowLivePlayStat < lpsMediaBasic || !NowPlayWindow) return;
    // A load enables the matching controls and an unload disables them; controls of other plug-ins
    // are left as they are.
    const bool on = ev == SigPluginLoaded;
    TAnimeDataWindow* w = NowPlayWindow->ADataWindow.get();
    if (id == PlugMALUpdates) {
        w->NPElements_YourDetailsScore->setEnabled(on);
    } else if (id == PlugPlayNext) {
        w->NPElements_PlayNextButton->setEnabled(on);
        w->NPElements_AutoPlayNext->setEnabled(on);
        const QString folder = PlgAnimeList ? PlgAnimeList->AnimeInfobyID_AnimeFolder(NowPlaySet.MyAnimeDB) : QString();
        // The open-folder control is only ever enabled here, on load with an existing folder; an
        // unload of play-next leaves it as it is.
        if (on && !folder.isEmpty() && QFileInfo(folder).isDir()) w->NPElements_OpenFolder->setEnabled(true);
    } else if (id == PlugIRCVideo) {
        w->NPElements_SendIRCButton->setEnabled(on);
    }
}

void ShowNowPlayingWindow() {
    if (!PlgNowPlaying || !PlgNowPlaying->NowPlayWindow) return;
    TAnimeDataWindow* w = PlgNowPlaying->NowPlayWindow->ADataWindow.get();
    // Restores a minimized window before raising and focusing it; nothing happens without the
    // plug-in or its window.
    w->showNormal();
    w->raise();
    w->activateWindow();
}

void TPlgNowPlaying::PluginEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2,
                                 const QString& st3) {
    // Events before loading and during teardown are dropped.
    if (!PlgNowPlayingLoaded || !NowPlayWindow) return;
    TAnimeDataObject& obj = *NowPlayWindow;
    switch (ev) {
    case EvAnimeFolderFound:
        // The folder path and its anime id are only stored here.
        FlCache = st1;
        FlCacheID = v1;
        break;
    case EvLoggingOff:
        PluginEvent(EvNoMedia, 0, 0, 0, {}, {}, {});
        break;
    case EvLoggedOff:
        PluginEvent(EvNoMedia, 0, 0, 0, {}, {}, {});
        // After log-off, detection runs again so that the current media is announced anew.
        SendEventCode(EvForceMediaCheck, QStringLiteral("NowPlaying Logged Off"));
        break;
    case EvLoginStateCheck:
        // Only the mirror is reset to defaults; the window object's own set is untouched.
        if (!IsLoggedIn()) NowPlaySet = AnimeEpSet{};
        break;
    case EvAnimeListParsed:
        // After the list is reparsed, a shown entry whose id is no longer valid, or shown while no
        // list plug-in is loaded, is cleared and detection runs again.
        if (NowLivePlayStat >= lpsMediaBasic &&
            !(PlgAnimeList && PlgAnimeList->IsADBidValid(NowPlaySet.MyAnimeDB))) {
            PluginEvent(EvNoMedia, 0, 0, 0, {}, {}, {});
            SendEventCode(EvForceMediaCheck, QStringLiteral("NowPlaying List Parsed"));
        }
        break;
    case EvProxySettingsChanged:
        applyProxy();
        break;
    case EvUpdateScheduled:
        // The flag is set on both sets, so the mirror agrees without waiting for
        // ADataObjectUpdated.
        obj.ThisPlaySet.ScheduledUpdate = true;
        NowPlaySet.ScheduledUpdate = true;
        break;
    case EvMediaDetected:
        obj.ClearNPEData();
        obj.LiveInfo = LiveInfoSet{};
        NowPlayLiveInfo = LiveInfoSet{};
        obj.ADataWindow->NPElements_AnimeName->setText(
            (v3 == 1 ? QStringLiteral("[%1][Raw] %2") : QStringLiteral("[%1] %2")).arg(st2, st1));
        obj.AdjustNameCaptionLength();
        // The previous entry is kept before SetNowPlaySet overwrites it; the three cases below do
        // the same.
        LastPlaySet = NowPlaySet;
        obj.SetNowPlaySet(0, st1, strToIntDef(st2, 0), false, v3 == 1, st3);
        // The live timer runs only after a match; new media stops it until the next EvMatchFound.
        obj.StopTimer();
        break;
    case EvNoMedia:
        LastPlaySet = NowPlaySet;
        obj.SetNowPlaySet(0, QString(), 0, false, false, QString());
        obj.SetModeNoMedia();
        obj.ADataWindow->hide();
        break;
    case EvMediaNotRecognised:
        LastPlaySet = NowPlaySet;
        obj.SetNowPlaySet(0, QString(), 0, false, v3 == 1, st1);
        obj.SetModeMediaNotRecognized();
        obj.ADataWindow->hide();
        break;
    case EvMediaNotInList:
        LastPlaySet = NowPlaySet;
        obj.SetNowPlaySet(0, st1, v1, false, v3 == 1, st3);
        obj.SetModeMediaNotFound();
        obj.ADataWindow->hide();
        break;
    case EvMatchFound: {
        // While offline, a match is ignored and the window keeps its previous mode.
        if (!IsOnline()) break;
        if (PlgOpt_NowPlaying_PopWindow) obj.ADataWindow->show();
        // Here v2 is the anime id and v1 the episode, the reverse of the order used in
        // EvMediaNotInList.
        obj.SetNowPlaySet(v2, st1, v1, true, v3 == 1, st3);
        const int watched = PlgAnimeList ? PlgAnimeList->AnimeInfobyID_my_watched_episodes(v2) : 0;
        // The warning fires when the episode is more than one past the watched count: with 4
        // watched, episode 6 warns (5 < 6) and episode 5 does not; without a list plug-in, watched
        // counts as 0.
        if (watched + 1 < NowPlaySet.Ep)
            SendEvent(EvTrayNotify, 0, 0, 3500, QStringLiteral("WARNING"),
                      QStringLiteral("Episode out of range, higher than your last one."),
                      QStringLiteral("btWarning"), QStringLiteral("NowPlaying Out Of Range"));
        obj.LiveStep = -1;
        obj.ProcessLivePlay();
        if (PlgOpt_NowPlaying_DisableExtendedInfo)
            obj.SetModeMediaBasic();
        else
            obj.SetModeMediaFull();
        obj.StartTimer();
        break;
    }
    case EvEpisodeUpdated:
    case EvScoreUpdated:
    case EvStatusUpdated:
        // LastPlaySet follows updates made to its anime, so the previous entry stays current after
        // its media has ended.
        if (LastPlaySet.MyAnimeDB == v1) {
            if (ev == EvEpisodeUpdated)
                LastPlaySet.Ep = v2;
            else if (ev == EvScoreUpdated)
                LastPlaySet.Score = v2;
            else
                LastPlaySet.Status = v2;
        }
        // The v1 != 0 check keeps a cleared entry, whose id is 0, from refreshing on an update
        // sent with id 0.
        if (NowPlaySet.MyAnimeDB == v1 && v1 != 0) obj.DataUpdated();
        break;
    case EvAnimeFolderUpdated:
        // A folder assigned or removed while the anime plays: the open-folder link follows it.
        if (NowPlaySet.MyAnimeDB == v1) {
            const QString folder = PlgAnimeList ? PlgAnimeList->AnimeInfobyID_AnimeFolder(v1) : QString();
            obj.ADataWindow->NPElements_OpenFolder->setEnabled(!folder.isEmpty() && QFileInfo(folder).isDir());
        }
        break;
    case EvAnimeRemoved:
        // A removed anime is not cleared here: detection runs again and decides what to show.
        if (NowPlaySet.MyAnimeDB == v1)
            SendEventCode(EvForceMediaCheck, QStringLiteral("NowPlaying Anime Removed"));
        break;
    default:
        break;
    }
    Q_UNUSED(st2);
}

// ---- the statistics lists ------------------------------------------------------------------------

void TPlgNowPlaying::setStatsButtons(bool enabled) {
    if (!SorvMain) return;
    // Buttons that do not exist are skipped.
    for (QPushButton* b : {SorvMain->Stats15Button, SorvMain->Stats30Button, SorvMain->Stats50Button,
                           SorvMain->Stats100Button})
        if (b) b->setEnabled(enabled);
}

void TPlgNowPlaying::ListMostWatchedXML(int N) {
    if (statsReply_) return; // one list at a time: the buttons are off while it loads
    // Nothing starts inside another operation's wait (a list fetch keeps the event loop running).
    if (Busy) return;
    // The statistics are the maker's: without its host the list says so instead.
    if (!ServiceAddresses::hasMakerService()) {
        if (SorvMain && SorvMain->StatsLabel) SorvMain->StatsLabel->setText(ServiceAddresses::NoMakerServiceText());
        return;
    }
    // The buttons stay off and the BusyGuard is held until the reply finishes; mostWatchedDone
    // restores both on success and on failure.
    setStatsButtons(false);
    statsBusy_ = std::make_unique<BusyGuard>();
    if (SorvMain && SorvMain->PlayStatsLV) SorvMain->PlayStatsLV->clear();
    const QString url =
        ServiceAddresses::makerAddress(ServiceAddresses::MostWatchedPath) + QString::number(N);
    QNetworkReply* reply = XMLSocket.get(makerRequest(url, false));
    statsReply_ = reply;
    // With the reply as context, the connection ends with the reply itself.
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] { mostWatchedDone(reply); });
}

void TPlgNowPlaying::mostWatchedDone(QNetworkReply* reply) {
    // deleteLater keeps the reply readable for the rest of this call.
    reply->deleteLater();
    // Cleared first, so a later request can start even when this one failed.
    statsReply_ = nullptr;
    if (failed(reply)) {
        statsBusy_.reset();
        SendEvent(EvNetworkError, 0, 0, 0, kNetworkError, QStringLiteral("Error gathering LivePlay Info."),
                  QString(), QStringLiteral("NowPlaying Stats Error"));
        setStatsButtons(true);
        return;
    }
    const MostWatchedList list = ReadMostWatchedXML(reply->readAll());
    if (SorvMain && SorvMain->PlayStatsLV) {
        int number = 0;
        for (const MostWatchedRow& r : list.rows) {
            ++number;
            auto* item = new QTreeWidgetItem(SorvMain->PlayStatsLV);
            item->setText(0, r.id);
            // Rows are numbered from 1: the first one reads "#1 " followed by the name, and column
            // 0 holds the id.
            item->setText(1, QStringLiteral("#") + QString::number(number) + QLatin1Char(' ') + r.name);
            item->setText(2, r.watched);
            item->setText(3, r.now);
            item->setText(4, r.chat);
        }
    }
    if (SorvMain && SorvMain->StatsLabel)
        SorvMain->StatsLabel->setText(QStringLiteral("Stats: ") + list.totalWatched +
                                      QStringLiteral(" episodes watched | Anime Series: ") + list.totalAnime);
    statsBusy_.reset();
    setStatsButtons(true);
}

void TPlgNowPlaying::ListFriendsNowPlaying() {
    if (friendsReply_ || Busy) return;
    // What each friend watches comes from the maker's statistics: nothing to ask without them.
    if (!ServiceAddresses::hasMakerService()) {
        if (SorvMain && SorvMain->FriendsLabel) SorvMain->FriendsLabel->setText(ServiceAddresses::NoMakerServiceText());
        return;
    }
    // The guard is held through the whole page fetch and the synchronous per-friend loop below.
    friendsBusy_ = std::make_unique<BusyGuard>();
    if (SorvMain) {
        if (SorvMain->BtCheckFriends) SorvMain->BtCheckFriends->setEnabled(false);
        if (SorvMain->FriendsLabel) SorvMain->FriendsLabel->setText(QStringLiteral("Loading friends list.."));
    }
    QString base = ServiceAddresses::malWebUrl();
    // Trailing slashes are removed so the path is joined with exactly one "/"; a base ending in
    // "//" loses both.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QNetworkReply* reply = FriendsSocket.get(makerRequest(base + QStringLiteral("/myfriends.php?o=5"), true));
    friendsReply_ = reply;
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] { friendsPageDone(reply); });
}

void TPlgNowPlaying::friendsPageDone(QNetworkReply* reply) {
    reply->deleteLater();
    friendsReply_ = nullptr;
    const auto coolDown = [] {
        // FriendsTimer is started on every outcome, failed or not.
        if (SorvMain && SorvMain->FriendsTimer) SorvMain->FriendsTimer->start();
    };
    if (failed(reply)) {
        coolDown();
        friendsBusy_.reset();
        SendEvent(EvNetworkError, 0, 0, 0, kNetworkError, QStringLiteral("Error gathering Friends Info."),
                  QString(), QStringLiteral("NowPlaying Friends Error"));
        return;
    }
    // The window may close while a friend's answer is awaited: every use re-checks the view.
    const QPointer<QTreeWidget> lv = SorvMain ? SorvMain->FriendsLV : nullptr;
    const QPointer<QLabel> label = SorvMain ? SorvMain->FriendsLabel : nullptr;
    const QStringList names = ReadFriendNames(reply->readAll());
    // New rows are added after any rows already present, so name i belongs to row firstRow + i.
    const int firstRow = lv ? lv->topLevelItemCount() : 0;
    if (lv) {
        for (const QString& name : names) {
            auto* item = new QTreeWidgetItem(lv);
            item->setText(0, QStringLiteral("-"));
            item->setText(1, name);
        }
    }
    if (names.isEmpty()) {
        if (label) label->setText(QStringLiteral("No friends! :( Edit your \"Top Friends\" in MAL"));
    } else {
        if (label) label->setText(QStringLiteral("Loading data.."));
        // A local manager serves the synchronous requests, and each name is percent-encoded before
        // it joins the path.
        QNetworkAccessManager client;
        ApplyProxyToWebClient(client);
        for (int i = 0; i < names.size(); ++i) {
            const QString url = ServiceAddresses::makerAddress(ServiceAddresses::FriendsWatchingPath) +
                                QString::fromLatin1(QUrl::toPercentEncoding(names[i]));
            const std::weak_ptr<bool> alive = alive_;
            const SyncHttp::Result result = SyncHttp::send(client, makerRequest(url, false), "GET");
            if (alive.expired()) return; // the plug-in was freed (the program ended) during the wait
            // A status other than 200 gives empty text, which the row shows as "no data".
            const QString text = result.status == 200 ? QString::fromUtf8(result.body) : QString();
            QTreeWidgetItem* item = lv ? lv->topLevelItem(firstRow + i) : nullptr;
            if (!item) continue;
            // Any answer containing "private" marks the row so, whatever else it holds.
            if (text.contains(QLatin1String("private"))) {
                item->setText(2, QStringLiteral("private"));
            } else if (text.isEmpty()) {
                item->setText(2, QStringLiteral("no data"));
            } else {
                // The answer is split at "#": "12#3#a#b" puts "12" in column 0, "3" in column 2
                // and "a#b" in column 3.
                const QString first = text.section(QLatin1Char('#'), 0, 0);
                item->setText(0, first);
                item->setText(2, text.section(QLatin1Char('#'), 1, 1));
                item->setText(3, text.section(QLatin1Char('#'), 2));
                // "Yes" only when the first field is numeric and that id is valid in the loaded
                // list.
                const bool inList =
                    IsNumeric(first) && PlgAnimeList && PlgAnimeList->IsADBidValid(strToIntDef(first, 0));
                item->setText(4, inList ? QStringLiteral("Yes") : QStringLiteral("No"));
            }
        }
        if (label) label->setText(QStringLiteral("-"));
    }
    // The timer starts and the guard is released after every row has been filled, or after the
    // no-friends message.
    coolDown();
    friendsBusy_.reset();
}
