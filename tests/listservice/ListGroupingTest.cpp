// The grouping shared by the anime and the manga list. Its sort merges the sorted runs a
// regrouped list comes back as, and must give exactly what std::stable_sort gives, equal entries
// in their order included; its merge and regrouping must give what their plain forms give.
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "listservice/ListGrouping.h"

namespace {

using Item = std::pair<int, int>; // sort key, place in the input

std::vector<Item> numbered(const std::vector<int>& keys)
{
    std::vector<Item> items;
    for (int i = 0; i < static_cast<int>(keys.size()); ++i)
        items.push_back({keys[static_cast<size_t>(i)], i});
    return items;
}

TEST(ListGrouping, RunMergeSortEqualsTheStableSort)
{
    quint32 seed = 7;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    std::vector<std::pair<const char*, std::vector<int>>> cases = {
        {"empty", {}}, {"one", {5}}, {"sorted", {1, 2, 2, 3, 9}}, {"reversed", {9, 7, 5, 3, 1}},
        {"all equal", std::vector<int>(40, 4)}};
    // Lists of 1 to 9 sorted runs with many equal keys (groups of a regrouped list), and
    // random lists (a first load) that take the library sort.
    for (int runs = 1; runs <= 9; ++runs) {
        std::vector<int> keys;
        for (int r = 0; r < runs; ++r) {
            std::vector<int> run(static_cast<size_t>(next() % 300));
            for (int& k : run)
                k = static_cast<int>(next() % 50);
            std::sort(run.begin(), run.end());
            keys.insert(keys.end(), run.begin(), run.end());
        }
        cases.push_back({"runs", keys});
    }
    for (int round = 0; round < 5; ++round) {
        std::vector<int> keys(2000);
        for (int& k : keys)
            k = static_cast<int>(next() % 100);
        cases.push_back({"random", keys});
    }
    for (const auto& [name, keys] : cases) {
        std::vector<Item> expected = numbered(keys), got = expected;
        const auto byKey = [](const Item& a, const Item& b) { return a.first < b.first; };
        std::stable_sort(expected.begin(), expected.end(), byKey);
        StableSortRuns(got.begin(), got.end(), byKey);
        EXPECT_EQ(got, expected) << name << ", " << keys.size() << " keys";
    }
}

} // namespace

namespace {

// An entry of a list: the service's fields (a sort name, a status, a value), a local value a
// changed entry keeps, and a cache that a copy of the entry leaves behind.
struct ListItem {
    int id = 0;
    int status = 0;
    QString name;
    int value = 0;
    QString local;
    QString cache;
};

struct ItemTraits {
    using Entry = ListItem;
    static int Id(const ListItem& e) { return e.id; }
    static int Status(const ListItem& e) { return e.status; }
    static int Compare(const ListItem& x, const ListItem& y) { return QString::compare(x.name, y.name); }
    static bool Differs(const ListItem& live, const ListItem& parsed)
    {
        return live.name != parsed.name || live.status != parsed.status || live.value != parsed.value;
    }
    static void TakeChanged(ListItem& live, const ListItem& parsed)
    {
        live.name = parsed.name;
        live.status = parsed.status;
        live.value = parsed.value;
    }
    static void ResetAsCopy(ListItem& e) { e.cache.clear(); }
};

std::unique_ptr<ListItem> copyOf(const ListItem& e)
{
    auto c = std::make_unique<ListItem>(e);
    c->cache.clear();
    return c;
}

// The merge and the regrouping in their plainest form: look-ups in Qt's hashes, copies of every
// entry, the whole list sorted before the passes take their entries.
bool plainMerge(EntryList<ListItem>& live, const EntryList<ListItem>& parsed, int keepId, QStringList& changes)
{
    bool changed = false;
    QHash<int, ListItem*> byId;
    for (auto it = live.rbegin(); it != live.rend(); ++it)
        byId.insert((*it)->id, it->get());
    QSet<int> parsedIds;
    EntryList<ListItem> added;
    for (const auto& p : parsed) {
        parsedIds.insert(p->id);
        if (ListItem* l = byId.value(p->id)) {
            if (ItemTraits::Differs(*l, *p)) {
                ItemTraits::TakeChanged(*l, *p);
                changed = true;
                changes.append(QStringLiteral("%1 %2 %3").arg(l->id).arg(l->name).arg(l->value));
            }
        } else {
            added.push_back(copyOf(*p));
            byId.insert(p->id, added.back().get());
            changed = true;
        }
    }
    for (auto& a : added)
        live.push_back(std::move(a));
    const size_t before = live.size();
    std::erase_if(live, [&](const auto& e) { return (keepId == 0 || e->id != keepId) && !parsedIds.contains(e->id); });
    return changed || live.size() != before;
}

void plainRegroup(EntryList<ListItem>& live, EntryList<ListItem>& scratch, const std::vector<StatusPass>& passes, int keepId)
{
    scratch.clear();
    for (const auto& e : live)
        scratch.push_back(copyOf(*e));
    live.clear();
    std::stable_sort(scratch.begin(), scratch.end(), [](const auto& x, const auto& y) { return x->name < y->name; });
    for (const StatusPass& pass : passes)
        *pass.counter = 0;
    for (const StatusPass& pass : passes) {
        for (auto& e : scratch) {
            if (e && e->status == pass.status && (pass.include || (keepId != 0 && e->id == keepId))) {
                live.push_back(std::move(e));
                ++*pass.counter;
            }
        }
    }
    std::erase_if(scratch, [](const auto& e) { return !e; });
}

QStringList described(const EntryList<ListItem>& list)
{
    QStringList out;
    for (const auto& e : list)
        out.append(QStringLiteral("%1 %2 s%3 v%4 %5 %6").arg(e->id).arg(e->name).arg(e->status).arg(e->value).arg(e->local, e->cache));
    return out;
}

EntryList<ListItem> cloned(const EntryList<ListItem>& list)
{
    EntryList<ListItem> out;
    for (const auto& e : list)
        out.push_back(std::make_unique<ListItem>(*e));
    return out;
}

} // namespace

// Merge, copy back and regrouping give what their plain forms give: the live list in its order
// with every field, the changed flag, the changed entries in the order they were reported,
// the counters and the entries no pass took. The lists have entries added, removed and changed
// in their name (the sort key, with many ties), status or value, repeated ids, a kept id, left
// out groups, and a pass list that names a status twice.
TEST(ListGrouping, MergeAndRegroupGiveWhatThePlainFormsGive)
{
    quint32 seed = 11;
    const auto next = [&seed](quint32 below) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>(((seed >> 8) & 0xffffff) % below);
    };
    const QStringList names = {"A", "B", "B", "Ba", "C", "D", "b", "Z", "Kanon", "kanon"};
    const int statuses[] = {0, 1, 2, 3, 4, 6, 6, 1};
    for (int round = 0; round < 400; ++round) {
        const int size = round < 380 ? next(40) : 1500 + next(1000);
        const bool repeats = round % 3 == 0; // a third of the lists repeat ids
        const auto item = [&](int id) {
            auto e = std::make_unique<ListItem>();
            e->id = id;
            e->status = statuses[next(8)];
            e->name = size > 100 ? QStringLiteral("T%1").arg(next(size), 5, 10, QLatin1Char('0')) : names[next(10)];
            e->value = next(3);
            e->local = QStringLiteral("L%1").arg(next(1000));
            e->cache = next(2) ? QStringLiteral("c") : QString();
            return e;
        };
        // The live list: as a regrouping left it (or, in every fourth round, in any order).
        EntryList<ListItem> live;
        for (int i = 0; i < size; ++i)
            live.push_back(item(repeats ? 1 + next(static_cast<quint32>(size / 2 + 1)) : i + 1));
        bool include[5];
        for (bool& b : include)
            b = next(5) != 0;
        int counters[5] = {}, plainCounters[5] = {};
        const bool repeated = round % 5 == 4;
        const auto passesOf = [&](int* c) {
            return repeated ? std::vector<StatusPass>{{1, include[0], &c[0]}, {1, include[1], &c[1]}, {2, include[2], &c[2]},
                                                      {6, include[3], &c[3]}}
                            : std::vector<StatusPass>{{1, include[0], &c[0]}, {3, include[1], &c[1]}, {6, include[2], &c[2]},
                                                      {2, include[3], &c[3]}, {4, include[4], &c[4]}};
        };
        if (round % 4 != 0) {
            EntryList<ListItem> scratch;
            plainRegroup(live, scratch, passesOf(plainCounters), 0);
            for (auto& e : scratch)
                live.push_back(std::move(e));
        }
        // The fetched list: most entries again, some changed, some gone, some new.
        EntryList<ListItem> parsed;
        for (const auto& e : live) {
            const int fate = next(10);
            if (fate == 0)
                continue;
            auto p = std::make_unique<ListItem>(*e);
            p->local = QStringLiteral("fetched");
            p->cache = QStringLiteral("parsed");
            if (fate == 1)
                p->name = size > 100 ? p->name + QLatin1Char('x') : names[next(10)];
            else if (fate == 2)
                p->status = statuses[next(8)];
            else if (fate == 3)
                p->value += 1;
            parsed.push_back(std::move(p));
        }
        for (int i = next(4) * (size / 20 + 1); i > 0; --i) {
            const int id = repeats ? 1 + next(static_cast<quint32>(size + 2)) : size + i;
            parsed.insert(parsed.begin() + next(static_cast<quint32>(parsed.size() + 1)), item(id));
        }
        const int keepId = live.empty() || next(3) == 0 ? 0 : live[static_cast<size_t>(next(static_cast<quint32>(live.size())))]->id;
        const QString what = QStringLiteral("round %1, %2 live, %3 parsed, keep %4").arg(round).arg(live.size()).arg(parsed.size()).arg(keepId);

        EntryList<ListItem> plainLive = cloned(live), plainScratch;
        QStringList plainChanges, changes;
        const bool plainChanged = plainMerge(plainLive, parsed, keepId, plainChanges);
        EntryList<ListItem> scratch = cloned(parsed);
        const bool changed = MergeIntoLive<ItemTraits>(live, scratch, keepId, [&](ListItem& l) {
            changes.append(QStringLiteral("%1 %2 %3").arg(l.id).arg(l.name).arg(l.value));
        });
        ASSERT_EQ(changed, plainChanged) << what.toStdString();
        ASSERT_EQ(changes, plainChanges) << what.toStdString();
        ASSERT_EQ(described(live), described(plainLive)) << what.toStdString();

        plainRegroup(plainLive, plainScratch, passesOf(plainCounters), keepId);
        MoveLiveToScratch<ItemTraits>(live, scratch);
        EXPECT_TRUE(live.empty());
        if (repeated)
            GroupByStatus<ItemTraits>(scratch, live,
                                      {{1, include[0], &counters[0]}, {1, include[1], &counters[1]},
                                       {2, include[2], &counters[2]}, {6, include[3], &counters[3]}},
                                      keepId);
        else
            GroupByStatus<ItemTraits>(scratch, live,
                                      {{1, include[0], &counters[0]}, {3, include[1], &counters[1]},
                                       {6, include[2], &counters[2]}, {2, include[3], &counters[3]},
                                       {4, include[4], &counters[4]}},
                                      keepId);
        ASSERT_EQ(described(live), described(plainLive)) << what.toStdString();
        ASSERT_EQ(described(scratch), described(plainScratch)) << what.toStdString();
        ASSERT_TRUE(std::equal(std::begin(counters), std::end(counters), std::begin(plainCounters))) << what.toStdString();
    }
}

// The cache's day figure is midnight UTC in Unix seconds, as QDateTime gives it, for every day a
// list can hold and far beyond; no date is the fixed figure of 1900-01-01.
TEST(ListGrouping, CacheSecondsOfDateEqualMidnightUtc)
{
    for (const QDate d : {QDate(1900, 1, 1), QDate(1969, 12, 31), QDate(1970, 1, 1), QDate(2024, 2, 29),
                          QDate(2038, 1, 19), QDate(1, 1, 1), QDate(-4713, 1, 2), QDate(9999, 12, 31),
                          QDate(99999, 6, 1), QDate(-99999, 6, 1), QDate(250000, 1, 1)}) {
        EXPECT_EQ(CacheSecondsOfDate(d), QDateTime(d, QTime(0, 0), Qt::UTC).toSecsSinceEpoch()) << d.toString().toStdString();
        if (d.year() > 0 && d.year() < 10000) {
            EXPECT_EQ(CacheDateOfSeconds(CacheSecondsOfDate(d)), d) << d.toString().toStdString();
        }
    }
    for (qint64 day = QDate(1899, 1, 1).toJulianDay(); day < QDate(2101, 1, 1).toJulianDay(); day += 7)
        ASSERT_EQ(CacheSecondsOfDate(QDate::fromJulianDay(day)),
                  QDateTime(QDate::fromJulianDay(day), QTime(0, 0), Qt::UTC).toSecsSinceEpoch());
    EXPECT_EQ(CacheSecondsOfDate(QDate()), CacheSecondsOfDate(QDate(1900, 1, 1)));
}
