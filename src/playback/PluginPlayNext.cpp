/*
 * Keeps the anime-to-folder assignment lines, finds and starts the next episode file, scans the
 * root folders for new episodes on a timer, and watches for middle-button double clicks. Requests
 * arrive through PluginEvent: a play request goes to playEpisode, which picks a folder or file and
 * sends EvPlayNextSearch; this plug-in handles that event in searchRequest, which runs runSearch
 * and matchFiles and then StartEpisodeFile. The scan runs through FindNewEpisodes and scan, which
 * send EvNewEpisodesFound and then EvNewEpisodesScanDone, and that last event re-arms the timer.
 * BusySearching, scanning_, StopSignal and FileSearchDone are shared by the search, the scan and
 * shutDown. InUse counts the running frames, so Release can put off the delete until the last
 * frame returns.
 */
#include "playback/PluginPlayNext.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMetaObject>
#include <QUrl>

#include <functional>
#include <optional>

#include "core/AppCore.h"
#include "core/SorvaneApplication.h"
#include "core/Dialogs.h"
#include "core/MyStrStuff.h"
#include "core/Settings.h"
#include "core/libunit.h"
#include "listservice/TAnimeObject.h"
#include "platform/MouseHook.h"
#include "platform/ProgramLauncher.h"
#include "platform/UrlOpener.h"
#include "playback/PluginNowPlaying.h"
#include "playback/PluginRecognition.h"
#include "playback/ReleaseParser.h"
#include "ui/main.h"

namespace {

// The owner tag passed with each status-label text this file sets or clears.
const QString kOwner = QStringLiteral("PNext");
// Two middle-button releases at most this far apart ask for the next episode.
constexpr quint32 kDoubleClickMs = 500;

// Called by runSearch when no root folders are set. It stays null until SetPlayNextSettingsOpener
// gives one, and then nothing opens.
PlayNextSettingsOpener settingsOpener = nullptr;

// The new-episodes timer's interval: the setting in minutes (0 or less stops the timer).
int autoCheckInterval() {
    // The setting is clamped to 0..35000 minutes before the multiply, so the product fits an int:
    // 35000 * 60000 = 2,100,000,000. A setting of 30 gives 1,800,000 ms, and a negative setting
    // gives 0.
    return qBound(0, PlgOpt_PlayNext_FindFilesAutoCheckTime, 35000) * 60000;
}

bool listLoaded() {
    // The list counts as loaded only with the flag set, the object present and at least one entry.
    return PlgAnimeListLoaded && PlgAnimeList && !PlgAnimeList->CurrentAnimes.empty();
}

// Folders compared as texts, ignoring the case of letters and one trailing "/".
bool sameFolderText(const QString& a, const QString& b) {
    return RemoveBackslash(a).compare(RemoveBackslash(b), Qt::CaseInsensitive) == 0;
}

// The shared title matchers over the live list with the recognition settings. A fresh one is
// needed whenever events ran, since the list may have changed meanwhile.
TitleMatcher matcher() {
    // The recognition plug-in's matcher is preferred. Without it, one is built over the list, or
    // over no entries while the list is not loaded.
    if (PlgRecognition) return PlgRecognition->Matcher();
    const TitleMatcher::Entries* entries =
        PlgAnimeListLoaded && PlgAnimeList ? &PlgAnimeList->CurrentAnimes : nullptr;
    return TitleMatcher(entries, MatchStatusFilters::fromSettings());
}

// A candidate file with its parse, as the matchers take it.
struct Candidate {
    QString path;
    QString clean; // the cleaned series name
    int episode = 0;
    int maxEps = -1;
    bool limit1Ep = false;
    QStringList words; // the cleaned name's lower-cased words

    // Parses once, so every matcher run and every file reuses the same parse. An episode that is
    // not a number becomes 0, and an unnumbered release sets limit1Ep.
    explicit Candidate(const QString& p) : path(p) {
        NameEpSet r;
        ParseFileName(ExtractFileName(p), r);
        clean = CleanTitleChars(MatchNameOf(r));
        episode = strToIntDef(r.Ep, 0);
        maxEps = r.MaxEps;
        limit1Ep = r.UnNumbered;
        words = clean.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
};

// The matcher runs of the play-next search and of the new-episodes scan, in their order. `sid`
// restricts a run to one anime (0: any); the word matchers need names of 4 characters or more.
using MatchRun = std::function<int(const TitleMatcher&, const Candidate&, int sid)>;

// Adapts the matchers that share this signature. It always passes -1 and false in their fixed
// places, and passes sid != 0 as the restrict flag; sid 0 gives false, so any anime may match.
MatchRun exactRun(int (TitleMatcher::*fn)(const QString&, int, int, int, bool, bool, bool, int) const) {
    return [fn](const TitleMatcher& m, const Candidate& c, int sid) {
        return (m.*fn)(c.clean, -1, c.episode, c.maxEps, c.limit1Ep, false, sid != 0, sid);
    };
}

MatchRun wordRun(bool synonyms) {
    return [synonyms](const TitleMatcher& m, const Candidate& c, int sid) {
        // Names under 4 characters give -1, the value the callers read as no match.
        if (c.clean.size() < 4) return -1;
        return synonyms ? m.Match4(c.clean, -1, c.episode, c.maxEps, &c.words, c.limit1Ep, false, sid != 0,
                                   sid, nullptr)
                        : m.Match3(c.clean, -1, c.episode, c.maxEps, &c.words, c.limit1Ep, false, sid != 0,
                                   sid, nullptr);
    };
}

} // namespace

// ---- the folder list ---------------------------------------------------------------------------

bool ParseAnimeFolderLine(const QString& line, int& id, QString& folder) {
    // A part qualifies when it holds "[|" and "|]" with the first "|]" not before the first "[|".
    const auto qualifies = [](const QString& s) {
        // Example: "[|12|][|C:/A|]" gives open 0 and close 4, so it qualifies.
        const qsizetype open = s.indexOf(QLatin1String("[|"));
        const qsizetype close = s.indexOf(QLatin1String("|]"));
        return open >= 0 && close >= 0 && close >= open;
    };
    if (line.isEmpty() || !qualifies(line)) return false;
    // Drops the first two characters as the opening "[|". For the example above, rest becomes
    // "12|][|C:/A|]".
    QString rest = line.mid(2);
    const qsizetype idEnd = rest.indexOf(QLatin1String("|]"));
    if (idEnd < 0) return false;
    const QString idText = rest.left(idEnd);
    bool ok = false;
    const int value = idText.toInt(&ok);
    // Both checks must accept the id text. In the example "12" passes and idEnd is 2, so removing
    // 4 characters leaves "[|C:/A|]".
    if (!IsNumeric(idText) || !ok) return false;
    rest.remove(0, idEnd + 2);
    if (!qualifies(rest)) return false;
    rest.remove(0, 2);
    id = value;
    // The folder ends at the first "|]", which qualifies guarantees. The example yields "C:/A".
    folder = rest.left(rest.indexOf(QLatin1String("|]")));
    return true;
}

// Builds the exact form that ParseAnimeFolderLine reads back. Id 12 with "C:/A" gives
// "[|12|][|C:/A|]".
QString AnimeFolderLine(int id, const QString& folder) {
    return QStringLiteral("[|") + QString::number(id) + QStringLiteral("|][|") + folder +
           QStringLiteral("|]");
}

// Returns true only when the list was changed and the update event was sent. It returns false for
// an invalid id, a folder the format cannot hold, or a new entry whose folder does not exist.
bool TPlgPlayNext::SetAnimeFolder(int id, const QString& folder) {
    if (!PlgAnimeListLoaded || !PlgAnimeList || !PlgAnimeList->IsADBidValid(id)) return false;
    // A folder that the line format cannot hold is refused rather than stored broken.
    if (folder.contains(QLatin1String("|]")) || folder.contains(QLatin1Char('\n')) ||
        folder.contains(QLatin1Char('\r')))
        return false;
    // Only the first line with this id is found and changed. Lines that fail to parse are passed
    // over.
    qsizetype index = -1;
    for (qsizetype i = 0; i < PlgPlayNextFolders.size() && index < 0; ++i) {
        int lineId = 0;
        QString lineFolder;
        if (ParseAnimeFolderLine(PlgPlayNextFolders[i], lineId, lineFolder) && lineId == id) index = i;
    }
    // Existence decides the outcome: a new folder is added, an existing one replaces the line, and
    // a missing one removes the line.
    const bool exists = FolderExists(folder);
    QString assigned = folder;
    if (index < 0) {
        if (!exists) return false;
        PlgPlayNextFolders.append(AnimeFolderLine(id, folder));
    } else if (exists) {
        PlgPlayNextFolders[index] = AnimeFolderLine(id, folder);
    } else {
        // The assignment is gone: the list must not go on showing a folder that is not stored.
        PlgPlayNextFolders.removeAt(index);
        assigned.clear();
    }
    // Carries the stored folder, or empty text when the assignment was removed.
    SendEvent(EvAnimeFolderUpdated, id, 0, 0, assigned, QString(), QString(),
              QStringLiteral("PlayNext SetFolder"));
    return true;
}

// Stores a folder reported by EvAnimeFolderFound and saves the folder list at once when the
// assignment changed.
void TPlgPlayNext::autoAssignFolder(int id, const QString& folder) {
    if (!listLoaded() || !FolderExists(folder)) return;
    const QString current = PlgAnimeList->AnimeInfobyID_AnimeFolder(id);
    // The same folder, compared without case and one trailing "/", needs no update.
    if (sameFolderText(current, folder)) return;
    if (current.isEmpty()) {
        if (SetAnimeFolder(id, folder)) SaveSettings(true, ListPlayNextFolders, true);
        return;
    }
    // An existing folder is kept; it is corrected only once it no longer exists.
    if (FolderExists(current) && PlgOpt_PlayNext_AutoFixFolder) return;
    // With SkipRootFolders on, a root folder itself never becomes one anime's folder.
    if (PlgOpt_PlayNext_SkipRootFolders)
        for (const QString& root : PlgPlayNextRootFolders)
            if (sameFolderText(root, folder)) return;
    if (SetAnimeFolder(id, folder)) SaveSettings(true, ListPlayNextFolders, true);
}

// ---- life ----------------------------------------------------------------------------------------

TPlgPlayNext::InUse::InUse(TPlgPlayNext* p) : p_(p) {
    // Counts the frames that run inside the plug-in, so a release during one of them does not free
    // it under that frame.
    ++p_->inUse_;
}

TPlgPlayNext::InUse::~InUse() {
    // Frees the plug-in only when the last frame leaves, the plug-in has been released and no
    // delete is queued yet.
    if (--p_->inUse_ > 0 || !p_->released_ || p_->deleteQueued_) return;
    // The last frame of a released plug-in is leaving: free it once control is back in the loop.
    p_->deleteQueued_ = true;
    TPlgPlayNext* p = p_;
    // The delete is queued for the event loop, so the leaving frame and its callers finish before
    // the object goes away.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [p] {
            p->deleteQueued_ = false;
            if (p->inUse_ == 0) delete p; // else the frame now running queues it again
        },
        Qt::QueuedConnection);
}

// Registers itself as the global plug-in, reports each missing root folder and builds the
// root-folder menu. It then sets up the auto-check timer and the mouse hook from the settings.
TPlgPlayNext::TPlgPlayNext() {
    PlgPlayNext = this;
    LastHookCall = 0;
    hookCalled_ = false;
    for (const QString& root : PlgPlayNextRootFolders)
        if (!FolderExists(root))
            SendEvent(EvInvalidFolder, 0, 0, 0, root, QString(), QString(),
                      QStringLiteral("PlayNext Create"));
    FillRootFolderMenu();
    // The timer stops itself on each timeout. EvNewEpisodesScanDone re-arms it, so the next scan's
    // wait starts only after the previous scan has finished. A strict scan uses mode 1, which
    // tries fewer matchers.
    QObject::connect(&FindNewEpsTimer, &QTimer::timeout, [this] {
        InUse use(this);
        FindNewEpsTimer.stop();
        FindNewEpisodes(PlgOpt_PlayNext_FindFilesStrictScan ? 1 : 2);
    });
    FindNewEpsTimer.setInterval(autoCheckInterval());
    // The timer runs only with auto-check on and a logged-in user.
    if (PlgOpt_PlayNext_FindFilesAutoCheck && IsLoggedIn()) armTimer();
    if (PlgOpt_PlayNext_HookMouse) ToggleMouseHook();
    PlgPlayNextLoaded = true;
    SendPluginSignal(SigPluginLoaded, PlugPlayNext);
}

TPlgPlayNext::~TPlgPlayNext() {
    // Release has already run shutDown when released_ is set, so it never runs twice.
    if (!released_) shutDown();
}

// Marks the plug-in released, so the last InUse frame frees it. It also asks a running search or
// scan to stop at its next check.
void TPlgPlayNext::shutDown() {
    released_ = true;
    PlgPlayNextLoaded = false;
    if (BusySearching || scanning_) {
        StopSignal = true;
        FileSearchDone = true; // ends the running folder walk at its next folder
    }
    if (hkPnMouse) {
        QString error;
        if (!mouseHook().remove(error))
            Dialogs::message(error, QCoreApplication::applicationName(), Dialogs::Ok, Dialogs::IconError);
        hkPnMouse = false;
    }
    FindNewEpsTimer.stop();
    SendPluginSignal(SigPluginUnloaded, PlugPlayNext);
    // Cleared only while still pointing here: detach may have cleared it already.
    if (PlgPlayNext == this) PlgPlayNext = nullptr;
}

// Frees the plug-in at once when no frame is running. Otherwise the last InUse destructor queues
// the delete. A second call does nothing.
void TPlgPlayNext::Release(TPlgPlayNext* plugin) {
    if (!plugin || plugin->released_) return;
    plugin->shutDown();
    if (plugin->inUse_ == 0) delete plugin;
}

PluginHandlers PlayNextPluginHandlers() {
    PluginHandlers h = ClassPluginHandlers<TPlgPlayNext, PlgPlayNext>();
    // The global pointer is cleared at once, and the returned step performs the release later.
    h.detach = []() -> std::function<void()> {
        TPlgPlayNext* object = PlgPlayNext;
        PlgPlayNext = nullptr;
        return [object] { TPlgPlayNext::Release(object); };
    };
    return h;
}

void SetPlayNextSettingsOpener(PlayNextSettingsOpener opener) {
    settingsOpener = opener;
}

void TPlgPlayNext::armTimer() {
    // An interval of 0 means the timer is stopped.
    if (FindNewEpsTimer.interval() > 0) FindNewEpsTimer.start();
}

// Rebuilds the menu from scratch, so calling it again after a settings save does not add
// duplicates. Each action captures its own copy of the root text.
void TPlgPlayNext::FillRootFolderMenu() {
    if (!SorvMain || !SorvMain->AnimeFolders1) return;
    QMenu* menu = SorvMain->AnimeFolders1;
    menu->clear();
    for (const QString& root : PlgPlayNextRootFolders) {
        QAction* item = menu->addAction(root);
        item->setToolTip(root);
        item->setStatusTip(root);
        QObject::connect(item, &QAction::triggered, item, [root] { OpenFolderInExplorer(root); });
    }
}

// ---- events --------------------------------------------------------------------------------------

void TPlgPlayNext::PluginEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2,
                               const QString&) {
    // Held across every handler, since searches and scans let events run and may see the plug-in
    // released meanwhile.
    InUse use(this);
    switch (ev) {
    case EvSetAnimeFolderRequest:
        SetAnimeFolder(v1, st1);
        break;
    case EvAnimeListParsed:
        // The start-up scan runs at most once per login. StartUpChecked is set even without a
        // scan, so later list parses never scan, and it is reset only when the user logs off.
        if (PlgOpt_PlayNext_FindFilesCheckStartUp && !StartUpChecked) {
            StartUpChecked = true;
            FindNewEpisodes(PlgOpt_PlayNext_FindFilesStrictScan ? 1 : 2);
        }
        StartUpChecked = true;
        break;
    case EvMatchFound:
        // The last matched anime and episode become the base for the next play request.
        LastPlayedAnime.MyAnimeDB = v2;
        LastPlayedAnime.Ep = v1;
        if (SorvMain && SorvMain->PlayNext2) SorvMain->PlayNext2->setEnabled(true);
        break;
    case EvPlayNextRequest:
        // The next episode is the last one plus one: after a match on episode 5, this asks for
        // episode 6.
        playEpisode(LastPlayedAnime.MyAnimeDB, LastPlayedAnime.Ep + 1);
        break;
    case EvPlayEpisodeRequest:
        playEpisode(v1, v2);
        break;
    case EvPlayNextSearch:
        searchRequest(v1, v2, v3, st1, st2);
        break;
    case EvAnimeFolderFound:
        if (PlgOpt_PlayNext_AutoSetFileFolder) autoAssignFolder(v1, st1);
        break;
    case EvSettingsSaved:
        if (hkPnMouse != PlgOpt_PlayNext_HookMouse) ToggleMouseHook();
        FillRootFolderMenu();
        // The interval is set only when it changed, since setting it on an active QTimer restarts
        // it.
        if (FindNewEpsTimer.interval() != autoCheckInterval()) {
            FindNewEpsTimer.setInterval(autoCheckInterval());
            if (FindNewEpsTimer.interval() <= 0) FindNewEpsTimer.stop();
        }
        if (!PlgOpt_PlayNext_FindFilesAutoCheck)
            FindNewEpsTimer.stop();
        else if (!FindNewEpsTimer.isActive() && IsLoggedIn())
            armTimer();
        break;
    case EvLoggedIn:
        if (PlgOpt_PlayNext_FindFilesAutoCheck && !FindNewEpsTimer.isActive()) armTimer();
        break;
    case EvLoggingOff:
        FindNewEpsTimer.stop();
        StartUpChecked = false;
        break;
    // Re-arms the timer after each scan, unless auto-check was turned off or the user logged off
    // meanwhile.
    case EvNewEpisodesScanDone:
        if (PlgOpt_PlayNext_FindFilesAutoCheck && IsLoggedIn())
            armTimer();
        else
            FindNewEpsTimer.stop();
        break;
    case EvSetScanMode:
        FindNewEpisodes(v1);
        break;
    case EvPlayNextRehook:
        ToggleMouseHook();
        break;
    default:
        break;
    }
}

void TPlgPlayNext::PluginSignal(int, Plugins) {}

// ---- playing an episode --------------------------------------------------------------------------

void TPlgPlayNext::playEpisode(int id, int episode) {
    // Episode 0 is refused with a tray warning.
    if (episode == 0) {
        SendEvent(EvTrayNotify, 1, 1, 2500, QStringLiteral("Search Failed"),
                  QStringLiteral("Invalid Episode (0)"), QStringLiteral("btWarning"),
                  QStringLiteral("PlayNext Episode 0"));
        return;
    }
    if (!PlgAnimeListLoaded || !PlgAnimeList || id == 0 || !PlgAnimeList->IsADBidValid(id)) return;
    // An unknown episode count (an airing show) does not limit the episode: the count the list
    // keeps for it is only a guess.
    if (!PlgAnimeList->AnimeInfobyID_data_UnknownEps(id) && episode > PlgAnimeList->AnimeInfobyID_series_episodes(id))
        return;
    // An anime with airing status 3 is reported as a failed search without looking for any file.
    if (PlgAnimeList->AnimeInfobyID_series_airingstatus(id) == 3) {
        SendEvent(EvEpisodeSearchFailed, id, episode, 0, QString(), QString(), QString(),
                  QStringLiteral("PlayNext Not Aired"));
        return;
    }
    QString folder;
    QString file;
    // The playing file counts only for the same anime with a play state of at least lpsMediaBasic.
    const bool playingThis = PlgNowPlaying && PlgNowPlaying->NowPlaySet.MyAnimeDB == id &&
                             PlgNowPlaying->NowLivePlayStat >= lpsMediaBasic;
    const auto fromNowPlaying = [&] {
        if (!playingThis) return;
        folder = PlgNowPlaying->NowPlaySet.PlayingFolder;
        file = PlgNowPlaying->NowPlaySet.PlayingFile;
    };
    // With AutoSetFileFolder on, the stored folder is preferred over the playing file's folder;
    // with it off, the order is reversed.
    if (PlgOpt_PlayNext_AutoSetFileFolder) {
        folder = PlgAnimeList->AnimeInfobyID_AnimeFolder(id);
        if (folder.isEmpty()) fromNowPlaying();
    } else {
        fromNowPlaying();
        if (folder.isEmpty()) folder = PlgAnimeList->AnimeInfobyID_AnimeFolder(id);
    }
    const QString tag = QStringLiteral("PlayNext Search");
    // The third value picks the search: 1 searches the folder, 0 looks for the playing file in the
    // roots, and 2 walks every root.
    if (!folder.isEmpty())
        SendEvent(EvPlayNextSearch, id, episode, 1, folder, file, QString(), tag);
    else if (!file.isEmpty())
        SendEvent(EvPlayNextSearch, id, episode, 0, QString(), file, QString(), tag);
    else
        SendEvent(EvPlayNextSearch, id, episode, 2, QString(), QString(), QString(), tag);
}

void TPlgPlayNext::searchRequest(int id, int episode, int type, const QString& folder, const QString& file) {
    // A search or scan already running cancels this request, with a tray notice.
    if (BusySearching || scanning_) {
        SendEvent(EvTrayNotify, 1, 1, 2500, QStringLiteral("Search Plugin is Busy"),
                  QStringLiteral("Search Cancelled"), QStringLiteral("btError"),
                  QStringLiteral("PlayNext Busy"));
        return;
    }
    if (!listLoaded()) return;
    auto anime = std::make_unique<TAnime>();
    if (!PlgAnimeList->FillTAnime(*anime, id)) return;
    MySearch.TA = std::move(anime);
    MySearch.WantedEpisode = quint16(episode);
    MySearch.AFIndex = 0;
    MySearch.StartFolder = folder;
    MySearch.PlayingFile = file;
    MySearch.SearchType = quint8(type);
    BusySearching = true;
    SetStatusLabel(QStringLiteral("Searching episodes.."), 0, false, kOwner);

    // The finish step, on every way out.
    struct Finish {
        TPlgPlayNext* p;
        ~Finish() {
            p->MySearch = SearchStuff{};
            p->BusySearching = false;
            p->StopSignal = false;
            SetStatusLabel(QString(), 0, false, kOwner);
            p->ProcessFiles.clear();
        }
    };
    BusyGuard busy;
    Finish finish{this};
    runSearch();
}

void TPlgPlayNext::dropRaws(QStringList& files) const {
    // Raw releases are dropped only while the DontPlayRaws option is on.
    if (!PlgOpt_PlayNext_DontPlayRaws) return;
    files.removeIf([](const QString& path) { return IsRawRelease(ExtractFileName(path)); });
}

// Runs the search type as a state machine with at most three passes. Type 0 becomes 1 or 2, type 1
// falls back to 2 when nothing matches, and type 2 always ends the search.
void TPlgPlayNext::runSearch() {
    if (PlgPlayNextRootFolders.isEmpty()) {
        Dialogs::message(QStringLiteral("Please add anime root folders in the PlayNext Plugin Settings"),
                         QCoreApplication::applicationName());
        if (settingsOpener) settingsOpener();
        return;
    }
    // A copy: the list may change while the search lets events run.
    const QStringList roots = PlgPlayNextRootFolders;
    const int id = MySearch.TA->series_animedb_id;
    for (;;) {
        if (StopSignal) return;
        switch (MySearch.SearchType) {
        case 0: {
            FileSearchDone = false;
            for (const QString& root : roots) {
                if (FileSearchDone || StopSignal) break;
                ProcessFiles.clear();
                if (!FolderExists(root)) {
                    SendEvent(EvInvalidFolder, 0, 0, 0, root, QString(), QString(),
                              QStringLiteral("PlayNext Search"));
                    continue;
                }
                SearchFiles(ProcessFiles, root, MySearch.PlayingFile, 0, false, true, false, true);
                dropRaws(ProcessFiles);
            }
            // Exactly one file found by the playing file's name moves the search to that file's
            // folder. No files or several send it to a walk of all roots.
            if (ProcessFiles.size() == 1) {
                MySearch.StartFolder = ExtractFilePath(ProcessFiles.first());
                MySearch.SearchType = 1;
            } else {
                MySearch.SearchType = 2;
                MySearch.AFIndex = 0;
            }
            break;
        }
        case 1:
            ProcessFiles.clear();
            if (FolderExists(MySearch.StartFolder)) {
                FileSearchDone = false;
                SearchFiles(ProcessFiles, MySearch.StartFolder, QStringLiteral("*.*"), 0, false, true, true,
                            false);
                dropRaws(ProcessFiles);
            }
            SearchSuccess = false;
            if (matchFiles()) return;
            MySearch.SearchType = 2;
            MySearch.AFIndex = 0;
            break;
        default:
            for (MySearch.AFIndex = 0; MySearch.AFIndex < quint32(roots.size()) && !StopSignal;
                 ++MySearch.AFIndex) {
                const QString& root = roots[MySearch.AFIndex];
                ProcessFiles.clear();
                if (!FolderExists(root)) {
                    SendEvent(EvInvalidFolder, 0, 0, 0, root, QString(), QString(),
                              QStringLiteral("PlayNext Search"));
                    continue;
                }
                FileSearchDone = false;
                SearchFiles(ProcessFiles, root, QStringLiteral("*.*"), 0, false, true, false, false);
                dropRaws(ProcessFiles);
                if (matchFiles()) return;
            }
            if (!StopSignal)
                SendEvent(EvEpisodeSearchFailed, id, MySearch.WantedEpisode, 0, QString(), QString(),
                          QString(), QStringLiteral("PlayNext Not Found"));
            return;
        }
    }
}

bool TPlgPlayNext::matchFiles() {
    // Returns true only after a file was launched. An empty list, a stop request or no anime
    // returns false.
    if (ProcessFiles.isEmpty() || StopSignal || !MySearch.TA) return false;
    const int id = MySearch.TA->series_animedb_id;
    const int wanted = MySearch.WantedEpisode;
    QString hit;

    // Tags first: a file tagged with this anime and the wanted episode wins; files of another
    // episode (or unnumbered ones of a series with several episodes) drop out.
    for (qsizetype i = ProcessFiles.size() - 1; i >= 0 && hit.isEmpty(); --i) {
        const QString name = ExtractFileName(ProcessFiles[i]);
        NameEpSet tag;
        ParseMalTagId(name, tag);
        // A tag episode of "-1" is treated as no tag.
        if (tag.Ep != QLatin1String("-1") && tag.AnimeID == id && strToIntDef(tag.Ep, 0) == wanted) {
            hit = ProcessFiles[i];
            break;
        }
        NameEpSet parsed;
        ParseFileName(name, parsed);
        // Unnumbered files stay only for a series with exactly one episode.
        if ((parsed.UnNumbered && MySearch.TA->series_episodes != 1) || strToIntDef(parsed.Ep, -1) != wanted)
            ProcessFiles.removeAt(i);
    }
    // A file tagged for this anime is the hit; one tagged for another anime never plays.
    for (qsizetype i = 0; i < ProcessFiles.size() && hit.isEmpty();) {
        NameEpSet tag;
        ParseMalTagId(ExtractFileName(ProcessFiles[i]), tag);
        if (tag.Ep != QLatin1String("-1") && tag.AnimeID == id) {
            hit = ProcessFiles[i];
        } else if (tag.Ep != QLatin1String("-1")) {
            ProcessFiles.removeAt(i);
            continue;
        }
        ++i;
    }
    // With only tag ids allowed, untagged files never match by name.
    if (hit.isEmpty() && PlgOpt_Recognition_UseOnlyMALTAGIDs) return false;
    if (hit.isEmpty()) {
        std::vector<Candidate> candidates;
        for (const QString& path : std::as_const(ProcessFiles))
            candidates.emplace_back(path);
        const MatchRun runs[] = {exactRun(&TitleMatcher::Match1),
                                 exactRun(&TitleMatcher::Match2),
                                 exactRun(&TitleMatcher::Match5),
                                 exactRun(&TitleMatcher::Match6),
                                 wordRun(false),
                                 wordRun(true),
                                 exactRun(&TitleMatcher::Match7)};
        // Runs go from the strictest matcher to the loosest, and the first file matched by the
        // earliest run wins.
        for (const MatchRun& run : runs) {
            // A fresh matcher per run: a matcher's message box lets events run.
            const TitleMatcher m = matcher();
            for (const Candidate& c : candidates)
                if (run(m, c, id) == id) {
                    hit = c.path;
                    break;
                }
            if (!hit.isEmpty() || StopSignal) break;
        }
    }
    if (hit.isEmpty() || StopSignal) return false;

    const QString folder = ExtractFilePath(hit);
    const QString file = ExtractFileName(hit);
    // Handled by this plug-in through autoAssignFolder when AutoSetFileFolder is on, so the found
    // folder can be stored.
    SendEvent(EvAnimeFolderFound, id, 0, 0, folder, QString(), QString(), QStringLiteral("PlayNext Found"));
    SendEvent(EvEpisodeLaunched, id, wanted, 0, file, folder, QString(), QStringLiteral("PlayNext Launched"));
    StartEpisodeFile(hit);
    SearchSuccess = true;
    return true;
}

bool StartEpisodeFile(const QString& path) {
    // Without the custom player, the file opens as a local-file URL. With it, the player starts in
    // its own folder, and false is returned when the path is empty or is not a file.
    if (!PlgOpt_PlayNext_CustomPlayNextPlayer) return UrlOpener::open(QUrl::fromLocalFile(path));
    const QFileInfo player(PlgOpt_PlayNext_CustomPlayNextPlayerPath);
    if (PlgOpt_PlayNext_CustomPlayNextPlayerPath.isEmpty() || !player.isFile()) return false;
    return ProgramLauncher::start(player.absoluteFilePath(), {path}, player.absolutePath());
}

// ---- the new-episodes scan ----------------------------------------------------------------------

void TPlgPlayNext::FindNewEpisodes(int mode) {
    // Held for the whole scan, since the scan lets events run.
    InUse use(this);
    // Scans and searches never overlap: one started from inside another is dropped.
    if (scanning_ || BusySearching || released_) return;
    if (!listLoaded()) return;
    if (PlgPlayNextRootFolders.isEmpty()) {
        Dialogs::message(
            QStringLiteral("There are no root Anime folders setup to search. Add them in PlayNext plugin."),
            QCoreApplication::applicationName());
        return;
    }
    scanning_ = true;
    // Clears the scan flag and the stop request on every way out.
    struct Done {
        TPlgPlayNext* p;
        ~Done() {
            p->scanning_ = false;
            p->StopSignal = false;
        }
    } done{this};
    scan(mode);
}

void TPlgPlayNext::scan(int mode) {
    // Optional, so the busy state can be released at 727, before the lists are updated.
    std::optional<BusyGuard> busy;
    busy.emplace();
    SetStatusLabel(QStringLiteral("Searching..."), 0, false, kOwner);
    FileSearchDone = false;
    QStringList files;
    // A copy: the root list may change while the scan lets events run.
    const QStringList roots = PlgPlayNextRootFolders;
    for (const QString& root : roots) {
        if (StopSignal) break;
        if (FolderExists(root)) SearchFiles(files, root, QStringLiteral("*.*"), 0, false, true, false, false);
    }
    dropRaws(files);
    std::vector<Candidate> candidates;
    candidates.reserve(size_t(files.size()));
    for (const QString& path : std::as_const(files))
        candidates.emplace_back(path);

    SetStatusLabel(QStringLiteral("Clearing..."), 0, false, kOwner);
    SendEventCode(EvNewEpisodesScanStart, QStringLiteral("PlayNext Scan"));
    SorvaneApplication::pumpEvents();

    std::vector<MatchRun> runs = {exactRun(&TitleMatcher::Match2), exactRun(&TitleMatcher::Match5),
                                  exactRun(&TitleMatcher::Match6)};
    if (mode == 2) {
        runs.push_back(wordRun(false));
        runs.push_back(wordRun(true));
        runs.push_back(exactRun(&TitleMatcher::Match7));
    }
    const MatchRun first = exactRun(&TitleMatcher::Match1);
    std::optional<TitleMatcher> m;
    for (size_t i = 0; i < candidates.size() && !StopSignal; ++i) {
        const Candidate& c = candidates[i];
        if (c.clean.isEmpty()) continue;
        // Events run every 100 candidates, and the matcher is rebuilt then or when there is none.
        // Example: 250 files and 1200 entries show "Checking 300000..." at 0, then 180000 at 100.
        if (i % 100 == 0 || !m) {
            if (i % 100 == 0) {
                const qint64 entries = listLoaded() ? qint64(PlgAnimeList->CurrentAnimes.size()) : 0;
                SetStatusLabel(QStringLiteral("Checking ") +
                                   QString::number(qint64(candidates.size() - i) * entries) +
                                   QStringLiteral("..."),
                               0, false, kOwner);
                // A quit waiting for the scan ends it as the stop button does.
                if (!SorvaneApplication::pumpEvents() || StopSignal) break;
            }
            m.emplace(matcher()); // the list may have changed while events ran
        }
        int tagEpisode = 0;
        // Tag id -2 skips the file, -1 means no tag, and a positive id is the tagged anime with
        // its episode in tagEpisode.
        int id = m->MatchID(ExtractFileName(c.path), -1, tagEpisode);
        if (id == -2 || (id == -1 && PlgOpt_Recognition_UseOnlyMALTAGIDs)) continue;
        int episode = c.episode;
        // A tagged episode replaces the one parsed from the name.
        if (id > 0) {
            episode = tagEpisode;
        } else {
            // Match1 runs first, then the other runs in order until one returns something other
            // than -1. Mode 2 adds the word matchers and Match7.
            id = first(*m, c, 0);
            for (size_t r = 0; r < runs.size() && id == -1; ++r)
                id = runs[r](*m, c, 0);
        }
        if (id != -1)
            SendEvent(EvNewEpisodesFound, id, episode, 0, QString(), QString(), QString(),
                      QStringLiteral("PlayNext Scan"));
    }
    busy.reset();
    SetStatusLabel(QStringLiteral("Updating lists..."), 0, false, kOwner);
    SorvaneApplication::pumpEvents();
    SendEventCode(EvNewEpisodesScanDone, QStringLiteral("PlayNext Scan Done"));
    SetStatusLabel(QString(), 0, false, kOwner);
}

// ---- the middle-button watch ---------------------------------------------------------------------

void TPlgPlayNext::ToggleMouseHook() {
    // Flips the hook. A failed install leaves it off, while a failed removal is reported and the
    // hook still counts as off.
    QString error;
    if (!hkPnMouse) {
        if (mouseHook().install([this](quint32 time) { MiddleButtonUp(time); }, error))
            hkPnMouse = true;
        else
            Dialogs::message(error, QCoreApplication::applicationName(), Dialogs::Ok, Dialogs::IconError);
        return;
    }
    if (!mouseHook().remove(error))
        Dialogs::message(error, QCoreApplication::applicationName(), Dialogs::Ok, Dialogs::IconError);
    hkPnMouse = false;
}

void TPlgPlayNext::MiddleButtonUp(quint32 time) {
    InUse use(this);
    // The unsigned difference also holds across a wrap of the clock: a release at 100 after one at
    // 4294967000 is 396 ms apart. The first release never counts, and each release becomes the
    // reference for the next.
    const bool again = hookCalled_ && quint32(time - LastHookCall) <= kDoubleClickMs;
    hookCalled_ = true;
    LastHookCall = time;
    if (again) SendEventCode(EvPlayNextRequest, QStringLiteral("PlayNext Mouse"));
}
