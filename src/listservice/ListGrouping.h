#pragma once
// The steps the anime and the manga list share: merging a parsed list into the live one so that
// unchanged entries are left alone, grouping the live list by list status in the order the
// panels show it, and around them the fetch with its busy retry, the parse's frame, the reading
// of the node items both lists hold, the cache's reading and writing and the list events both
// lists apply alike. A list describes its entries with a traits class:
//   using Entry = ...;
//   static int Id(const Entry&);
//   static int Status(const Entry&);
//   static int Compare(const Entry&, const Entry&);               // sort order (<0, 0, >0)
//   static bool Differs(const Entry& live, const Entry& parsed);  // anything the service reports
//   static void TakeChanged(Entry& live, const Entry& parsed);    // what a changed entry takes
//   static void ResetAsCopy(Entry&);  // leaves the entry as a full copy of it would be: a copy
//                                     // does not carry some caches along
// and, for TakeServiceFields, the entry fields of the id, title, type, dates and cover:
//   static constexpr auto IdField = &Entry::...; (TitleField, TypeField, StartField, EndField,
//   ImageField likewise)
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "core/LibraryXML2.h"
#include "core/MyStrStuff.h"
#include "core/PluginsEngine.h"

template <class E>
using EntryList = std::vector<std::unique_ptr<E>>;

// One pass of the grouping: the list status it takes, whether the settings include its group,
// and the counter of the entries it took.
struct StatusPass {
    int status;
    bool include;
    int* counter;
};

// The ids of a list in list order.
template <class T>
QList<int> EntryIds(const EntryList<typename T::Entry>& list)
{
    QList<int> ids;
    ids.reserve(static_cast<qsizetype>(list.size()));
    for (const auto& e : list)
        ids.append(T::Id(*e));
    return ids;
}

// Sorts [first, last) by `less`, keeping equal elements in their order: the result of
// std::stable_sort. A list that is regrouped comes back as a few sorted runs (one per status
// group, then the entries a merge added); those runs are merged pairwise, which takes far fewer
// comparisons than sorting from scratch. An input of many short runs goes to std::stable_sort.
template <class It, class Less>
void StableSortRuns(It first, It last, Less less)
{
    const auto n = last - first;
    if (n < 2)
        return;
    std::vector<It> bounds{first};
    for (It i = first + 1; i != last; ++i) {
        if (less(*i, *(i - 1))) {
            bounds.push_back(i);
            if (static_cast<decltype(n)>(bounds.size()) > n / 16 + 8) {
                std::stable_sort(first, last, less);
                return;
            }
        }
    }
    bounds.push_back(last);
    // Adjacent runs are merged, the left one's elements first among equals, until one is left.
    while (bounds.size() > 2) {
        std::vector<It> merged{bounds[0]};
        for (size_t k = 0; k + 2 < bounds.size(); k += 2) {
            std::inplace_merge(bounds[k], bounds[k + 1], bounds[k + 2], less);
            merged.push_back(bounds[k + 2]);
        }
        if (bounds.size() % 2 == 0) // an odd number of runs: the last one waits for the next round
            merged.push_back(bounds.back());
        bounds = std::move(merged);
    }
}

// Sorts a list by the list's order, keeping equal entries in their order.
template <class T>
void SortEntries(EntryList<typename T::Entry>& list)
{
    StableSortRuns(list.begin(), list.end(), [](const auto& x, const auto& y) { return T::Compare(*x, *y) < 0; });
}

// Entries by id in one open-addressed table (linear probing, at most two thirds full): the
// merge looks every id up twice or three times, and Qt's hashes cost several times more per
// look-up and allocate as they grow.
template <class E>
class EntryIdTable {
public:
    struct Slot {
        E* entry = nullptr; // the entry of the id; null while the slot is free
        int id = 0;
        bool parsed = false; // the id is among the parsed entries
    };

    explicit EntryIdTable(size_t ids)
    {
        size_t size = 16;
        while (size < ids + ids / 2)
            size *= 2;
        slots_.resize(size);
        mask_ = size - 1;
    }

    // The slot of id; a free slot (entry null) where id goes when it is not in the table.
    Slot& slotOf(int id)
    {
        // The bits of the id mixed (the finaliser of MurmurHash3) so that ids in steps fill the
        // table evenly.
        quint32 h = static_cast<quint32>(id);
        h ^= h >> 16;
        h *= 0x85ebca6bu;
        h ^= h >> 13;
        h *= 0xc2b2ae35u;
        h ^= h >> 16;
        size_t i = h & mask_;
        while (slots_[i].entry && slots_[i].id != id)
            i = (i + 1) & mask_;
        return slots_[i];
    }

private:
    std::vector<Slot> slots_;
    size_t mask_ = 0;
};

// Merges the parsed entries into the live list. For each parsed entry the first live entry of
// its id is compared and, when it differs, takes the parsed one (`changedEntry` is then called
// with it); a parsed entry without a live one moves to the end of the live list (its place in
// `parsed` is left empty: the parsed list is discarded after the merge). Live entries whose id
// is no longer among the parsed ones are removed without notice, except the entry of `keepId`
// (0 for none). Returns whether the live list changed.
template <class T>
bool MergeIntoLive(EntryList<typename T::Entry>& live, EntryList<typename T::Entry>& parsed, int keepId,
                   const std::function<void(typename T::Entry&)>& changedEntry = {})
{
    using E = typename T::Entry;
    bool changed = false;
    EntryIdTable<E> byId(live.size() + parsed.size());
    // The first live entry of an id is the one that is updated.
    for (const auto& e : live) {
        const int id = T::Id(*e);
        auto& slot = byId.slotOf(id);
        if (!slot.entry) {
            slot.entry = e.get();
            slot.id = id;
        }
    }

    EntryList<E> added;
    for (auto& p : parsed) {
        const int id = T::Id(*p);
        auto& slot = byId.slotOf(id);
        slot.parsed = true;
        if (E* l = slot.entry) {
            if (T::Differs(*l, *p)) {
                T::TakeChanged(*l, *p);
                changed = true;
                if (changedEntry)
                    changedEntry(*l);
            }
        } else {
            // What the live list takes is what a copy of the parsed entry would be.
            T::ResetAsCopy(*p);
            slot.entry = p.get();
            slot.id = id;
            added.push_back(std::move(p));
            changed = true;
        }
    }
    for (auto& a : added)
        live.push_back(std::move(a));

    const size_t before = live.size();
    std::erase_if(live, [&](const auto& e) {
        const int id = T::Id(*e);
        return (keepId == 0 || id != keepId) && !byId.slotOf(id).parsed;
    });
    return changed || live.size() != before;
}

// Fills the live list from the scratch list: sorted, then one pass per status in the order
// given, each taking the entries of its status when its group is included (or the entry of
// `keepId`, 0 for none). The counters count what each pass took. Entries no pass took stay in
// the scratch list, in sorted order.
// Each entry goes to the first pass that takes it, and each pass's entries are sorted on their
// own: as the sort keeps equal entries in their order, that is the order a sort of the whole
// list gives, and a regrouped list's passes come back sorted but for the entries a merge
// changed or added, so the sort finds each one a run or a few.
template <class T>
void GroupByStatus(EntryList<typename T::Entry>& scratch, EntryList<typename T::Entry>& live,
                   std::initializer_list<StatusPass> passes, int keepId = 0)
{
    using E = typename T::Entry;
    std::vector<EntryList<E>> taken(passes.size());
    EntryList<E> rest;
    for (auto& e : scratch) {
        size_t k = 0;
        for (const StatusPass& pass : passes) {
            if (T::Status(*e) == pass.status && (pass.include || (keepId != 0 && T::Id(*e) == keepId)))
                break;
            ++k;
        }
        (k < taken.size() ? taken[k] : rest).push_back(std::move(e));
    }
    live.clear();
    for (const StatusPass& pass : passes)
        *pass.counter = 0;
    size_t k = 0;
    for (const StatusPass& pass : passes) {
        EntryList<E>& group = taken[k++];
        SortEntries<T>(group);
        *pass.counter += static_cast<int>(group.size());
        live.insert(live.end(), std::make_move_iterator(group.begin()), std::make_move_iterator(group.end()));
    }
    SortEntries<T>(rest);
    scratch = std::move(rest);
}

// Moves the live entries into the scratch list, each left as a full copy of it would be, and
// empties the live list.
template <class T>
void MoveLiveToScratch(EntryList<typename T::Entry>& live, EntryList<typename T::Entry>& scratch)
{
    scratch.clear();
    scratch.swap(live);
    for (const auto& e : scratch)
        T::ResetAsCopy(*e);
}

// The end of a parse: on a first load (the live list empty) the parsed entries are only
// grouped; otherwise they are merged into the live list (`merge`, returning whether it changed
// anything), the merged list goes back to the scratch list (`copyBack`) and is grouped again
// (`group`). The result tells whether the live list changed: by the merge, or because the
// grouping left other entries in it. A first load never counts as a change.
bool MergeAndRegroup(const QList<int>& idsBefore, const std::function<bool()>& merge,
                     const std::function<void()>& copyBack, const std::function<void()>& group,
                     const std::function<QList<int>()>& idsAfter);

// Dates and times in the list caches: signed Unix seconds, taken as UTC both ways so that a
// value reads back as it was written. The empty date (1900-01-01, or a date never set) is
// stored as -2208988800.
qint64 CacheSecondsOfDate(const QDate& d);
qint64 CacheSecondsOfDateTime(const QDateTime& dt);
QDate CacheDateOfSeconds(qint64 s);
QDateTime CacheDateTimeOfSeconds(qint64 s);

// Decodes the HTML entities of a text the service sent. Every reference starts with "&" and the
// one other decoded form is a line break tag, so texts without either are left alone (the
// decoding runs hundreds of replacements).
void DecodeServiceEntities(QString& s);

// Writes a list's cache once the current event is handled, after the service accepted a change:
// a crash later must not bring back an older list. Changes within one event write it once.
class ListCacheSaver {
public:
    explicit ListCacheSaver(std::function<void()> save);
    ListCacheSaver(const ListCacheSaver&) = delete;
    ListCacheSaver& operator=(const ListCacheSaver&) = delete;
    void start() { timer_.start(); }
    void stop() { timer_.stop(); }
    bool isActive() const { return timer_.isActive(); }

private:
    QTimer timer_;
};

// ---------------------------------------------------------------------------------------------
// Around the merge: what the anime and the manga list plug-in do alike, told apart by their side.

// What a list plug-in says about itself while it fetches, parses and removes entries.
struct ListSide {
    const char* word;         // "Anime" or "Manga", in the status texts
    const char* plugin;       // the plug-in's name on its status label and its events
    int loadingEvent;         // sent as a fetch starts
    int parsedEvent;          // sent when a parse is done, v1 = 1 when the live list changed
    int removedEvent;         // sent when a deleted entry has left the live list
    const char* retrieveName; // the fetch's name on the loading event
    const char* parseName;    // the parse's name on the parsed event
    bool taskbarProgress;     // a fetch shows the taskbar's indeterminate progress
};

// The end of a list plug-in's life: the instance pointer cleared while it is still this one,
// then the plug-in signal that the plug-in is gone.
template <class P>
void EndListPlugin(const P* self, P*& instance, Plugins plugin)
{
    if (instance == self)
        instance = nullptr;
    SendPluginSignal(SigPluginUnloaded, plugin);
}

// The caption of a list status: 1 `current` ("Watching", "Reading"), 2 "Completed", 3
// "On-Hold", 6 `plan` ("Plan to Watch", "Plan to Read"), empty for any other status.
QString ListStatusCaption(int status, const char* current, const char* plan);

// The one-shot timer that retries a fetch a second later while the program is busy.
void PrepareListTimer(QTimer& timer, std::function<void()> retrieve);

// Fetches the user's list: nothing while signed out; while the program is busy the list timer
// tries again later. Otherwise, busy meanwhile, it shows what it does, empties the list text,
// sends the loading event and runs `fetch` (only while the API client exists). True when the
// service answered; a failed fetch leaves the list as it is (the core reports the failure).
bool RetrieveUserList(const ListSide& side, QTimer& retry, QString& parseText, const std::function<void()>& fetch);

// The list text of the entries of the API client's list that are on the user's list (their
// `MyList` flag set), in the client's order, one node each by `writeEntry`.
template <class Map, class Write>
QString ServiceListText(const Map& entries, Write writeEntry)
{
    TLibXML2 xml;
    xml.WNew();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        if (it.value().MyList)
            writeEntry(xml, it.value());
    return xml.Data;
}

// The fields of a fetched entry that both lists keep: the id, title, type, start and end dates
// and cover address in the entry's fields the traits name (`IdField`, `TitleField`,
// `TypeField`, `StartField`, `EndField`, `ImageField`), and the user's own fields, which both
// lists name alike. The cover is the large picture, else the medium one.
template <class T, class ApiEntry>
void TakeServiceFields(typename T::Entry& e, const ApiEntry& api)
{
    e.*T::IdField = api.id.toInt();
    e.*T::TitleField = api.title;
    e.*T::TypeField = api.media_type;
    e.*T::StartField = api.start_date;
    e.*T::EndField = api.end_date;
    e.*T::ImageField = api.main_picture.large.isEmpty() ? api.main_picture.medium : api.main_picture.large;
    e.my_id = 0;
    e.my_start_date = api.User.start_date;
    e.my_finish_date = api.User.finish_date;
    e.my_score = api.User.score;
    e.my_status = api.User.status;
    e.my_tags = api.User.tags;
    e.my_last_updated = api.User.updated_at;
}

// The frame of a parse: the list text goes to the XML store (and out of `parseText`), the
// program is busy and the status label says "Parsing <word> List..." while `parse` runs; then
// the label is cleared and the parsed event says whether `parse` changed the live list.
void ParseListText(const ListSide& side, QString& parseText, const std::function<bool(TLibXML2&)>& parse);

// Reads the entry nodes named `node` into `scratch`, each by `read` (false: the node is skipped).
template <class E, class Read>
void ReadEntryNodes(TLibXML2& xml, const QString& node, const QStringList& itemOrder, EntryList<E>& scratch, Read read)
{
    xml.SetMainNode(node);
    xml.SetItemOrder(itemOrder);
    const int nodes = static_cast<int>(xml.Nodes);
    scratch.reserve(static_cast<size_t>(nodes));
    for (int n = 1; n <= nodes; ++n) {
        auto e = std::make_unique<E>();
        if (read(n, *e))
            scratch.push_back(std::move(e));
    }
}

// A text of a node. The service's texts carry entities; the cache holds them decoded already,
// and decoding them again would change a title that holds an entity's text.
QString ReadNodeText(TLibXML2& xml, const QString& item, bool FromCache);

// The alternative titles of a node ("series_synonyms", split at ";"; a title equal to `title`
// left out), with the entry's synonym flag and keys. They are taken as they are: no code-page
// round trip, which would turn letters outside it into "?" or empty the whole text.
template <class E>
void ReadNodeSynonyms(TLibXML2& xml, bool FromCache, E& e, QStringList& synonyms, const QString& title)
{
    const QString text = ReadNodeText(xml, QStringLiteral("series_synonyms"), FromCache);
    synonyms.clear();
    if (!text.isEmpty()) {
        SplitToList(synonyms, QLatin1Char(';'), text, title, true);
        e.data_hassynonym = !synonyms.isEmpty();
        if (e.data_hassynonym)
            e.BuildSynonymKeys();
    }
}

// A count the service may not know (episodes, chapters, volumes). `real` is what the service
// said (the cache keeps it in `realItem`), 0 when it does not know; the count itself is then a
// guess that ReadNodeDoneCount makes from the count done.
void ReadNodeCount(TLibXML2& xml, const QString& item, const QString& realItem, bool FromCache, int& count, int& real,
                   bool& unknown);
void ReadNodeDoneCount(TLibXML2& xml, const QString& item, int& done, int& count);

// The user's fields of a node that both lists name alike, and the re-watching (re-reading)
// flag `again`, read from `againItem`. A status of 0 reads as 1; an entry watched again whose
// status is 2 (completed) is kept as 1.
template <class E>
void ReadNodeUserFields(TLibXML2& xml, E& e, bool E::*again, const QString& againItem)
{
    e.my_start_date = CacheDateOfSeconds(xml.GetItemInt64Case(QStringLiteral("my_start_date")));
    e.my_finish_date = CacheDateOfSeconds(xml.GetItemInt64Case(QStringLiteral("my_finish_date")));
    e.my_score = xml.GetItemIntCase(QStringLiteral("my_score"));
    e.my_status = xml.GetItemIntCase(QStringLiteral("my_status"));
    if (e.my_status == 0)
        e.my_status = 1;
    e.*again = xml.GetItemCase(againItem) == QLatin1String("1");
    if (e.*again && e.my_status == 2)
        e.my_status = 1;
    e.my_tags = xml.GetItemCase(QStringLiteral("my_tags"));
    if (e.my_tags == QLatin1String("undefined"))
        e.my_tags.clear();
    e.my_last_updated = CacheDateTimeOfSeconds(xml.GetItemInt64Case(QStringLiteral("my_last_updated")));
}

// Writes the user's fields of a node that both lists name alike, in the order the readers
// expect them, with the re-watching (re-reading) flag `again` as `againItem`.
template <class E>
void WriteNodeUserFields(TLibXML2& xml, const E& e, const QString& againItem, bool again)
{
    xml.WAddChildInt64(QStringLiteral("my_start_date"), CacheSecondsOfDate(e.my_start_date));
    xml.WAddChildInt64(QStringLiteral("my_finish_date"), CacheSecondsOfDate(e.my_finish_date));
    xml.WAddChildInt(QStringLiteral("my_score"), e.my_score);
    xml.WAddChildInt(QStringLiteral("my_status"), e.my_status);
    xml.WAddChild(againItem, BoolToBit(again));
    xml.WAddChild(QStringLiteral("my_tags"), e.my_tags);
    xml.WAddChildInt64(QStringLiteral("my_last_updated"), CacheSecondsOfDateTime(e.my_last_updated));
}

// Reads the cache file `name` of the profile folder into `parseText` (`chars` its length); false
// when there is none.
bool ReadListCache(const QString& name, QString& parseText, qsizetype& chars);

// Writes a list, in the cache's form, to a file: the nodes `writeNodes` writes inside the root.
// `chars` is the length written last time (the next write makes room for about as much at
// once) and is updated. The store writes through a temporary file: a failed write leaves the
// old file whole. False when the file could not be written.
bool WriteListFile(const QString& path, qsizetype& chars, const std::function<void(TLibXML2&)>& writeNodes);

// The main menu's export command: writes the list to a file the user chooses (`name` offered).
void ExportListFile(const QString& name, const QString& caption, const std::function<bool(const QString&)>& write);

// The entry an event reports a change of was changed just now.
template <class E>
void TouchEntry(E& e)
{
    e.my_last_updated = QDateTime::currentDateTimeUtc();
}

// A count done from a result event (episodes, chapters, volumes); an unknown total follows it.
void TakeDoneCount(int& done, int& total, bool unknownTotal, int value);

// The date of a date result event: year, month and day as decimal texts. False when they form
// no valid date (the entry is then left as it was).
bool EventDate(const QString& year, const QString& month, const QString& day, QDate& date);

// The two ends of a deletion: the tray notice "<word> Deleted"; the removed event.
void AnnounceDeletion(const ListSide& side);
void SendRemovedEvent(const ListSide& side, int id);

// A deletion the service accepted: a tray notice "<word> Deleted", the entry out of the live
// list and the removed event. The entry is looked up again (`indexOf`) after the notice, which
// may have run other code meanwhile that removed or moved it.
template <class E>
void RemoveDeletedEntry(const ListSide& side, EntryList<E>& live, int id, const std::function<int(int)>& indexOf)
{
    AnnounceDeletion(side);
    if (const int i = indexOf(id); i >= 0)
        live.erase(live.begin() + i);
    SendRemovedEvent(side, id);
}
