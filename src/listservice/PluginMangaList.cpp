#include "listservice/PluginMangaList.h"
#include "listservice/TAnimeObject.h"

#include <QCoreApplication>
#include <QFileInfo>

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

const QString kCacheName = QStringLiteral("mlist4.xml");

// True when the fetched entry differs from the live one in anything the service reports (the
// time of the last change aside).
bool differs(const TManga& a, const TManga& b)
{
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

struct MangaTraits {
    using Entry = TManga;
    static int Id(const TManga& m) { return m.manga_mangadb_id; }
    static int Status(const TManga& m) { return m.my_status; }
    static int Compare(const TManga& x, const TManga& y) { return CompareMangaTitle(x, y); }
    static bool Differs(const TManga& live, const TManga& parsed) { return differs(live, parsed); }
    static void TakeChanged(TManga& live, const TManga& parsed) { live.Assign(parsed); }
    static void ResetAsCopy(TManga& m) { m.ResetAsCopy(); }
};

// One "manga" node of the list text. A fetched list carries the service's values as they came
// (publishing status included); the cache adds the real chapter and volume counts. The
// alternative titles go out as one text, left out when null.
void writeMangaNode(TLibXML2& xml, const TManga& m, const QString& synonyms, int publishingStatus, bool cache)
{
    xml.WOpenSubNode(QStringLiteral("manga"));
    xml.WAddChildInt(QStringLiteral("series_mangadb_id"), m.manga_mangadb_id);
    xml.WAddChild(QStringLiteral("series_title"), m.manga_title, QString(), true);
    if (!synonyms.isNull())
        xml.WAddChild(QStringLiteral("series_synonyms"), synonyms, QString(), true);
    xml.WAddChildInt(QStringLiteral("series_type"), m.manga_series_type);
    xml.WAddChildInt(QStringLiteral("series_chapters"), m.manga_chapters);
    xml.WAddChildInt(QStringLiteral("series_volumes"), m.manga_volumes);
    if (cache) {
        xml.WAddChildInt(QStringLiteral("series_Realchapters"), m.data_RealChaps);
        xml.WAddChildInt(QStringLiteral("series_Realvolumes"), m.data_RealVols);
    }
    xml.WAddChildInt(QStringLiteral("series_status"), publishingStatus);
    xml.WAddChildInt64(QStringLiteral("series_start"), CacheSecondsOfDate(m.manga_series_start));
    xml.WAddChildInt64(QStringLiteral("series_end"), CacheSecondsOfDate(m.manga_series_end));
    xml.WAddChild(QStringLiteral("series_image"), m.manga_series_imageurl);
    xml.WAddChildInt(QStringLiteral("my_id"), m.my_id);
    xml.WAddChildInt(QStringLiteral("my_read_chapters"), m.my_read_chapters);
    xml.WAddChildInt(QStringLiteral("my_read_volumes"), m.my_read_volumes);
    xml.WAddChildInt64(QStringLiteral("my_start_date"), CacheSecondsOfDate(m.my_start_date));
    xml.WAddChildInt64(QStringLiteral("my_finish_date"), CacheSecondsOfDate(m.my_finish_date));
    xml.WAddChildInt(QStringLiteral("my_score"), m.my_score);
    xml.WAddChildInt(QStringLiteral("my_status"), m.my_status);
    xml.WAddChild(QStringLiteral("my_rereading"), BoolToBit(m.my_rereading));
    xml.WAddChild(QStringLiteral("my_tags"), m.my_tags);
    xml.WAddChildInt64(QStringLiteral("my_last_updated"), CacheSecondsOfDateTime(m.my_last_updated));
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

void touched(TManga& m)
{
    m.my_last_updated = QDateTime::currentDateTimeUtc();
}

} // namespace

QString MangaStatusToStr(int status)
{
    switch (status) {
    case 1: return QStringLiteral("Reading");
    case 2: return QStringLiteral("Completed");
    case 3: return QStringLiteral("On-Hold");
    case 6: return QStringLiteral("Plan to Read");
    default: return {};
    }
}

// ---------------------------------------------------------------------------------------------
// Life cycle

TPlgMangaList::TPlgMangaList() : CacheSaveTimer([this] { SaveMangaListCache(); })
{
    PlgMangaList = this;
    ListTimer.setSingleShot(true);
    ListTimer.setInterval(1000);
    QObject::connect(&ListTimer, &QTimer::timeout, [this] { RetrieveMangaList2(); });
    PlgMangaListLoaded = true;
    SendPluginSignal(SigPluginLoaded, PlugMangaList);
    MangaPanelsLoad();

    const QString cache = UserDir + kCacheName;
    if (!UserDir.isEmpty() && QFileInfo(cache).isFile()) {
        TLibXML2 xml(cache);
        HTMLParseStrings = xml.Data;
        lastListChars = xml.Data.size();
        ParseMangaList(true);
    }
}

TPlgMangaList::~TPlgMangaList()
{
    // A plug-in switched off is freed later; by then a new instance may own the panels.
    const bool newerInstance = PlgMangaList && PlgMangaList != this;
    if (!newerInstance) {
        MangaPanelsUnload();
        PlgMangaListLoaded = false;
    }
    ListTimer.stop();
    CacheSaveTimer.stop();
    SaveMangaListCache();
    if (PlgMangaList == this)
        PlgMangaList = nullptr;
    SendPluginSignal(SigPluginUnloaded, PlugMangaList);
}

// ---------------------------------------------------------------------------------------------
// Fetch and parse

void TPlgMangaList::RetrieveMangaList2()
{
    if (!IsLoggedIn())
        return;
    if (Busy) {
        ListTimer.start();
        return;
    }
    bool fetched = false;
    {
        BusyGuard busy;
        SetStatusLabel(QStringLiteral("Retrieving Manga List.."), 0, false, QStringLiteral("PlgMangaList"));
        SetTrayStatus(3, QStringLiteral("Loading Manga List"));
        HTMLParseStrings.clear();
        SendEventCode(EvMangaListLoading, QStringLiteral("RetrieveMangaList2"));
        if (MALApi) {
            MALApi->Api_GetUserMList(QStringLiteral("@me"));
            fetched = MALApi && MALApi->mAuth->Response.Success;
        }
    }
    // A failed fetch leaves the list as it is; the core reports the failure.
    if (fetched)
        LoadMangaSocketData();
}

void TPlgMangaList::LoadMangaSocketData()
{
    if (!MALApi)
        return;
    TLibXML2 xml;
    xml.WNew();
    for (auto it = MALApi->MList.cbegin(); it != MALApi->MList.cend(); ++it) {
        const TMangaEntry& e = it.value();
        if (!e.MyList)
            continue;
        TManga m;
        m.manga_mangadb_id = e.id.toInt();
        m.manga_title = e.title;
        m.manga_series_type = e.media_type;
        m.manga_chapters = e.num_chapters;
        m.manga_volumes = e.num_volumes;
        m.manga_series_start = e.start_date;
        m.manga_series_end = e.end_date;
        m.manga_series_imageurl = e.main_picture.large.isEmpty() ? e.main_picture.medium : e.main_picture.large;
        m.my_id = 0;
        m.my_read_chapters = e.User.num_chapters_read;
        m.my_read_volumes = e.User.num_volumes_read;
        m.my_start_date = e.User.start_date;
        m.my_finish_date = e.User.finish_date;
        m.my_score = e.User.score;
        m.my_status = e.User.status;
        m.my_rereading = e.User.is_rereading;
        m.my_tags = e.User.tags;
        m.my_last_updated = e.User.updated_at;
        writeMangaNode(xml, m, e.alt_titles.tmp_alt_synonyms, e.status, false);
    }
    HTMLParseStrings = xml.Data;
    ParseMangaList(false);
}

bool TPlgMangaList::ParseMangaNode(TLibXML2& xml, int node, TManga& m, bool FromCache)
{
    if (!xml.LoadNode(static_cast<quint32>(node)))
        return false;
    m.manga_mangadb_id = xml.GetItemIntCase(QStringLiteral("series_mangadb_id"));
    if (m.manga_mangadb_id == 0)
        return false;
    // The service's texts carry entities; the cache holds them decoded already, and decoding
    // them again would change a title that holds an entity's text.
    m.manga_title = xml.GetItemCase(QStringLiteral("series_title"));
    if (!FromCache)
        DecodeServiceEntities(m.manga_title);
    m.BuildNameKeys();

    // Alternative titles, taken as they are: no code-page round trip, which would turn letters
    // outside it into "?" or empty the whole text.
    QString synonyms = xml.GetItemCase(QStringLiteral("series_synonyms"));
    if (!FromCache)
        DecodeServiceEntities(synonyms);
    m.manga_series_synonym.clear();
    if (!synonyms.isEmpty()) {
        SplitToList(m.manga_series_synonym, QLatin1Char(';'), synonyms, m.manga_title, true);
        m.data_hassynonym = !m.manga_series_synonym.isEmpty();
        if (m.data_hassynonym)
            m.BuildSynonymKeys();
    }

    m.manga_series_type = xml.GetItemIntCase(QStringLiteral("series_type"));
    if (m.manga_series_type <= 0)
        m.manga_series_type = 1;

    m.manga_chapters = xml.GetItemIntCase(QStringLiteral("series_chapters"));
    m.data_RealChaps = FromCache ? xml.GetItemIntCase(QStringLiteral("series_Realchapters")) : m.manga_chapters;
    if (m.manga_chapters == 0)
        m.manga_chapters = 9999;
    m.data_UnknownChaps = m.data_RealChaps == 0;
    m.manga_volumes = xml.GetItemIntCase(QStringLiteral("series_volumes"));
    m.data_RealVols = FromCache ? xml.GetItemIntCase(QStringLiteral("series_Realvolumes")) : m.manga_volumes;
    if (m.manga_volumes == 0)
        m.manga_volumes = 9999;
    m.data_UnknownVols = m.data_RealVols == 0;

    // In memory the publishing status is the service's value plus 20.
    m.manga_publishing_status = xml.GetItemIntCase(QStringLiteral("series_status")) + 20;
    m.manga_series_start = CacheDateOfSeconds(xml.GetItemInt64Case(QStringLiteral("series_start")));
    m.manga_series_end = CacheDateOfSeconds(xml.GetItemInt64Case(QStringLiteral("series_end")));
    m.manga_series_imageurl = xml.GetItemCase(QStringLiteral("series_image"));
    m.manga_series_imageurl_simple = SimpleImageName(m.manga_series_imageurl);

    m.my_id = xml.GetItemIntCase(QStringLiteral("my_id"));
    m.my_read_chapters = xml.GetItemIntCase(QStringLiteral("my_read_chapters"));
    if (m.manga_chapters == 9999)
        m.manga_chapters = UnknownCountTotal(m.my_read_chapters);
    m.my_read_volumes = xml.GetItemIntCase(QStringLiteral("my_read_volumes"));
    if (m.manga_volumes == 9999)
        m.manga_volumes = UnknownCountTotal(m.my_read_volumes);

    m.my_start_date = CacheDateOfSeconds(xml.GetItemInt64Case(QStringLiteral("my_start_date")));
    m.my_finish_date = CacheDateOfSeconds(xml.GetItemInt64Case(QStringLiteral("my_finish_date")));
    m.my_score = xml.GetItemIntCase(QStringLiteral("my_score"));
    m.my_status = xml.GetItemIntCase(QStringLiteral("my_status"));
    if (m.my_status == 0)
        m.my_status = 1;
    m.my_rereading = xml.GetItemCase(QStringLiteral("my_rereading")) == QLatin1String("1");
    if (m.my_rereading && m.my_status == 2)
        m.my_status = 1;
    m.my_tags = xml.GetItemCase(QStringLiteral("my_tags"));
    if (m.my_tags == QLatin1String("undefined"))
        m.my_tags.clear();
    m.my_last_updated = CacheDateTimeOfSeconds(xml.GetItemInt64Case(QStringLiteral("my_last_updated")));
    return true;
}

void TPlgMangaList::ParseMangaList(bool FromCache)
{
    bool changed = false;
    {
        TLibXML2 xml;
        xml.Data = HTMLParseStrings;
        HTMLParseStrings.clear();
        BusyGuard busy;
        SetStatusLabel(QStringLiteral("Parsing Manga List..."), 0, false, QStringLiteral("PlgMangaList"));
        QCoreApplication::processEvents();

        Mangas.clear();
        AC = AH = AP = ACP = ADP = 0;

        xml.SetMainNode(QStringLiteral("manga"));
        xml.SetItemOrder(kMangaItemOrder);
        const int nodes = static_cast<int>(xml.Nodes);
        Mangas.reserve(static_cast<size_t>(nodes));
        for (int n = 1; n <= nodes; ++n) {
            auto m = std::make_unique<TManga>();
            if (ParseMangaNode(xml, n, *m, FromCache))
                Mangas.push_back(std::move(m));
        }
        SortEntries<MangaTraits>(Mangas);

        changed = MergeAndRegroup(
            EntryIds<MangaTraits>(CurrentMangas), [this] { return MergeMangas(); },
            [this] { CopyCurrentToMangas(); }, [this] { BuildCurrentMangas(); },
            [this] { return EntryIds<MangaTraits>(CurrentMangas); });
        MangaMatches.resize(static_cast<qsizetype>(CurrentMangas.size()));
    }
    SetStatusLabel(QString(), 0, false, QStringLiteral("PlgMangaList"));
    SendEvent(EvMangaListParsed, changed ? 1 : 0, 0, 0, QString(), QString(), QString(),
              QStringLiteral("ParseMangaList"));
}

bool TPlgMangaList::MergeMangas()
{
    // Every entry the service no longer lists leaves the live list silently. The info panel is
    // refreshed once the merge is done: its cover fetch lets other handlers run.
    bool panelChanged = false;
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
    MoveLiveToScratch<MangaTraits>(CurrentMangas, Mangas);
}

void TPlgMangaList::BuildCurrentMangas()
{
    GroupByStatus<MangaTraits>(Mangas, CurrentMangas,
                               {{1, PlgOpt_MangaList_IncludeCurrent, &AC},
                                {3, PlgOpt_MangaList_IncludeOnHold, &AH},
                                {6, PlgOpt_MangaList_IncludePlanToRead, &AP},
                                {2, PlgOpt_MangaList_IncludeComplete, &ACP},
                                {4, PlgOpt_MangaList_IncludeDropped, &ADP}});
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
    TLibXML2 xml;
    xml.WNew();
    // The list was written before at about this size: one block, filled once.
    xml.WReserve(lastListChars + lastListChars / 16);
    xml.WOpenNode(QStringLiteral("myanimelist"), QString());
    for (const auto& m : CurrentMangas)
        writeMangaNode(xml, *m, m->data_hassynonym ? m->manga_series_synonym.join(QLatin1Char(';')) : QString(),
                       m->manga_publishing_status - 20, true);
    xml.WCloseNode(QStringLiteral("myanimelist"));
    // The store writes through a temporary file: a failed write leaves the old file whole.
    lastListChars = xml.Data.size();
    return xml.WSave(path, QString());
}

void TPlgMangaList::ExportMangaXML()
{
    QString path = QStringLiteral("mangalist.xml");
    if (!Dialogs::chooseFile(Dialogs::Request::SaveFile, QStringLiteral("Export Manga List (for import)"),
                             QStringLiteral("XML files (*.xml)"), path))
        return;
    WriteMangaListFile(path);
}

// ---------------------------------------------------------------------------------------------
// Events

TManga* TPlgMangaList::liveEntry(int id) const
{
    const int i = GetIndexByMangaID(id);
    return i < 0 ? nullptr : CurrentMangas[static_cast<size_t>(i)].get();
}

void TPlgMangaList::PluginEvent(int ev, int v1, int v2, int, const QString& st1, const QString& st2,
                                const QString& st3)
{
    switch (ev) {
    case EvLoggedOff:
        // The next parse is a first load; counters, panels and match array stay as they are.
        CurrentMangas.clear();
        return;
    case EvMangaAdded:
    case EvMangaListRefreshRequest:
        RetrieveMangaList2();
        return;
    default:
        break;
    }

    TManga* m = liveEntry(v1);
    if (!m) {
        if (ev == EvMangaDeleted)
            Dialogs::message(QStringLiteral("unexpected error"), QCoreApplication::applicationName());
        return;
    }
    switch (ev) {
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
    case EvMangaFolderUpdated:
        m->pd_MangaFolder = st1;
        return;
    case EvChapterUpdated:
        m->my_read_chapters = v2;
        if (m->data_UnknownChaps)
            m->manga_chapters = UnknownCountTotal(v2);
        touched(*m);
        return;
    case EvVolumeUpdated:
        m->my_read_volumes = v2;
        if (m->data_UnknownVols)
            m->manga_volumes = UnknownCountTotal(v2);
        touched(*m);
        return;
    case EvMangaScoreUpdated:
        m->my_score = v2;
        touched(*m);
        return;
    case EvMangaStatusUpdated:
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
        touched(*m);
        CopyCurrentToMangas();
        BuildCurrentMangas();
        return;
    case EvMangaStartDateUpdated:
    case EvMangaFinishDateUpdated: {
        bool oky = false, okm = false, okd = false;
        const QDate d(st1.toInt(&oky), st2.toInt(&okm), st3.toInt(&okd));
        // Texts that form no valid date leave the entry as it was.
        if (!oky || !okm || !okd || !d.isValid())
            return;
        (ev == EvMangaStartDateUpdated ? m->my_start_date : m->my_finish_date) = d;
        touched(*m);
        return;
    }
    case EvMangaTagsUpdated:
        m->my_tags = st1;
        touched(*m);
        return;
    case EvMangaDeleted:
        SendEvent(EvTrayNotify, 1, 1, 3500, QStringLiteral("Manga Deleted"), QString(), QStringLiteral("btInfo"),
                  QStringLiteral("PlgMangaList"));
        // The entry is looked up again: the notice may have run other code meanwhile.
        if (const int i = GetIndexByMangaID(v1); i >= 0)
            CurrentMangas.erase(CurrentMangas.begin() + i);
        SendEvent(EvMangaRemoved, v1, 0, 0, QString(), QString(), QString(), QStringLiteral("PlgMangaList"));
        return;
    default:
        return;
    }
}

void TPlgMangaList::PluginSignal(int, Plugins) {}

// ---------------------------------------------------------------------------------------------
// Queries

int TPlgMangaList::GetIndexByMangaID(int id) const
{
    for (size_t i = 0; i < CurrentMangas.size(); ++i)
        if (CurrentMangas[i]->manga_mangadb_id == id)
            return static_cast<int>(i);
    return -1;
}

bool TPlgMangaList::FillTManga(TManga& target, int id) const
{
    const TManga* m = liveEntry(id);
    if (!m)
        return false;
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
