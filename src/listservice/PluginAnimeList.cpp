/*
 * Keeps the user's anime list: the service's fetch is written as XML list text into
 * `HTMLParseStrings`, in the same node form as the cache file, so one parser reads both. Parsing
 * fills the scratch list `Animes`, which is merged into the live `CurrentAnimes` and regrouped by
 * status. Entries that the list settings leave out are held in `ExcludedAnimes`, and the cache
 * keeps them together with the blocked related shows. Three offline tables, unpacked at
 * construction, give names and related ids by line number. Bookmarks are stored in the settings as
 * single marked lines, and list events update live entries and start the deferred cache save.
 */
#include "listservice/PluginAnimeList.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <stdexcept>

#include "core/AppCore.h"
#include "core/Dialogs.h"
#include "core/LibraryXML2.h"
#include "core/MyStrStuff.h"
#include "core/PluginsEngine.h"
#include "core/ServiceAddresses.h"
#include "core/Settings.h"
#include "core/libunit.h"
#include "listservice/AiringText.h"
#include "listservice/ListGrouping.h"
#include "listservice/MALApi.Vars.h"
#include "listservice/MALApiV3.h"
#include "playback/PluginNowPlaying.h"
#include "playback/PluginPlayNext.h"
#include "ui/AnimePanels.h"
#include "ui/Bookmarks.h"

namespace {

// The length of the list text last read from or written to the cache: the next save makes room
// for about as much at once.
qsizetype lastListChars = 0;

// The cache file's name; `SaveAnimeListCache` appends it to `UserDir` as it stands.
const QString kCacheName = QStringLiteral("alist4.xml");

// The anime side's settings, handed to the shared list helpers that fetch, parse and remove
// entries.
constexpr ListSide kSide{"Anime", "PlgAnimeList", EvAnimeListLoading, EvAnimeListParsed, EvAnimeRemoved,
                         "RetrieveAnimeList2", "ParseAnimeList", true};

// Line id of a table (ids count from 1); empty outside the table.
QString tableLine(const QStringList& table, int id)
{
    // With a table of three lines, id 3 reads `table.at(2)`; id 0 or id 4 gives an empty string.
    if (id < 1 || id > table.size())
        return {};
    return table.at(id - 1);
}

// Takes the next "[|" ... "|]" field off the front of a side-list line. The first "|]" must not
// come before the first "[|"; the field is the text after the first two characters up to the
// next "|]", and the line continues after that marker.
bool takeField(QString& rest, QString& field)
{
    // For "[|12|][|3|]" the opening marker is at 0 and the end marker at 4; dropping two
    // characters leaves "12|][|3|]", the field is "12" and the rest is "[|3|]".
    const qsizetype open = rest.indexOf(QLatin1String("[|"));
    const qsizetype close = rest.indexOf(QLatin1String("|]"));
    if (open < 0 || close < 0 || close < open)
        return false;
    // The first two characters are dropped whatever they are, so the opening marker is expected at
    // the front of `rest`.
    rest.remove(0, 2);
    const qsizetype end = rest.indexOf(QLatin1String("|]"));
    if (end < 0)
        return false;
    field = rest.left(end);
    rest.remove(0, end + 2);
    return true;
}

// `value` is written even when the conversion fails (it is then 0), so callers read it only after
// a true result.
bool takeNumber(QString& rest, int& value)
{
    QString field;
    if (!takeField(rest, field) || !IsNumeric(field))
        return false;
    bool ok = false;
    value = field.toInt(&ok);
    return ok;
}

void sortRelatedList(QList<RelatedEntry>& list, RelatedSortType type)
{
    // A stable sort keeps entries with equal keys in their previous order. `rlStName` sorts by the
    // show's name, and every other type sorts by the parent's name.
    std::stable_sort(list.begin(), list.end(), [type](const RelatedEntry& a, const RelatedEntry& b) {
        // Keys compared ignoring the case of ASCII letters.
        const QString& x = type == rlStName ? a.ShowName : a.MainParentShowName;
        const QString& y = type == rlStName ? b.ShowName : b.MainParentShowName;
        return QString::compare(asciiLower(x), asciiLower(y)) < 0;
    });
}

// True when the fetched entry differs from the live one in anything the service reports. The
// numbers go first: they are cheaper to compare and change more often than the texts.
bool differs(const TAnime& a, const TAnime& b)
{
    // Local fields (folder, disk count, name override) are not compared, so a change made only
    // locally never counts as a difference.
    return a.my_watched_episodes != b.my_watched_episodes || a.my_score != b.my_score || a.my_status != b.my_status
        || a.my_rewatching != b.my_rewatching || a.series_type != b.series_type
        || a.series_episodes != b.series_episodes || a.data_RealEps != b.data_RealEps
        || a.series_airingstatus != b.series_airingstatus || a.apiSeasonYear != b.apiSeasonYear
        || a.data_hassynonym != b.data_hassynonym || a.data_UnknownEps != b.data_UnknownEps
        || a.series_start != b.series_start || a.series_end != b.series_end || a.my_start_date != b.my_start_date
        || a.my_finish_date != b.my_finish_date || a.my_last_updated != b.my_last_updated
        || !SameText(a.show_title, b.show_title) || !SameTexts(a.series_synonym, b.series_synonym)
        || !SameText(a.apiSeason, b.apiSeason) || !SameText(a.series_imageurl, b.series_imageurl)
        || !SameText(a.series_genres, b.series_genres) || !SameText(a.my_tags, b.my_tags);
}

// One "anime" node of the list text: the service's fields of an entry and, for the cache, its
// real episode count and local data. Alternative titles go out as one text, left out when null.
void writeAnimeNode(TLibXML2& xml, const TAnime& a, const QString& synonyms, bool cache)
{
    xml.WOpenSubNode(QStringLiteral("anime"));
    xml.WAddChildInt(QStringLiteral("series_animedb_id"), a.series_animedb_id);
    xml.WAddChild(QStringLiteral("series_title"), a.show_title, QString(), true);
    // A null `synonyms` leaves the node out, while an empty but non-null one writes an empty node;
    // `WriteAnimeListFile` passes null when the entry has no alternative titles.
    if (!synonyms.isNull())
        xml.WAddChild(QStringLiteral("series_synonyms"), synonyms, QString(), true);
    xml.WAddChildInt(QStringLiteral("series_type"), a.series_type);
    xml.WAddChildInt(QStringLiteral("series_episodes"), a.series_episodes);
    // The fetched list (`cache` false) has no real episode count and no local data; both are
    // written only into the cache and the export.
    if (cache)
        xml.WAddChildInt(QStringLiteral("series_Realepisodes"), a.data_RealEps);
    xml.WAddChildInt(QStringLiteral("series_status"), a.series_airingstatus);
    // Dates are stored as seconds, which `ParseAnimeNode` turns back with `CacheDateOfSeconds`.
    xml.WAddChildInt64(QStringLiteral("series_start"), CacheSecondsOfDate(a.series_start));
    xml.WAddChildInt64(QStringLiteral("series_end"), CacheSecondsOfDate(a.series_end));
    xml.WAddChild(QStringLiteral("apiSeason"), a.apiSeason);
    xml.WAddChildInt(QStringLiteral("apiSeasonYear"), a.apiSeasonYear);
    xml.WAddChild(QStringLiteral("series_image"), a.series_imageurl);
    xml.WAddChild(QStringLiteral("series_genres"), a.series_genres);
    xml.WAddChildInt(QStringLiteral("my_id"), a.my_id);
    xml.WAddChildInt(QStringLiteral("my_watched_episodes"), a.my_watched_episodes);
    // The user's own fields sit here; by `kAnimeItemOrder` they come between the watched count and
    // the disk count, ending with `my_last_updated`.
    WriteNodeUserFields(xml, a, QStringLiteral("my_rewatching"), a.my_rewatching);
    if (cache) {
        xml.WAddChildInt(QStringLiteral("pd_DiskEpisodes"), a.pd_DiskEpisodes);
        xml.WAddChild(QStringLiteral("pd_NameOverride"), a.pd_NameOverride);
    }
    xml.WCloseSubNode(QStringLiteral("anime"));
}

// The items of an "anime" node in the order writeAnimeNode writes them, so that a reader walks
// each node once.
const QStringList kAnimeItemOrder = {
    QStringLiteral("series_animedb_id"), QStringLiteral("series_title"),    QStringLiteral("series_synonyms"),
    QStringLiteral("series_type"),       QStringLiteral("series_episodes"), QStringLiteral("series_Realepisodes"),
    QStringLiteral("series_status"),     QStringLiteral("series_start"),    QStringLiteral("series_end"),
    QStringLiteral("apiSeason"),         QStringLiteral("apiSeasonYear"),   QStringLiteral("series_image"),
    QStringLiteral("series_genres"),     QStringLiteral("my_id"),           QStringLiteral("my_watched_episodes"),
    QStringLiteral("my_start_date"),     QStringLiteral("my_finish_date"),  QStringLiteral("my_score"),
    QStringLiteral("my_status"),         QStringLiteral("my_rewatching"),   QStringLiteral("my_tags"),
    QStringLiteral("my_last_updated"),   QStringLiteral("pd_DiskEpisodes"), QStringLiteral("pd_NameOverride")};

// The same for a "BlockedRelated" node.
const QStringList kBlockedRelatedItemOrder = {QStringLiteral("ShowName"), QStringLiteral("MainParentShowName"),
                                              QStringLiteral("ShowID"), QStringLiteral("MainParentShowID")};

// Tells the shared list templates (`TakeServiceFields`, `SortEntries`, `MergeIntoLive`,
// `GroupByStatus`, `EntryIds`) how to read an anime entry. The member pointers at the end let them
// reach the fields both sides share.
struct AnimeTraits {
    using Entry = TAnime;
    static int Id(const TAnime& a) { return a.series_animedb_id; }
    static int Status(const TAnime& a) { return a.my_status; }
    static int Compare(const TAnime& x, const TAnime& y) { return CompareAnimeDisplayName(x, y); }
    static bool Differs(const TAnime& live, const TAnime& parsed) { return differs(live, parsed); }
    // A changed entry keeps its local data: folder, disk count, name override with its keys.
    static void TakeChanged(TAnime& live, const TAnime& parsed) { live.Assign(parsed, true, true); }
    static void ResetAsCopy(TAnime& a) { a.ResetAsCopy(); }
    static constexpr auto IdField = &TAnime::series_animedb_id;
    static constexpr auto TitleField = &TAnime::show_title;
    static constexpr auto TypeField = &TAnime::series_type;
    static constexpr auto StartField = &TAnime::series_start;
    static constexpr auto EndField = &TAnime::series_end;
    static constexpr auto ImageField = &TAnime::series_imageurl;
};

// An entry of the user's list as the service's fetch gave it: the service's values as they
// came (the parse normalises them).
TAnime fetchedAnime(const TAnimeEntry& e)
{
    // Only the fields that exist for anime alone are set here; `TakeServiceFields` fills the
    // shared ones through the traits.
    TAnime a;
    a.series_episodes = e.num_episodes;
    a.series_airingstatus = e.status;
    a.apiSeason = e.start_season;
    a.apiSeasonYear = e.start_season_year;
    a.series_genres = e.genres;
    TakeServiceFields<AnimeTraits>(a, e);
    a.my_watched_episodes = e.User.num_watched_episodes;
    a.my_rewatching = e.User.is_rewatching;
    return a;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Offline tables

QStringList inflateOfflineTable(const QByteArray& packed)
{
    // The input is copied because decompression works in place. A damaged stream throws, and
    // neither `LoadLocalAnimeDB` nor the constructor catches it.
    QByteArray text = packed;
    if (!DecompressStreamInPlace(text))
        throw std::runtime_error("offline table: damaged zlib stream");
    // A UTF-8 byte order mark is dropped before decoding.
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    if (text.isEmpty())
        return {};
    // The lines end at every CR LF; a lone CR or LF stays inside its line. Every line ends in
    // CR LF, so the text after the last one is no line.
    const QString all = QString::fromUtf8(text);
    const QStringView view(all);
    QStringList lines;
    lines.reserve(text.count('\n') + 1);
    qsizetype start = 0;
    // For "a\r\nb\nc\r\n" the first LF follows CR, giving the line "a". The LF after "b" is not
    // preceded by CR and stays inside the line. The last LF gives "b\nc", so the result is ["a",
    // "b\nc"].
    for (qsizetype lf = view.indexOf(u'\n'); lf >= 0; lf = view.indexOf(u'\n', lf + 1)) {
        // `lf > start` keeps `lf - 1` inside the current line and never before index 0.
        if (lf > start && view[lf - 1] == u'\r') {
            lines.append(view.mid(start, lf - 1 - start).toString());
            start = lf + 1;
        }
    }
    // Text after the last CR LF is appended; only an empty tail is dropped, so a table whose last
    // line lacks CR LF keeps that line.
    lines.append(view.mid(start).toString());
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void TPlgAnimeList::LoadLocalAnimeDB()
{
    // Line n of each table belongs to anime id n (see `tableLine` and `ProcessRelatedList`).
    AnimeLocalGenres = inflateOfflineTable(packedOfflineTable(QStringLiteral("XG")));
    AnimeLocalNames = inflateOfflineTable(packedOfflineTable(QStringLiteral("XN")));
    AnimeLocalRelated = inflateOfflineTable(packedOfflineTable(QStringLiteral("XR")));
}

QString TPlgAnimeList::LocalDBQueryName(int id) const
{
    return tableLine(AnimeLocalNames, id);
}

QString TPlgAnimeList::AnimeInfoByID_Related(int id) const
{
    return tableLine(AnimeLocalRelated, id);
}

QString AnimeStatusToStr(int status)
{
    // `ListStatusCaption` gets the anime words for the two statuses that are named differently for
    // anime and manga.
    return ListStatusCaption(status, "Watching", "Plan to Watch");
}

// ---------------------------------------------------------------------------------------------
// Life cycle

TPlgAnimeList::TPlgAnimeList() : CacheSaveTimer([this] { SaveAnimeListCache(); })
{
    // The destructor compares this global with itself to tell whether a newer instance has taken
    // over the panels.
    PlgAnimeList = this;
    PrepareListTimer(ListTimer, [this] { RetrieveAnimeList2(); });
    // The airing timer runs once a minute, from `EvLoggedIn` to `EvLoggedOff`.
    AiringTimer.setInterval(60000);
    LoadLocalAnimeDB();
    PlgAnimeListLoaded = true;
    SendPluginSignal(SigPluginLoaded, PlugAnimeList);

    // The panels read the live list and send the user's bookmark commands back here.
    AnimePanelsData.Entries = &CurrentAnimes;
    AnimePanelsData.AiredEpisodes = [this](int id) { return GetAiredEpisodes(id); };
    AnimePanelsData.AnimeFolder = [this](int id) { return AnimeInfobyID_AnimeFolder(id); };
    AnimePanelsData.AddOrUpdateBookmark = [this](int id, int episode) { AddOrUpdateAnimeBookmark(id, episode); };
    AnimePanelsData.DeleteBookmark = [this](int id, int episode) { DeleteBookmark(id, episode); };
    AnimePanelsData.RedoBookmarksView = [this] { RedoBookmarksView(); };
    AnimePanelsData.AiringItems = &AiringItems;
    AnimePanelsData.Related = &RelatedShows;
    AnimePanelsData.BlockedRelated = &BlockedRelatedShows;
    AnimePanelsData.ProcessRelated = [this](const QString& filter) { ProcessRelatedList(filter); };
    AnimePanelsData.BlockRelated = [this](const RelatedEntry& e, int index) { BlockRelatedShowClick(e, index); };
    AnimePanelsData.UnblockRelated = [this](int index) { UnBlockRelatedShowClick(index); };
    AnimePanelsLoad();
    ApplyAnimeFilters();
    // A cache that is read is parsed with `FromCache` true, so local data and blocked related
    // shows are back before any fetch. `ReadListCache` also sets `lastListChars`.
    if (ReadListCache(kCacheName, HTMLParseStrings, lastListChars))
        ParseAnimeList(true);
}

TPlgAnimeList::~TPlgAnimeList()
{
    // The cache is saved first, while the live and excluded lists are still filled.
    SaveAnimeListCache();
    // A plug-in switched off is freed later; by then a new instance may own the panels.
    const bool newerInstance = PlgAnimeList && PlgAnimeList != this;
    // Only the instance still named by the global unloads the panels and resets their data. The
    // anime being played is carried over the reset.
    if (!newerInstance) {
        AnimePanelsUnload();
        const auto nowPlaying = AnimePanelsData.NowPlayingId;
        AnimePanelsData = {};
        AnimePanelsData.NowPlayingId = nowPlaying;
        PlgAnimeListLoaded = false;
    }
    *alive_ = false;
    ADataList.clear();
    ListTimer.stop();
    CacheSaveTimer.stop();
    AiringTimer.stop();
    EndListPlugin(this, PlgAnimeList, PlugAnimeList);
}

// ---------------------------------------------------------------------------------------------
// Fetch and parse

void TPlgAnimeList::RetrieveAnimeList2()
{
    // The fetch is given as a call for "@me"; the answer is read only when `RetrieveUserList`
    // returns true.
    if (RetrieveUserList(kSide, ListTimer, HTMLParseStrings, [] { MALApi->Api_GetUserAList(QStringLiteral("@me")); }))
        LoadSocketData();
}

void TPlgAnimeList::LoadSocketData()
{
    // Without the API object, `HTMLParseStrings` and the live list stay as they were.
    if (!MALApi)
        return;
    // The fetched entries are written in the cache's node form (without local data), so
    // `ParseAnimeList` reads a fetch and a cache alike.
    HTMLParseStrings = ServiceListText(MALApi->AList, [](TLibXML2& xml, const TAnimeEntry& e) {
        writeAnimeNode(xml, fetchedAnime(e), e.alt_titles.tmp_alt_synonyms, false);
    });
    ParseAnimeList(false);
}

bool TPlgAnimeList::ParseAnimeNode(TLibXML2& xml, int node, TAnime& a, bool FromCache)
{
    if (!xml.LoadNode(static_cast<quint32>(node)))
        return false;
    // Local fields come only from the cache. The name override is read before `BuildNameKeys`,
    // which `EvNameOverrideChanged` also reruns after changing it.
    if (FromCache) {
        a.pd_DiskEpisodes = xml.GetItemIntCase(QStringLiteral("pd_DiskEpisodes"));
        a.pd_NameOverride = xml.GetItem(QStringLiteral("pd_NameOverride"));
    }
    a.series_animedb_id = xml.GetItemIntCase(QStringLiteral("series_animedb_id"));
    // A node whose id is missing or 0 is dropped by `ReadEntryNodes`' callback.
    if (a.series_animedb_id == 0)
        return false;
    a.show_title = ReadNodeText(xml, QStringLiteral("series_title"), FromCache);
    // The keys are built before the synonyms, because `ReadNodeSynonyms` is given the display
    // name.
    a.BuildNameKeys();
    ReadNodeSynonyms(xml, FromCache, a, a.series_synonym, a.DisplayName());

    a.series_type = xml.GetItemIntCase(QStringLiteral("series_type"));
    // A missing type (0) becomes 1.
    if (a.series_type == 0)
        a.series_type = 1;
    // The real episode count is read only from the cache; the call also sets whether the episode
    // count is unknown.
    ReadNodeCount(xml, QStringLiteral("series_episodes"), QStringLiteral("series_Realepisodes"), FromCache,
                  a.series_episodes, a.data_RealEps, a.data_UnknownEps);

    a.series_airingstatus = xml.GetItemIntCase(QStringLiteral("series_status"));
    a.series_start = CacheDateOfSeconds(xml.GetItemInt64Case(QStringLiteral("series_start")));
    a.series_end = CacheDateOfSeconds(xml.GetItemInt64Case(QStringLiteral("series_end")));
    a.apiSeason = xml.GetItem(QStringLiteral("apiSeason"));
    a.apiSeasonYear = xml.GetItemInt(QStringLiteral("apiSeasonYear"));
    a.series_imageurl = xml.GetItemCase(QStringLiteral("series_image"));
    a.series_imageurl_simple = SimpleImageName(a.series_imageurl);
    a.series_genres = xml.GetItem(QStringLiteral("series_genres"));

    a.my_id = xml.GetItemIntCase(QStringLiteral("my_id"));
    // The watched count is read with the series' episode count, so `series_episodes` must be read
    // first.
    ReadNodeDoneCount(xml, QStringLiteral("my_watched_episodes"), a.my_watched_episodes, a.series_episodes);
    ReadNodeUserFields(xml, a, &TAnime::my_rewatching, QStringLiteral("my_rewatching"));
    return true;
}

void TPlgAnimeList::ParseAnimeList(bool FromCache, bool KeepUnlisted)
{
    ParseListText(kSide, HTMLParseStrings, [&](TLibXML2& xml) {
        Animes.clear();
        // The group counters start at zero; `GroupByStatus` counts them up again for each status.
        AC = AH = AP = ACP = ADP = 0;
        ListChanged = false;
        // `kAnimeItemOrder` lets the reader walk each node once; a node for which the callback
        // returns false is left out.
        ReadEntryNodes(xml, QStringLiteral("anime"), kAnimeItemOrder, Animes, [&](int n, TAnime& a) {
            if (!ParseAnimeNode(xml, n, a, FromCache))
                return false;
            // Related ids come from the offline table line of the entry's id.
            a.series_related = AnimeInfoByID_Related(a.series_animedb_id);
            return true;
        });
        // Only an import keeps the entries the file lacks; a fetch or a cache read replaces them.
        if (KeepUnlisted)
            AddUnlistedCopies();
        SortEntries<AnimeTraits>(Animes);

        // Entries that the list settings keep out of the live list bring their local data back.
        if (!ExcludedAnimes.empty()) {
            QHash<int, TAnime*> kept;
            for (const auto& e : ExcludedAnimes)
                kept.insert(e->series_animedb_id, e.get());
            for (auto& a : Animes) {
                if (TAnime* old = kept.value(a->series_animedb_id)) {
                    auto restored = std::make_unique<TAnime>();
                    restored->Assign(*old, false, false);
                    restored->Assign(*a, true, true);
                    a = std::move(restored);
                }
            }
            // After this point `ExcludedAnimes` is empty until a regroup fills it again.
            ExcludedAnimes.clear();
        }

        // `MergeAndRegroup` is given the live ids before the merge, the merge itself, the copy
        // back to scratch, the regroup and a way to read the ids afterwards. Its result becomes
        // `ListChanged`.
        ListChanged = MergeAndRegroup(
            EntryIds<AnimeTraits>(CurrentAnimes),
            [this] {
                MergeAnimes();
                return ListChanged;
            },
            [this] { CopyCurrentToAnimes(); }, [this] { BuildCurrentAnimes(); },
            [this] { return EntryIds<AnimeTraits>(CurrentAnimes); });
        // One match slot is kept for each live entry.
        AnimeMatches.resize(static_cast<qsizetype>(CurrentAnimes.size()));

        if (FromCache) {
            // A cache read replaces the blocked shows, while an import adds the file's shows to
            // those already blocked.
            if (!KeepUnlisted)
                BlockedRelatedShows.clear();
            xml.SetMainNode(QStringLiteral("BlockedRelated"));
            xml.SetItemOrder(kBlockedRelatedItemOrder);
            for (quint32 n = 1; n <= xml.Nodes; ++n) {
                if (!xml.LoadNode(n))
                    continue;
                RelatedEntry r;
                r.MainParentShowID = xml.GetItemIntCase(QStringLiteral("MainParentShowID"));
                // Parents in a group left out of the live list keep their blocked shows too.
                const bool excludedParent = std::any_of(ExcludedAnimes.begin(), ExcludedAnimes.end(), [&](const auto& e) {
                    return e->series_animedb_id == r.MainParentShowID;
                });
                // A blocked show is kept only when its parent is live or held in `ExcludedAnimes`
                // as it stands at this point.
                if (!IsADBidValid(r.MainParentShowID) && !excludedParent)
                    continue;
                r.ShowID = xml.GetItemIntCase(QStringLiteral("ShowID"));
                r.ShowName = xml.GetItemCase(QStringLiteral("ShowName"));
                r.MainParentShowName = xml.GetItemCase(QStringLiteral("MainParentShowName"));
                // The pair (show id, parent id) identifies a blocked show, so reading the same
                // file twice adds nothing twice.
                const bool known = std::any_of(BlockedRelatedShows.begin(), BlockedRelatedShows.end(), [&](const auto& b) {
                    return b.ShowID == r.ShowID && b.MainParentShowID == r.MainParentShowID;
                });
                if (!known)
                    BlockedRelatedShows.append(r);
            }
            SortBlockRelated(rlStName);
        }

        // The folders come from the PlayNext plug-in's settings, so they are applied only while
        // that plug-in is loaded.
        if (IsPluginLoaded(PlugPlayNext))
            ApplyAnimeFolders();
        // An open bookmarks window shows the titles of the list just read.
        RedoBookmarksView();
        return ListChanged;
    });
}

void TPlgAnimeList::AddUnlistedCopies()
{
    // The merge drops what the parsed list lacks; a full copy of every such entry (live or left
    // out by the list settings) keeps it, unchanged, with its local data.
    QSet<int> listed;
    for (const auto& a : Animes)
        listed.insert(a->series_animedb_id);
    for (const auto* list : {&CurrentAnimes, &ExcludedAnimes})
        for (const auto& a : *list) {
            if (listed.contains(a->series_animedb_id))
                continue;
            // The id is recorded as it is copied, so an id found in both lists is copied once,
            // from the live list.
            listed.insert(a->series_animedb_id);
            auto copy = std::make_unique<TAnime>();
            copy->Assign(*a, false, false);
            Animes.push_back(std::move(copy));
        }
}

void TPlgAnimeList::MergeAnimes()
{
    // Entries the service no longer lists leave the live list without an event, except the
    // anime being played.
    const int playing = PlgNowPlaying ? PlgNowPlaying->NowPlaySet.MyAnimeDB : 0;
    // The info panel is refreshed once the merge is done: its cover fetch lets other handlers
    // run, and none of them may find the live list half merged.
    bool panelChanged = false;
    // The callback only notes whether the anime shown in the info panel was among the entries it
    // is called for.
    if (MergeIntoLive<AnimeTraits>(CurrentAnimes, Animes, playing, [&panelChanged](TAnime& a) {
            if (a.series_animedb_id == AnimeInfoPanelID)
                panelChanged = true;
        }))
        ListChanged = true;
    if (panelChanged)
        RefreshAnimeInfoPanel();
}

void TPlgAnimeList::CopyCurrentToAnimes()
{
    // Live and then excluded entries all go back to scratch, so that `BuildCurrentAnimes` regroups
    // every entry.
    MoveLiveToScratch<AnimeTraits>(CurrentAnimes, Animes);
    for (auto& a : ExcludedAnimes)
        Animes.push_back(std::move(a));
    // The moved-from pointers are null, so the list is cleared.
    ExcludedAnimes.clear();
}

void TPlgAnimeList::BuildCurrentAnimes()
{
    // The anime being played stays in the live list whatever its group's setting says.
    const int playing = PlgNowPlaying ? PlgNowPlaying->NowPlaySet.MyAnimeDB : 0;
    // Each row pairs a status number with its include setting and its counter: 1 `AC`, 3 `AH`, 6
    // `AP`, 2 `ACP` and 4 `ADP`.
    GroupByStatus<AnimeTraits>(Animes, CurrentAnimes,
                               {{1, PlgOpt_AnimeList_IncludeCurrent, &AC},
                                {3, PlgOpt_AnimeList_IncludeOnHold, &AH},
                                {6, PlgOpt_AnimeList_IncludePlanToWatch, &AP},
                                {2, PlgOpt_AnimeList_IncludeComplete, &ACP},
                                {4, PlgOpt_AnimeList_IncludeDropped, &ADP}},
                               playing);
    // What no pass took keeps its local data for the cache.
    ExcludedAnimes = std::move(Animes);
    // A moved-from vector is cleared so that the next parse starts from an empty scratch list.
    Animes.clear();
}

void TPlgAnimeList::SaveAnimeListCache()
{
    // Without a profile folder there is no place for the cache (never the working folder).
    if (!UserDir.isEmpty())
        WriteAnimeListFile(UserDir + kCacheName);
}

bool TPlgAnimeList::WriteAnimeListFile(const QString& path) const
{
    // Live entries go first, then excluded ones, then the blocked related shows; `lastListChars`
    // sizes the text buffer and is updated by the write.
    return WriteListFile(path, lastListChars, [this](TLibXML2& xml) {
        auto write = [&xml](const TAnime& a) {
            // The synonyms are joined with ';' only when the entry has any; otherwise the null
            // text leaves the node out.
            writeAnimeNode(xml, a, a.data_hassynonym ? a.series_synonym.join(QLatin1Char(';')) : QString(), true);
        };
        for (const auto& a : CurrentAnimes)
            write(*a);
        for (const auto& a : ExcludedAnimes)
            write(*a);
        for (const RelatedEntry& r : BlockedRelatedShows) {
            xml.WOpenSubNode(QStringLiteral("BlockedRelated"), QString());
            xml.WAddChild(QStringLiteral("ShowName"), r.ShowName, QString(), true);
            xml.WAddChild(QStringLiteral("MainParentShowName"), r.MainParentShowName, QString(), true);
            xml.WAddChildInt(QStringLiteral("ShowID"), r.ShowID);
            xml.WAddChildInt(QStringLiteral("MainParentShowID"), r.MainParentShowID);
            xml.WCloseSubNode(QStringLiteral("BlockedRelated"));
        }
    });
}

void TPlgAnimeList::ExportAnimeXML()
{
    // The export is written by the same code as the cache, so it can be imported back with its
    // local data.
    ExportListFile(QStringLiteral("animelist.xml"), QStringLiteral("Export Anime List (for import)"),
                   [this](const QString& path) { return WriteAnimeListFile(path); });
}

void TPlgAnimeList::ImportXMLList()
{
    QString path;
    if (!Dialogs::chooseFile(Dialogs::Request::OpenFile, QStringLiteral("Select the EXTRACTED XML file (not gzipped)"),
                             QStringLiteral("XML files (*.xml)"), path))
        return;
    // The file holds the list in the form the export writes (the cache's form), local data
    // included; it is merged into the live list like a fetch, except that entries it does not
    // hold stay.
    TLibXML2 xml(path);
    xml.SetMainNode(QStringLiteral("anime"));
    // A file with no "anime" node changes nothing and is reported to the user.
    if (xml.Nodes == 0) {
        Dialogs::message(QStringLiteral("No anime list entries found in ") + path, QCoreApplication::applicationName());
        return;
    }
    // The file's text replaces the list text, so the next parse reads the imported file.
    HTMLParseStrings = xml.Data;
    // An import adds and updates entries; it removes none.
    ParseAnimeList(true, true);
}

// ---------------------------------------------------------------------------------------------
// Events

template <typename T, typename Entry>
T TPlgAnimeList::fieldOf(int id, T Entry::*field, T notFound) const
{
    // Each query's caller picks the value for an id that is not live: -1 for numbers, an empty
    // string or false.
    const TAnime* a = liveEntry(id);
    return a ? a->*field : notFound;
}

TAnime* TPlgAnimeList::liveEntry(int id) const
{
    // Found by a linear search of the live list; the pointer is valid until that list is rebuilt.
    const int i = GetIndexByAnimeID(id);
    return i < 0 ? nullptr : CurrentAnimes[static_cast<size_t>(i)].get();
}

void TPlgAnimeList::PluginEvent(int ev, int v1, int v2, int v3, const QString& st1, const QString& st2,
                                const QString& st3)
{
    switch (ev) {
    case EvAnimeDataWindowOpen:
        OpenAnimeDataWindow(v1);
        return;
    case EvAnimeDataWindowClose:
        // Closing a data window that is not held here is reported as an error.
        if (!FreeAnimeDataObject(v1))
            Dialogs::message(QStringLiteral("unexpected error (1)"), QCoreApplication::applicationName());
        return;
    case EvAnimeRemoved:
        // A removed anime loses its data window, and the event then goes on to `applyListEvent`.
        FreeAnimeDataObject(v1);
        break;
    default:
        break;
    }
    applyListEvent(ev, v1, v2, v3, st1, st2, st3);
    // An open data window of the anime shows the change.
    if (IsAnimeFieldUpdated(ev) || ev == EvNameOverrideChanged)
        if (TAnimeDataObject* o = AnimeDataObjectOf(v1))
            o->DataUpdated();
}

TAnimeDataObject* TPlgAnimeList::AnimeDataObjectOf(int id) const
{
    for (const auto& o : ADataList)
        if (o->AnimeID == id)
            return o.get();
    return nullptr;
}

bool TPlgAnimeList::FreeAnimeDataObject(int id)
{
    for (auto it = ADataList.begin(); it != ADataList.end(); ++it)
        if ((*it)->AnimeID == id) {
            // Out of the list first: whatever the object's destructor runs sees the list without it.
            std::unique_ptr<TAnimeDataObject> gone = std::move(*it);
            ADataList.erase(it);
            return true;
        }
    return false;
}

void TPlgAnimeList::OpenAnimeDataWindow(int id)
{
    // An anime's data window already held is only brought forward; a second one is never made.
    if (TAnimeDataObject* o = AnimeDataObjectOf(id)) {
        o->ADataWindow->showNormal();
        o->ADataWindow->raise();
        o->ADataWindow->activateWindow();
        return;
    }
    // Only a live anime gets a data window.
    if (!IsADBidValid(id))
        return;
    ADataList.push_back(std::make_unique<TAnimeDataObject>(id, false));
    TAnimeDataObject* o = ADataList.back().get();
    // Taken before the calls below, which wait for answers.
    const std::weak_ptr<bool> alive = alive_;
    o->ADataWindow->show();
    o->SetModeMediaLoading();
    o->ProcessLivePlay();
    // The refresh waits for answers: the window may have been closed (and the object freed), or
    // the plug-in itself, meanwhile.
    if (alive.expired() || AnimeDataObjectOf(id) != o)
        return;
    o->SetModeMediaFull();
    o->StartTimer();
}

void TPlgAnimeList::applyListEvent(int ev, int v1, int v2, int, const QString& st1, const QString& st2,
                                   const QString& st3)
{
    switch (ev) {
    case EvLoggedIn:
        // A second login does not restart a running airing timer.
        if (!AiringTimer.isActive())
            AiringTimer.start();
        return;
    case EvLoggedOff:
        AiringTimer.stop();
        return;
    case EvAnimeAdded:
    case EvAnimeListRefreshRequest:
        RetrieveAnimeList2();
        return;
    case EvAnimeListParsed:
        ProcessRelatedList(LastRelatedFilter);
        return;
    case EvNewEpisodesScanStart:
        ResetEpisodesCounters();
        return;
    case EvAnimeRemoved:
        ProcessRelatedList(LastRelatedFilter);
        return;
    case EvBookmarkAdded:
    case EvBookmarkDeleted:
        RedoBookmarksView();
        return;
    default:
        break;
    }

    // `a` is null for an id not in the live list; every case below checks it before use.
    TAnime* a = liveEntry(v1);
    // A change the service accepted, or an offline edit: the cache takes it once the event is
    // handled.
    if (a && (IsAnimeFieldUpdated(ev) || ev == EvAnimeDeleted))
        CacheSaveTimer.start();
    switch (ev) {
    case EvEpisodeUpdated:
        if (!a)
            return;
        // `TakeDoneCount` applies the new watched count `v2` using the series' episode count and
        // the unknown-count flag.
        TakeDoneCount(a->my_watched_episodes, a->series_episodes, a->data_UnknownEps, v2);
        TouchEntry(*a);
        return;
    case EvScoreUpdated:
        if (!a)
            return;
        a->my_score = v2;
        TouchEntry(*a);
        return;
    case EvStatusUpdated:
        if (!a)
            return;
        // Status 9 sets and status 10 clears the rewatching flag without touching `my_status`. For
        // example, 9 on a completed show leaves it completed and rewatching.
        if (v2 == 9)
            a->my_rewatching = true;
        else if (v2 == 10)
            a->my_rewatching = false;
        else
            a->my_status = v2;
        TouchEntry(*a);
        // The status decides the entry's group, so the live list is rebuilt.
        CopyCurrentToAnimes();
        BuildCurrentAnimes();
        return;
    case EvStartDateUpdated:
    case EvFinishDateUpdated:
        // `EventDate` reads the three texts into the chosen date; only a true result marks the
        // entry touched.
        if (a && EventDate(st1, st2, st3, ev == EvStartDateUpdated ? a->my_start_date : a->my_finish_date))
            TouchEntry(*a);
        return;
    case EvTagsUpdated:
        if (!a)
            return;
        a->my_tags = st1;
        TouchEntry(*a);
        return;
    case EvNewEpisodesFound:
        // The disk count only grows, up to the series' episode count unless that count is unknown.
        // With 12 episodes and 5 on disk, 8 is taken, while 13 is taken only for an unknown count.
        if (a && v2 > a->pd_DiskEpisodes && (v2 <= a->series_episodes || a->data_UnknownEps))
            a->pd_DiskEpisodes = v2;
        return;
    case EvTorrentDownloaded:
        // A download is kept within the series' count even when that count is unknown.
        if (a && v2 > a->pd_DiskEpisodes && v2 <= a->series_episodes)
            a->pd_DiskEpisodes = v2;
        return;
    case EvAnimeDeleted:
        if (!a) {
            // A deletion for an anime that is not live is reported and changes nothing.
            Dialogs::message(QStringLiteral("unexpected error (2)"), QCoreApplication::applicationName());
            return;
        }
        RemoveDeletedEntry(kSide, CurrentAnimes, v1, [this](int id) { return GetIndexByAnimeID(id); });
        return;
    case EvNameOverrideChanged:
        if (!a)
            return;
        a->pd_NameOverride = st1;
        // The name keys depend on the override, so they are rebuilt.
        a->BuildNameKeys();
        return;
    case EvAnimeFolderUpdated:
        if (a)
            a->pd_AnimeFolder = st1;
        return;
    default:
        return;
    }
}

void TPlgAnimeList::PluginSignal(int ev, Plugins plug)
{
    // Only the low seven bits of `plug` are compared, and folders are applied only when there is a
    // live list.
    if (ev == SigPluginLoaded && (plug & 0x7F) == PlugPlayNext && !CurrentAnimes.empty())
        ApplyAnimeFolders();
}

// ---------------------------------------------------------------------------------------------
// Queries

int TPlgAnimeList::GetIndexByAnimeID(int id) const
{
    // During shutdown every lookup fails, so all the `AnimeInfobyID_` queries return their
    // not-found values.
    if (ShuttingDown)
        return -1;
    for (size_t i = 0; i < CurrentAnimes.size(); ++i)
        if (CurrentAnimes[i]->series_animedb_id == id)
            return static_cast<int>(i);
    return -1;
}

bool TPlgAnimeList::IsADBidValid(int id) const
{
    return GetIndexByAnimeID(id) >= 0;
}

bool TPlgAnimeList::InUserList(int id) const
{
    // Entries that the list settings hide still count as being in the user's list.
    return IsADBidValid(id) || std::any_of(ExcludedAnimes.begin(), ExcludedAnimes.end(), [id](const auto& a) {
               return a->series_animedb_id == id;
           });
}

bool TPlgAnimeList::FillTAnime(TAnime& target, int id) const
{
    const TAnime* a = liveEntry(id);
    if (!a)
        return false;
    // The whole entry is copied, local data included.
    target.Assign(*a, false, false);
    return true;
}

QString TPlgAnimeList::AnimeInfobyID_series_title(int id) const
{
    const TAnime* a = liveEntry(id);
    return a ? a->DisplayName() : QString();
}

int TPlgAnimeList::AnimeInfobyID_series_episodes(int id) const
{
    return fieldOf(id, &TAnime::series_episodes, -1);
}

int TPlgAnimeList::AnimeInfobyID_series_airingstatus(int id) const
{
    return fieldOf(id, &TAnime::series_airingstatus, -1);
}

QString TPlgAnimeList::AnimeInfobyID_series_imageurl(int id, bool simple) const
{
    const TAnime* a = liveEntry(id);
    if (!a)
        return {};
    return simple ? a->series_imageurl_simple : a->series_imageurl;
}

int TPlgAnimeList::AnimeInfobyID_my_id(int id) const
{
    return fieldOf(id, &TAnime::my_id, -1);
}

int TPlgAnimeList::AnimeInfobyID_my_watched_episodes(int id) const
{
    return fieldOf(id, &TAnime::my_watched_episodes, -1);
}

int TPlgAnimeList::AnimeInfobyID_my_score(int id) const
{
    return fieldOf(id, &TAnime::my_score, -1);
}

int TPlgAnimeList::AnimeInfobyID_my_status(int id) const
{
    return fieldOf(id, &TAnime::my_status, -1);
}

QString TPlgAnimeList::AnimeInfobyID_my_tags(int id) const
{
    return fieldOf(id, &TAnime::my_tags, QString());
}

bool TPlgAnimeList::AnimeInfobyID_data_UnknownEps(int id) const
{
    return fieldOf(id, &TAnime::data_UnknownEps, false);
}

QString TPlgAnimeList::AnimeInfobyID_AnimeFolder(int id) const
{
    return fieldOf(id, &TAnime::pd_AnimeFolder, QString());
}

QString TPlgAnimeList::AnimeInfobyID_NameOverride(int id) const
{
    return fieldOf(id, &TAnime::pd_NameOverride, QString());
}

int TPlgAnimeList::GetAiredEpisodes(int id) const
{
    // -1 when the anime has no airing item.
    for (const AiringData& item : AiringItems)
        if (item.MalID == id)
            return item.LastAirEp;
    return -1;
}

QString TPlgAnimeList::GetAiringEta(int id) const
{
    for (const AiringData& item : AiringItems)
        if (item.MalID == id)
            return item.Eta;
    // The text "unknown" is returned when no airing item names the anime.
    return QStringLiteral("unknown");
}

QString TPlgAnimeList::GetAiringCaption(int id) const
{
    const int status = AnimeInfobyID_series_airingstatus(id);
    // An unknown episode count is passed as a total of -1.
    const int total = AnimeInfobyID_data_UnknownEps(id) ? -1 : AnimeInfobyID_series_episodes(id);
    return AiringCaptionText(status, GetAiredEpisodes(id), total, GetAiringEta(id));
}

void TPlgAnimeList::ResetEpisodesCounters()
{
    // Disk counts restart at 0 so that the scan's `EvNewEpisodesFound` events can count up again.
    for (auto& a : CurrentAnimes)
        a->pd_DiskEpisodes = 0;
}

void TPlgAnimeList::OpenMALInfoPage(int id) const
{
    OpenURL(ServiceAddresses::malWebUrl() + QStringLiteral("/anime/") + QString::number(id)
            + QStringLiteral("?referer=sorvane"));
}

// ---------------------------------------------------------------------------------------------
// Bookmarks

bool TPlgAnimeList::DecodeAnimeBookmarkStorage(const QString& item, int& AnID, int& Ep, QString& comment)
{
    // "[|12|][|3|][|good|]" gives id 12, episode 3 and comment "good". The outputs are written
    // only when all three fields are read.
    QString rest = item;
    int id = 0, ep = 0;
    QString text;
    if (!takeNumber(rest, id) || !takeNumber(rest, ep) || !takeField(rest, text))
        return false;
    AnID = id;
    Ep = ep;
    comment = text;
    return true;
}

int TPlgAnimeList::FindAnimeBookmark(int id, int episode, QString& comment) const
{
    // The first line that matches both the id and the episode wins; its index is returned and its
    // comment is set.
    for (qsizetype i = 0; i < PlgAnimeListBookmarks.size(); ++i) {
        int anId = 0, ep = 0;
        QString text;
        if (DecodeAnimeBookmarkStorage(PlgAnimeListBookmarks.at(i), anId, ep, text) && anId == id && ep == episode) {
            comment = text;
            return static_cast<int>(i);
        }
    }
    return -1;
}

void TPlgAnimeList::AddOrUpdateAnimeBookmark(int ID, int Ep)
{
    // Bookmarks are edited only while the anime panels plug-in is loaded.
    if (!IsPluginLoaded(PlugAnimePanels)) {
        Dialogs::message(QStringLiteral("Animelist plugin is disabled."), QCoreApplication::applicationName());
        return;
    }
    QString comment;
    // The line is looked up by the episode before the user edits it. If the episode is changed
    // from 3 to 5, the line for episode 3 is rewritten as episode 5.
    const int existing = FindAnimeBookmark(ID, Ep, comment);
    QString episode = QString::number(Ep);
    if (!Dialogs::prompt(QStringLiteral("Add or update bookmark"), QStringLiteral("Episode"), episode))
        return;
    if (!Dialogs::prompt(QStringLiteral("Add or update bookmark"), QStringLiteral("Comments"), comment))
        return;
    bool ok = false;
    const int newEp = episode.toInt(&ok);
    // The episode text must pass both `IsNumeric` and `toInt`; cancelling either prompt or giving
    // a bad number changes nothing.
    if (!IsNumeric(episode) || !ok)
        return;
    // The comment is stored between markers on one line: a line break or an end marker inside
    // it would cut the bookmark on reading.
    comment.replace(QLatin1Char('\r'), QLatin1Char(' '));
    comment.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The removal repeats because removing a marker can form a new one: "||]]" becomes "|]", which
    // the next pass removes.
    while (comment.contains(QLatin1String("|]")))
        comment.remove(QLatin1String("|]"));

    const QString line = QStringLiteral("[|") + QString::number(ID) + QStringLiteral("|][|") + QString::number(newEp)
        + QStringLiteral("|][|") + comment + QStringLiteral("|]");
    if (existing >= 0)
        PlgAnimeListBookmarks[existing] = line;
    else
        PlgAnimeListBookmarks.append(line);
    // The bookmarks are saved at once, and the event then redraws an open bookmarks window.
    SaveSettings(true, ListBookmarks, false);
    SendEvent(EvBookmarkAdded, ID, newEp, 0, comment, QString(), QString(), QStringLiteral("PlgAnimeList"));
}

void TPlgAnimeList::DeleteBookmark(int AnID, int Ep)
{
    QString comment;
    const int i = FindAnimeBookmark(AnID, Ep, comment);
    if (i < 0)
        return;
    PlgAnimeListBookmarks.removeAt(i);
    SaveSettings(true, ListBookmarks, false);
    SendEvent(EvBookmarkDeleted, AnID, Ep, 0, QString(), QString(), QString(), QStringLiteral("PlgAnimeList"));
}

void TPlgAnimeList::RedoBookmarksView()
{
    TEpisodeBookmarks* window = EpisodeBookmarks;
    // With no window, or no live list to name the shows, nothing is redrawn.
    if (!window || CurrentAnimes.empty())
        return;
    window->ABookmarksListview->clear();
    for (const QString& line : PlgAnimeListBookmarks) {
        int id = 0, episode = 0;
        QString comment;
        if (!DecodeAnimeBookmarkStorage(line, id, episode, comment))
            continue;
        // A bookmark whose anime is not live shows as an "Invalid Entry" row with id -1.
        if (IsADBidValid(id))
            window->AddRow(QString::number(id), AnimeInfobyID_series_title(id), QString::number(episode), comment);
        else
            window->AddRow(QStringLiteral("-1"), QStringLiteral("Invalid Entry"), QString(), QString());
    }
}

// ---------------------------------------------------------------------------------------------
// Related shows

void TPlgAnimeList::ProcessRelatedList(const QString& Filter)
{
    LastRelatedFilter = Filter;
    // The offer is rebuilt from scratch on each call, and the filter is kept for later rebuilds.
    RelatedShows.clear();
    QSet<int> live, blocked, listed;
    for (const auto& a : CurrentAnimes)
        live.insert(a->series_animedb_id);
    // What the list settings hide is the user's too: never offered as a show to add.
    for (const auto& a : ExcludedAnimes)
        blocked.insert(a->series_animedb_id);
    for (const RelatedEntry& b : BlockedRelatedShows)
        blocked.insert(b.ShowID);
    // Line n of the related table lists the ids related to anime n; only live anime are parents.
    for (qsizetype n = 1; n <= AnimeLocalRelated.size(); ++n) {
        const int parent = static_cast<int>(n);
        if (!live.contains(parent))
            continue;
        const QString parentName = LocalDBQueryName(parent);
        const QStringList ids = AnimeLocalRelated.at(n - 1).split(QLatin1Char(','));
        for (const QString& piece : ids) {
            bool ok = false;
            const int id = piece.trimmed().toInt(&ok);
            // An id is offered once, and never when it is live, hidden by the settings or blocked.
            if (!ok || listed.contains(id) || live.contains(id) || blocked.contains(id))
                continue;
            const QString name = LocalDBQueryName(id);
            // An empty filter keeps every show; otherwise the show is kept when `InStrNoCase`
            // passes for its name or its parent's name.
            if (!Filter.isEmpty() && !InStrNoCase(Filter, name) && !InStrNoCase(Filter, parentName))
                continue;
            listed.insert(id);
            RelatedShows.append(RelatedEntry {id, name, parent, parentName});
        }
    }
    SortRelated(rlStName);
}

void TPlgAnimeList::BlockRelatedShowClick(const RelatedEntry& Entry, int EntryIndex)
{
    // Blocking removes the row by index without rebuilding the offer; the block is saved with the
    // cache.
    BlockedRelatedShows.append(Entry);
    if (EntryIndex >= 0 && EntryIndex < RelatedShows.size())
        RelatedShows.removeAt(EntryIndex);
}

void TPlgAnimeList::UnBlockRelatedShowClick(int EntryIndex)
{
    if (EntryIndex >= 0 && EntryIndex < BlockedRelatedShows.size())
        BlockedRelatedShows.removeAt(EntryIndex);
    // The offer is rebuilt so that an unblocked show can appear again.
    ProcessRelatedList(LastRelatedFilter);
}

void TPlgAnimeList::SortRelated(RelatedSortType SortType)
{
    sortRelatedList(RelatedShows, SortType);
}

void TPlgAnimeList::SortBlockRelated(RelatedSortType SortType)
{
    sortRelatedList(BlockedRelatedShows, SortType);
}

// ---------------------------------------------------------------------------------------------
// Local folders

void TPlgAnimeList::ApplyAnimeFolders()
{
    // Lines that `ParseAnimeFolderLine` rejects, and ids that are not live, are skipped; the last
    // line for an id wins.
    for (const QString& line : PlgPlayNextFolders) {
        int id = 0;
        QString folder;
        if (!ParseAnimeFolderLine(line, id, folder))
            continue;
        if (TAnime* a = liveEntry(id))
            a->pd_AnimeFolder = folder;
    }
}
