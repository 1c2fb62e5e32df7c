/*
 * Keeps the user's manga list for the manga panels. On construction it parses the cached list
 * text, then fetches the list from the service and writes the fetched entries into the same XML
 * list text the cache uses. Each parse fills the scratch list Mangas, sorts it and merges it into
 * the live CurrentMangas. Regrouping moves the live and excluded entries back into Mangas and
 * passes them by status into CurrentMangas; groups the settings leave out stay in ExcludedMangas.
 * Result events edit live entries and start the cache saver, and a status change regroups at once.
 */
#include "listservice/PluginMangaList.h"

#include <algorithm>
#include "listservice/TAnimeObject.h"

#include <QCoreApplication>

#include "core/AppCore.h"
#include "core/Dialogs.h"
#include "core/LibraryXML2.h"
#include "core/MyStrStuff.h"
#include "core/PluginsEngine.h"
#include "core/Settings.h"
#include "core/libunit.h"
#include "listservice/ListGrouping.h"
#include "listservice/MALApi.Vars.h"
#include "listservice/MALApiV3.h"
#include "ui/MangaPanels.h"

namespace {

// The length of the list text last read from or written to the cache: the next save makes room
// for about as much at once.
qsizetype lastListChars = 0;

// The cache file's name: it is read at construction and saved as UserDir plus this name.
const QString kCacheName = QStringLiteral("mlist4.xml");

// The manga side's names, event numbers and method names, handed to the shared list routines
// (RetrieveUserList, ParseListText, RemoveDeletedEntry).
constexpr ListSide kSide{"Manga", "PlgMangaList", EvMangaListLoading, EvMangaListParsed, EvMangaRemoved,
                         "RetrieveMangaList2", "ParseMangaList", false};

// True when the fetched entry differs from the live one in anything the service reports (the
// time of the last change aside).
bool differs(const TManga& a, const TManga& b)
{
    // The folder set locally, the list-entry id and the derived name keys are not compared, so a
    // change in them alone does not count as a difference.
    return a.manga_title != b.manga_title || a.manga_series_synonym != b.manga_series_synonym
        || a.manga_series_type != b.manga_series_type || a.manga_chapters != b.manga_chapters
        || a.manga_volumes != b.manga_volumes || a.data_RealChaps != b.data_RealChaps
        || a.data_RealVols != b.data_RealVols || a.manga_publishing_status != b.manga_publishing_status
        || a.manga_series_start != b.manga_series_start || a.manga_series_end != b.manga_series_end
        || a.manga_series_imageurl != b.manga_series_imageurl || a.data_hassynonym != b.data_hassynonym
        || a.my_read_chapters != b.my_read_chapters || a.my_read_volumes != b.my_read_volumes
        || a.my_start_date != b.my_start_date || a.my_finish_date != b.my_finish_date || a.my_score != b.my_score
        || a.my_status != b.my_status || a.my_rereading != b.my_rereading || a.my_tags != b.my_tags
        || a.data_UnknownChaps != b.data_UnknownChaps || a.data_UnknownVols != b.data_UnknownVols;
}

// Tells the shared list templates (TakeServiceFields, SortEntries, MergeIntoLive, GroupByStatus,
// EntryIds) how to handle a TManga: its id and status, the title order, the change test, how
// changes are taken, and member pointers to the common series fields.
struct MangaTraits {
    using Entry = TManga;
    static int Id(const TManga& m) { return m.manga_mangadb_id; }
    static int Status(const TManga& m) { return m.my_status; }
    static int Compare(const TManga& x, const TManga& y) { return CompareMangaTitle(x, y); }
    static bool Differs(const TManga& live, const TManga& parsed) { return differs(live, parsed); }
    static void TakeChanged(TManga& live, const TManga& parsed) { live.Assign(parsed); }
    static void ResetAsCopy(TManga& m) { m.ResetAsCopy(); }
    static constexpr auto IdField = &TManga::manga_mangadb_id;
    static constexpr auto TitleField = &TManga::manga_title;
    static constexpr auto TypeField = &TManga::manga_series_type;
    static constexpr auto StartField = &TManga::manga_series_start;
    static constexpr auto EndField = &TManga::manga_series_end;
    static constexpr auto ImageField = &TManga::manga_series_imageurl;
};

// One "manga" node of the list text. A fetched list carries the service's values as they came
// (publishing status included); the cache adds the real chapter and volume counts. The
// alternative titles go out as one text, left out when null.
void writeMangaNode(TLibXML2& xml, const TManga& m, const QString& synonyms, int publishingStatus, bool cache)
{
    // Fetch and cache use this one writer, so a single parse reads both.
    xml.WOpenSubNode(QStringLiteral("manga"));
    xml.WAddChildInt(QStringLiteral("series_mangadb_id"), m.manga_mangadb_id);
    xml.WAddChild(QStringLiteral("series_title"), m.manga_title, QString(), true);
    if (!synonyms.isNull())
        xml.WAddChild(QStringLiteral("series_synonyms"), synonyms, QString(), true);
    xml.WAddChildInt(QStringLiteral("series_type"), m.manga_series_type);
    xml.WAddChildInt(QStringLiteral("series_chapters"), m.manga_chapters);
    xml.WAddChildInt(QStringLiteral("series_volumes"), m.manga_volumes);
    // Only the cache carries the real counts; a fetched list leaves them out, and the parse reads
    // them only when FromCache is set.
    if (cache) {
        xml.WAddChildInt(QStringLiteral("series_Realchapters"), m.data_RealChaps);
        xml.WAddChildInt(QStringLiteral("series_Realvolumes"), m.data_RealVols);
    }
    // The caller passes the service's value: a fetch passes it as it came, and the cache writer
    // subtracts the in-memory 20 again.
    xml.WAddChildInt(QStringLiteral("series_status"), publishingStatus);
    // Dates go out as seconds; the parse turns them back with CacheDateOfSeconds.
    xml.WAddChildInt64(QStringLiteral("series_start"), CacheSecondsOfDate(m.manga_series_start));
    xml.WAddChildInt64(QStringLiteral("series_end"), CacheSecondsOfDate(m.manga_series_end));
    xml.WAddChild(QStringLiteral("series_image"), m.manga_series_imageurl);
    xml.WAddChildInt(QStringLiteral("my_id"), m.my_id);
    xml.WAddChildInt(QStringLiteral("my_read_chapters"), m.my_read_chapters);
    xml.WAddChildInt(QStringLiteral("my_read_volumes"), m.my_read_volumes);
    WriteNodeUserFields(xml, m, QStringLiteral("my_rereading"), m.my_rereading);
    xml.WCloseSubNode(QStringLiteral("manga"));
}

// The items of a "manga" node in the order writeMangaNode writes them, so that a reader walks
// each node once.
const QStringList kMangaItemOrder = {
    QStringLiteral("series_mangadb_id"),   QStringLiteral("series_title"),       QStringLiteral("series_synonyms"),
    QStringLiteral("series_type"),         QStringLiteral("series_chapters"),    QStringLiteral("series_volumes"),
    QStringLiteral("series_Realchapters"), QStringLiteral("series_Realvolumes"), QStringLiteral("series_status"),
    QStringLiteral("series_start"),        QStringLiteral("series_end"),         QStringLiteral("series_image"),
    QStringLiteral("my_id"),               QStringLiteral("my_read_chapters"),   QStringLiteral("my_read_volumes"),
    QStringLiteral("my_start_date"),       QStringLiteral("my_finish_date"),     QStringLiteral("my_score"),
    QStringLiteral("my_status"),           QStringLiteral("my_rereading"),       QStringLiteral("my_tags"),
    QStringLiteral("my_last_updated")};

// An entry of the user's list as the service's fetch gave it: the service's values as they
// came (the parse normalises them).
TManga fetchedManga(const TMangaEntry& e)
{
    // The series and user fields the two list kinds share are filled by TakeServiceFields through
    // MangaTraits; only the chapter, volume and re-reading values are set here.
    TManga m;
    m.manga_chapters = e.num_chapters;
    m.manga_volumes = e.num_volumes;
    TakeServiceFields<MangaTraits>(m, e);
    m.my_read_chapters = e.User.num_chapters_read;
    m.my_read_volumes = e.User.num_volumes_read;
    m.my_rereading = e.User.is_rereading;
    return m;
}

} // namespace

QString MangaStatusToStr(int status)
{
    // Gives the manga names for statuses 1 and 6; the other captions come from the shared helper.
    return ListStatusCaption(status, "Reading", "Plan to Read");
}

// ---------------------------------------------------------------------------------------------
// Life cycle

TPlgMangaList::TPlgMangaList() : CacheSaveTimer([this] { SaveMangaListCache(); })
{
    // The global is set before the loaded signal goes out and before the panels and the cache
    // parse run.
    PlgMangaList = this;
    PrepareListTimer(ListTimer, [this] { RetrieveMangaList2(); });
    PlgMangaListLoaded = true;
    SendPluginSignal(SigPluginLoaded, PlugMangaList);
    MangaPanelsLoad();
    // The cache is parsed with FromCache true, so the list shows before any fetch; the read also
    // records lastListChars for the next save.
    if (ReadListCache(kCacheName, HTMLParseStrings, lastListChars))
        ParseMangaList(true);
}

TPlgMangaList::~TPlgMangaList()
{
    // A plug-in switched off is freed later; by then a new instance may own the panels.
    const bool newerInstance = PlgMangaList && PlgMangaList != this;
    // Only the instance still registered unloads the panels and clears the loaded flag; an older
    // one being freed leaves them to the newer.
    if (!newerInstance) {
        MangaPanelsUnload();
        PlgMangaListLoaded = false;
    }
    ListTimer.stop();
    CacheSaveTimer.stop();
    // The timers stop first; the last save then writes the list as it stands.
    SaveMangaListCache();
    EndListPlugin(this, PlgMangaList, PlugMangaList);
}

// ---------------------------------------------------------------------------------------------
// Fetch and parse

void TPlgMangaList::RetrieveMangaList2()
{
    // The lambda is the fetch; LoadMangaSocketData runs only when RetrieveUserList returns true.
    if (RetrieveUserList(kSide, ListTimer, HTMLParseStrings, [] { MALApi->Api_GetUserMList(QStringLiteral("@me")); }))
        LoadMangaSocketData();
}

void TPlgMangaList::LoadMangaSocketData()
{
    // Without the API client there is nothing to convert.
    if (!MALApi)
        return;
    // Written with cache false: no real counts, and the publishing status exactly as the service
    // gave it.
    HTMLParseStrings = ServiceListText(MALApi->MList, [](TLibXML2& xml, const TMangaEntry& e) {
        writeMangaNode(xml, fetchedManga(e), e.alt_titles.tmp_alt_synonyms, e.status, false);
    });
    ParseMangaList(false);
}

bool TPlgMangaList::ParseMangaNode(TLibXML2& xml, int node, TManga& m, bool FromCache)
{
    // A false return drops the node from the parsed list, as does a zero id.
    if (!xml.LoadNode(static_cast<quint32>(node)))
        return false;
    m.manga_mangadb_id = xml.GetItemIntCase(QStringLiteral("series_mangadb_id"));
    if (m.manga_mangadb_id == 0)
        return false;
    m.manga_title = ReadNodeText(xml, QStringLiteral("series_title"), FromCache);
    m.BuildNameKeys();
    ReadNodeSynonyms(xml, FromCache, m, m.manga_series_synonym, m.manga_title);

    // A type of zero or less becomes 1, e.g. a missing item read as 0 gives type 1.
    m.manga_series_type = xml.GetItemIntCase(QStringLiteral("series_type"));
    if (m.manga_series_type <= 0)
        m.manga_series_type = 1;

    // The totals are read before the read counts, because ReadNodeDoneCount takes the total as its
    // bound.
    ReadNodeCount(xml, QStringLiteral("series_chapters"), QStringLiteral("series_Realchapters"), FromCache,
                  m.manga_chapters, m.data_RealChaps, m.data_UnknownChaps);
    ReadNodeCount(xml, QStringLiteral("series_volumes"), QStringLiteral("series_Realvolumes"), FromCache,
                  m.manga_volumes, m.data_RealVols, m.data_UnknownVols);

    // In memory the publishing status is the service's value plus 20.
    m.manga_publishing_status = xml.GetItemIntCase(QStringLiteral("series_status")) + 20;
    m.manga_series_start = CacheDateOfSeconds(xml.GetItemInt64Case(QStringLiteral("series_start")));
    m.manga_series_end = CacheDateOfSeconds(xml.GetItemInt64Case(QStringLiteral("series_end")));
    m.manga_series_imageurl = xml.GetItemCase(QStringLiteral("series_image"));
    // The short image name is what the simple image query returns.
    m.manga_series_imageurl_simple = SimpleImageName(m.manga_series_imageurl);

    m.my_id = xml.GetItemIntCase(QStringLiteral("my_id"));
    ReadNodeDoneCount(xml, QStringLiteral("my_read_chapters"), m.my_read_chapters, m.manga_chapters);
    ReadNodeDoneCount(xml, QStringLiteral("my_read_volumes"), m.my_read_volumes, m.manga_volumes);
    ReadNodeUserFields(xml, m, &TManga::my_rereading, QStringLiteral("my_rereading"));
    return true;
}

void TPlgMangaList::ParseMangaList(bool FromCache)
{
    ParseListText(kSide, HTMLParseStrings, [&](TLibXML2& xml) {
        Mangas.clear();
        // The counters restart at zero; BuildCurrentMangas adds to them through the pointers it
        // hands GroupByStatus.
        AC = AH = AP = ACP = ADP = 0;
        ReadEntryNodes(xml, QStringLiteral("manga"), kMangaItemOrder, Mangas,
                       [&](int n, TManga& m) { return ParseMangaNode(xml, n, m, FromCache); });
        // Sorted by title before the merge, so the live list keeps that order.
        SortEntries<MangaTraits>(Mangas);
        // The parsed list holds the entries the list settings left out as well.
        ExcludedMangas.clear();

        // Takes the live ids before and after, and the merge, copy-back and regroup steps as
        // callbacks; its result is what the parse reports as changed.
        const bool changed = MergeAndRegroup(
            EntryIds<MangaTraits>(CurrentMangas), [this] { return MergeMangas(); },
            [this] { CopyCurrentToMangas(); }, [this] { BuildCurrentMangas(); },
            [this] { return EntryIds<MangaTraits>(CurrentMangas); });
        // MangaMatches holds one slot per live entry, so it is resized whenever the live list may
        // have changed size.
        MangaMatches.resize(static_cast<qsizetype>(CurrentMangas.size()));
        return changed;
    });
}

bool TPlgMangaList::MergeMangas()
{
    // Every entry the service no longer lists leaves the live list silently. The info panel is
    // refreshed once the merge is done: its cover fetch lets other handlers run.
    bool panelChanged = false;
    // The info panel's id is kept as text, so the entry's number is compared as a string; the
    // refresh waits until the merge ends.
    const bool changed = MergeIntoLive<MangaTraits>(CurrentMangas, Mangas, 0, [&panelChanged](TManga& m) {
        if (QString::number(m.manga_mangadb_id) == MangaInfoPanelID)
            panelChanged = true;
    });
    if (panelChanged)
        RefreshMangaInfoPanel();
    return changed;
}

void TPlgMangaList::CopyCurrentToMangas()
{
    // Excluded entries join the scratch list too, so a regroup sees the whole list and a status
    // change can bring one back.
    MoveLiveToScratch<MangaTraits>(CurrentMangas, Mangas);
    for (auto& m : ExcludedMangas)
        Mangas.push_back(std::move(m));
    ExcludedMangas.clear();
}

void TPlgMangaList::BuildCurrentMangas()
{
    // Each item is a status, the option that includes it, and its counter; the order of the items
    // is the order of the groups in the live list.
    GroupByStatus<MangaTraits>(Mangas, CurrentMangas,
                               {{1, PlgOpt_MangaList_IncludeCurrent, &AC},
                                {3, PlgOpt_MangaList_IncludeOnHold, &AH},
                                {6, PlgOpt_MangaList_IncludePlanToRead, &AP},
                                {2, PlgOpt_MangaList_IncludeComplete, &ACP},
                                {4, PlgOpt_MangaList_IncludeDropped, &ADP}});
    // What no pass took stays known, and in the cache.
    ExcludedMangas = std::move(Mangas);
    // A moved-from vector has no promised contents; clear leaves Mangas empty for the next parse.
    Mangas.clear();
}

void TPlgMangaList::SaveMangaListCache()
{
    // Without a profile folder there is no place for the cache (never the working folder).
    if (!UserDir.isEmpty())
        WriteMangaListFile(UserDir + kCacheName);
}

bool TPlgMangaList::WriteMangaListFile(const QString& path) const
{
    // Live entries first, then excluded ones. Alternative titles are joined with ';' only when the
    // entry has some. The 20 added at parse time is taken off, e.g. 21 in memory is written as 1.
    return WriteListFile(path, lastListChars, [this](TLibXML2& xml) {
        for (const auto* list : {&CurrentMangas, &ExcludedMangas})
            for (const auto& m : *list)
                writeMangaNode(xml, *m, m->data_hassynonym ? m->manga_series_synonym.join(QLatin1Char(';')) : QString(),
                               m->manga_publishing_status - 20, true);
    });
}

void TPlgMangaList::ExportMangaXML()
{
    // The export writes the same form as the cache, under a file name the user picks.
    ExportListFile(QStringLiteral("mangalist.xml"), QStringLiteral("Export Manga List (for import)"),
                   [this](const QString& path) { return WriteMangaListFile(path); });
}

// ---------------------------------------------------------------------------------------------
// Events

TManga* TPlgMangaList::liveEntry(int id) const
{
    const int i = GetIndexByMangaID(id);
    // Only live entries are found; excluded ones give null.
    return i < 0 ? nullptr : CurrentMangas[static_cast<size_t>(i)].get();
}

void TPlgMangaList::PluginEvent(int ev, int v1, int v2, int, const QString& st1, const QString& st2,
                                const QString& st3)
{
    switch (ev) {
    // Logging off empties the live list only.
    case EvLoggedOff:
        // The next parse is a first load; counters, panels and match array stay as they are.
        CurrentMangas.clear();
        return;
    // A new entry or a refresh request fetches the whole list again.
    case EvMangaAdded:
    case EvMangaListRefreshRequest:
        RetrieveMangaList2();
        return;
    default:
        break;
    }

    TManga* m = liveEntry(v1);
    // Events for ids not in the live list are dropped; only a delete reports it.
    if (!m) {
        if (ev == EvMangaDeleted)
            Dialogs::message(QStringLiteral("unexpected error"), QCoreApplication::applicationName());
        return;
    }
    switch (ev) {
    // The save runs for every listed event, before the entry is changed below.
    case EvChapterUpdated:
    case EvVolumeUpdated:
    case EvMangaScoreUpdated:
    case EvMangaStatusUpdated:
    case EvMangaStartDateUpdated:
    case EvMangaFinishDateUpdated:
    case EvMangaTagsUpdated:
    case EvMangaDeleted:
        // The service accepted the change (result events are sent only then).
        CacheSaveTimer.start();
        break;
    default:
        break;
    }
    switch (ev) {
    // The folder is local only: it is not written to the cache, so no save is started.
    case EvMangaFolderUpdated:
        m->pd_MangaFolder = st1;
        return;
    case EvChapterUpdated:
        TakeDoneCount(m->my_read_chapters, m->manga_chapters, m->data_UnknownChaps, v2);
        TouchEntry(*m);
        return;
    case EvVolumeUpdated:
        TakeDoneCount(m->my_read_volumes, m->manga_volumes, m->data_UnknownVols, v2);
        TouchEntry(*m);
        return;
    case EvMangaScoreUpdated:
        m->my_score = v2;
        TouchEntry(*m);
        return;
    case EvMangaStatusUpdated:
        // Status 9 starts re-reading: a completed entry (2) goes back to reading (1). Status 10
        // only clears the flag; any other value is the new status, and completed ends re-reading.
        if (v2 == 9) {
            if (m->my_status == 2)
                m->my_status = 1;
            m->my_rereading = true;
        } else if (v2 == 10) {
            m->my_rereading = false;
        } else {
            m->my_status = v2;
            if (v2 == 2)
                m->my_rereading = false;
        }
        TouchEntry(*m);
        // The new status may move the entry to another group, or out of the live list, so the list
        // is regrouped at once.
        CopyCurrentToMangas();
        BuildCurrentMangas();
        return;
    case EvMangaStartDateUpdated:
    case EvMangaFinishDateUpdated:
        // The entry is touched only when EventDate reports that it took a date from the texts.
        if (EventDate(st1, st2, st3, ev == EvMangaStartDateUpdated ? m->my_start_date : m->my_finish_date))
            TouchEntry(*m);
        return;
    case EvMangaTagsUpdated:
        m->my_tags = st1;
        TouchEntry(*m);
        return;
    case EvMangaDeleted:
        // The shared routine finds the entry again by id and removes it from the live list.
        RemoveDeletedEntry(kSide, CurrentMangas, v1, [this](int id) { return GetIndexByMangaID(id); });
        return;
    default:
        return;
    }
}

// No plug-in signals are handled.
void TPlgMangaList::PluginSignal(int, Plugins) {}

// ---------------------------------------------------------------------------------------------
// Queries

int TPlgMangaList::GetIndexByMangaID(int id) const
{
    // A linear scan in live-list order; -1 when the id is absent.
    for (size_t i = 0; i < CurrentMangas.size(); ++i)
        if (CurrentMangas[i]->manga_mangadb_id == id)
            return static_cast<int>(i);
    return -1;
}

bool TPlgMangaList::InUserList(int id) const
{
    // Checks the live list first, then the entries the settings hide.
    return GetIndexByMangaID(id) >= 0 || std::any_of(ExcludedMangas.begin(), ExcludedMangas.end(), [id](const auto& m) {
               return m->manga_mangadb_id == id;
           });
}

bool TPlgMangaList::FillTManga(TManga& target, int id) const
{
    const TManga* m = liveEntry(id);
    if (!m)
        return false;
    // Copies through Assign, the same copy the merge uses.
    target.Assign(*m);
    return true;
}

QString TPlgMangaList::MangaInfobyID_series_title(int id) const
{
    const TManga* m = liveEntry(id);
    return m ? m->manga_title : QString();
}

QString TPlgMangaList::MangaInfobyID_series_imageurl(int id, bool simple) const
{
    const TManga* m = liveEntry(id);
    if (!m)
        return {};
    return simple ? m->manga_series_imageurl_simple : m->manga_series_imageurl;
}

int TPlgMangaList::MangaInfobyID_my_id(int id) const
{
    const TManga* m = liveEntry(id);
    // -1 marks an id not in the live list; the status query below uses the same mark.
    return m ? m->my_id : -1;
}

int TPlgMangaList::MangaInfobyID_my_status(int id) const
{
    const TManga* m = liveEntry(id);
    return m ? m->my_status : -1;
}

bool TPlgMangaList::MangaInfobyID_data_UnknownChps(int id) const
{
    const TManga* m = liveEntry(id);
    return m && m->data_UnknownChaps;
}

bool TPlgMangaList::MangaInfobyID_data_UnknownVols(int id) const
{
    const TManga* m = liveEntry(id);
    return m && m->data_UnknownVols;
}

QString TPlgMangaList::MangaInfobyID_MangaFolder(int id) const
{
    const TManga* m = liveEntry(id);
    return m ? m->pd_MangaFolder : QString();
}
