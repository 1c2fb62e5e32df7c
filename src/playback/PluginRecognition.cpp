#include "playback/PluginRecognition.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

#include "core/AppCore.h"
#include "core/Dialogs.h"
#include "core/MyStrStuff.h"
#include "core/libunit.h"
#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "listservice/MalSearch.h"
#include "listservice/PluginAnimeList.h"
#include "listservice/PluginMALUpdates_MalApi.h"
#include "listservice/PluginMangaList.h"
#include "listservice/TAnimeObject.h"
#include "playback/PluginNowPlaying.h"
#include "playback/players.h"

namespace {
TPlgRecognition::MediaSource& mediaSource() {
    static TPlgRecognition::MediaSource source;
    return source;
}

QString readPlayingMedia() {
    if (mediaSource()) return mediaSource()();
    QString media;
    GetPlayingMedia(media);
    return media;
}

} // namespace

TPlgRecognition::MediaSource TPlgRecognition::SetMediaSource(MediaSource source) {
    MediaSource previous = std::move(mediaSource());
    mediaSource() = std::move(source);
    return previous;
}

TPlgRecognition::TPlgRecognition() {
    PlgRecognition = this;
    TimerMPCQuery.setInterval(5000);
    QObject::connect(&TimerMPCQuery, &QTimer::timeout, [this] { CheckMedia(false); });
    forgetMedia();
    if (Win7OrLater && PlgRecognitionPlayers.join(QLatin1Char('\n')).contains(QLatin1String("09#")))
        SendEvent(EvTrayNotify, 1, 1, 2500, QStringLiteral("WMP12 (W7) not supported"),
                  QStringLiteral("Please choose another player"), QStringLiteral("btWarning"),
                  QStringLiteral("Recognition WMP12"));
    PlgRecognitionLoaded = true;
    SendPluginSignal(SigPluginLoaded, PlugRecognition);
    CheckMedia(false);
    TimerMPCQuery.start();
}

TPlgRecognition::~TPlgRecognition() {
    PlgRecognitionLoaded = false;
    TimerMPCQuery.stop();
    SetStatusBarText(QStringLiteral("Idle."));
    SendEventCode(EvNoMedia, QStringLiteral("Recognition Unload"));
    SendPluginSignal(SigPluginUnloaded, PlugRecognition);
    if (PlgRecognition == this) PlgRecognition = nullptr;
}

void TPlgRecognition::forgetMedia() {
    CurrentMedia.clear();
    LastMedia.clear();
    lastParsedName_.clear();
    lastParsedEp_ = -1;
}

void TPlgRecognition::PluginSignal(int, Plugins) {}

void TPlgRecognition::PluginEvent(int ev, int, int, int, const QString& st1, const QString&, const QString& st3) {
    switch (ev) {
    case EvLoginStateCheck:
        if (!IsLoggedIn()) forgetMedia();
        break;
    case EvForceMediaCheck:
        LastMedia.clear();
        lastParsedName_.clear();
        lastParsedEp_ = -1;
        break;
    case EvNoMedia:
    case EvMediaNotRecognised:
        // The record of what plays was emptied: the same media must be reported again.
        lastParsedName_.clear();
        lastParsedEp_ = -1;
        break;
    case EvAnimeListParsed:
        if (!PlgNowPlaying || PlgNowPlaying->NowLivePlayStat < lpsMediaBasic) {
            CurrentMedia.clear();
            LastMedia.clear();
            CheckMedia(true);
        }
        break;
    case EvMediaNotInList:
        // Media not in the list: look it up on the service in the search window, but only a
        // name that reads as a release (st3 is the media text the name was read from); a
        // personal video's name never leaves the machine.
        if (PlgOpt_Recognition_AutoSearch && IsOnline() && NotInListWorthTelling(st1, st3)) {
            ShowSearchWindow(1);
            if (MalSearchWindow) {
                MalSearchWindow->MALSearchEdit->setText(st1);
                MalSearchWindow->ButtonMALSearchClick();
            }
        }
        break;
    default:
        break;
    }
}

TitleMatcher TPlgRecognition::Matcher() const {
    const TitleMatcher::Entries* entries =
        PlgAnimeListLoaded && PlgAnimeList ? &PlgAnimeList->CurrentAnimes : nullptr;
    return TitleMatcher(entries, MatchStatusFilters::fromSettings());
}

void TPlgRecognition::CheckMedia(bool force) {
    if (Busy) return;
    CurrentMedia = readPlayingMedia();
    if (CurrentMedia == LastMedia) return;
    LastMedia = CurrentMedia;
    BusyGuard busy;

    if (CurrentMedia == QLatin1String(NoPlayersFound)) {
        SendEventCode(EvNoMedia, QStringLiteral("Recognition No Media"));
        return;
    }

    // A path: the file name is what is read, never the folders (which need not exist here: a player
    // may show a file of another machine); the folder is kept aside when it exists. The parser is
    // given the whole path all the same: it drops the folders itself, and a last folder that only
    // marks a season (".../Show/Season 2/Show - 06.mkv") gives its season to a name without one.
    const qsizetype cut = MediaFileNameStart(CurrentMedia);
    const QString M = CurrentMedia.mid(cut);
    QString D = CurrentMedia.left(cut);
    if (!D.isEmpty() && !QFileInfo(D).isDir())
        D.clear();

    NameEpSet R;
    ParseReleaseName(CurrentMedia, R);
    const int raw = R.IsRaw ? 1 : 0;
    if (R.Name.isEmpty() || R.Ep.isEmpty()) {
        SendEvent(EvMediaNotRecognised, 0, 0, raw, M, QString(), QString(),
                  QStringLiteral("Recognition Not Recognised"));
        return;
    }

    // (the name as read, with the season and part it names: another season's episode is new media)
    const QString shownName = MatchNameOf(R, false, false, false);
    const QString parsedName = shownName.toLower();
    const int parsedEp = strToIntDef(R.Ep, 0);
    if (parsedName != lastParsedName_ || parsedEp != lastParsedEp_) {
        lastParsedName_ = parsedName;
        lastParsedEp_ = parsedEp;
        SendEvent(EvMediaDetected, 0, 0, raw, shownName, R.Ep, M, QStringLiteral("Recognition Media Detected"));
    } else if (!force) {
        return;
    }

    if (!PlgAnimeListLoaded || !PlgAnimeList || PlgAnimeList->CurrentAnimes.empty()) return;

    const NameEpSet parsed = R;
    const int id = RecognizeMedia(Matcher(), M, R, PlgOpt_Recognition_RecognitionLevel,
                                  PlgOpt_Recognition_UseOnlyMALTAGIDs);
    if (id > 0) {
        R.Name = PlgAnimeList->AnimeInfobyID_series_title(id);
        R.AnimeID = id;
        if (!D.isEmpty())
            SendEvent(EvAnimeFolderFound, id, 0, 0, D, QString(), QString(),
                      QStringLiteral("Recognition Folder Found"));
        SendEvent(EvMatchFound, strToIntDef(R.Ep, 0), id, raw, R.Name, QString(), M,
                  QStringLiteral("Recognition Match Found"));
        return;
    }
    // An entry the list settings hide is in the user's list all the same: it is never reported as
    // missing (which would offer to search and add it again).
    NameEpSet again = parsed;
    if (!PlgAnimeList->HiddenAnimes().empty() &&
        RecognizeMedia(TitleMatcher(&PlgAnimeList->HiddenAnimes(), MatchStatusFilters::fromSettings()), M, again,
                       PlgOpt_Recognition_RecognitionLevel, PlgOpt_Recognition_UseOnlyMALTAGIDs) > 0)
        return;
    SendEvent(EvMediaNotInList, strToIntDef(R.Ep, 0), 0, raw, MatchNameOf(R, false, false, false), QString(), M,
              QStringLiteral("Recognition Not In List"));
}

bool NotInListWorthTelling(const QString& st1, const QString& st3) {
    return LooksLikeRelease(st3.isEmpty() ? st1 : st3);
}

namespace {
void searchOnMal(bool manga, const QString& Q, bool H) {
    TMalSearchWindow* w = MalSearchWindow;
    if (!w) return;
    const QPointer<TMalSearchWindow> alive(w);
    QTreeWidget* list = manga ? w->MalMangaSearchLV : w->MalSearchLV;
    TMalSearchWindow::FillResults(list, {});
    w->ShowSearchNote(manga, {});
    (manga ? w->SButtonMangaAdd : w->SButtonAdd)->setEnabled(false);
    (manga ? w->SButtonMangaInfo : w->SButtonInfo)->setEnabled(false);
    // The service's API search; the older XML search it once offered no longer answers.
    QByteArray answer;
    QString error;
    const bool ok = ApiSearch(manga, Q, answer, error);
    if (!alive) return; // the window closed during the search
    // Why the list stays empty is told once, above it.
    if (!ok) {
        w->ShowSearchNote(manga, error);
        return;
    }
    // An entry the list settings hide is in the user's list all the same: it is never offered
    // for adding.
    const auto inList = [manga](int id) {
        if (manga) return PlgMangaListLoaded && PlgMangaList && PlgMangaList->InUserList(id);
        return PlgAnimeListLoaded && PlgAnimeList && PlgAnimeList->InUserList(id);
    };
    const QList<QStringList> rows = ReadApiSearchRows(answer, manga, inList, H);
    TMalSearchWindow::FillResults(list, rows);
    if (rows.isEmpty())
        w->ShowSearchNote(manga, TMalSearchWindow::NothingFoundText(
                                     Q, H ? int(ReadApiSearchRows(answer, manga, inList, false).size()) : 0));
}

} // namespace

void SearchAnimeOnMal(const QString& Q, bool H) {
    searchOnMal(false, Q, H);
}

void SearchMangaOnMal(const QString& Q, bool H) {
    searchOnMal(true, Q, H);
}
