// The manga page's rules without widgets: the filter test, the rows and tab counters, the row
// colours and the column sort.
#include <gtest/gtest.h>

#include <functional>

#include "core/AppCore.h"
#include "ui/MangaFixture.h"
#include "ui/MangaListView.h"

namespace {

// Builds a fresh fixture list and keeps, in fixture order, the ids that IsMangaFilteredOut lets
// through under filter f.
QList<int> visibleIds(const MangaFilterState& f)
{
    QList<int> ids;
    for (const auto& m : MangaFixture::List())
        if (!IsMangaFilteredOut(*m, f))
            ids << m->manga_mangadb_id;
    return ids;
}

QList<int> idsOf(const std::vector<MangaRow>& rows)
{
    QList<int> ids;
    for (const MangaRow& r : rows)
        ids << r.Id;
    return ids;
}

} // namespace

// Each case starts from a default MangaFilterState, changes it only through its lambda, and
// compares the visible ids in fixture order with the expected list.
TEST(MangaFilter, EachRuleHidesWhatItShouldAndNoMore)
{
    const struct {
        const char* name;
        std::function<void(MangaFilterState&)> set;
        QList<int> visible;
    } cases[] = {
        {"defaults", [](MangaFilterState&) {}, {1, 2, 3, 4, 5, 6, 7, 8}},
        // The stored meaning: 21 finished, 22 publishing, 23 not yet published.
        {"Finished unchecked", [](MangaFilterState& f) { f.Finished = false; }, {2, 4, 5}},
        {"Publishing unchecked", [](MangaFilterState& f) { f.Publishing = false; }, {1, 3, 4, 6, 7, 8}},
        {"Not Published unchecked", [](MangaFilterState& f) { f.NotPublished = false; }, {1, 2, 3, 5, 6, 7, 8}},
        {"Manga unchecked", [](MangaFilterState& f) { f.TypeManga = false; }, {2, 3, 4, 5, 6, 7, 8}},
        {"Manhwa unchecked hides type 5", [](MangaFilterState& f) { f.TypeManhwa = false; }, {1, 2, 3, 4, 6, 7, 8}},
        {"Manhua unchecked hides type 6", [](MangaFilterState& f) { f.TypeManhua = false; }, {1, 2, 3, 4, 5, 7, 8}},
        {"every type unchecked: type 8 still passes",
         [](MangaFilterState& f) {
             // Only types 1 to 7 have a box here, so the type-8 entry is the one left.
             f.TypeManga = f.TypeNovel = f.TypeOneShot = f.TypeDoujin = f.TypeManhwa = f.TypeManhua = f.TypeOEL = false;
         },
         {8}},
        {"text in a title or a synonym, other case", [](MangaFilterState& f) { f.IncludeText = "LIGHT"; }, {2, 8}},
        {"text in the tags", [](MangaFilterState& f) { f.IncludeText = "fav"; }, {1}},
        {"not scored", [](MangaFilterState& f) { f.NotScored = true; }, {2, 4, 6, 8}},
        {"not started", [](MangaFilterState& f) { f.NotStarted = true; }, {2, 4}},
        {"dates unchecked: no date test even with a range set",
         [](MangaFilterState& f) {
             // The range alone changes nothing while Dates stays false.
             f.DateStart = QDate(2019, 1, 1);
             f.DateEnd = QDate(2019, 2, 1);
         },
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"dates checked",
         [](MangaFilterState& f) {
             f.Dates = true;
             f.DateStart = QDate(2019, 1, 1);
             f.DateEnd = QDate(2021, 12, 31);
         },
         {1, 2, 3, 6}},
    };
    for (const auto& c : cases) {
        MangaFilterState f;
        c.set(f);
        EXPECT_EQ(visibleIds(f), c.visible) << c.name;
    }
}

TEST(MangaRows, ColumnsCountersAndTabs)
{
    auto list = MangaFixture::List();
    // Tab 0 with the default filter shows the status-1 entries 1, 2 and 8; the five counters add
    // up to all eight entries.
    const MangaRender current = BuildMangaRows(list, MangaFilterState {}, 0);
    EXPECT_EQ(idsOf(current.Rows), (QList<int> {1, 2, 8}));
    EXPECT_EQ(current.Counters, (std::array<int, 5> {3, 1, 1, 2, 1}));

    std::vector<MangaRow> all;
    for (auto& m : list)
        all.push_back(MakeMangaRow(*m));
    // Read chapters over the total, from my_read_chapters and manga_chapters.
    EXPECT_EQ(all[0].ChRead, "5/20");
    // Derived from the start date 2019-04-01.
    EXPECT_EQ(all[0].Season, "2019 Spring");
    EXPECT_EQ(all[1].ChRead, "0/?"); // unknown chapter count
    EXPECT_EQ(MangaCellText(all[1], MColScore), "0");
    EXPECT_EQ(all[4].Name, "[Re] East Wind");
    EXPECT_EQ(all[4].Type, "Manhwa");
    EXPECT_EQ(all[4].ChRead, "30/?");
    EXPECT_EQ(all[5].Type, "Manhua");
    EXPECT_EQ(all[5].Season, "No Data"); // a placeholder year
    EXPECT_EQ(all[3].Season, "No Data"); // no start date
    EXPECT_EQ(all[0].VolRead, "1/3");
    EXPECT_EQ(MangaCellText(all[0], MColNewEps), "");

    // A status without a tab shows on every tab and counts in none.
    list[7]->my_status = 5;
    for (int tab = 0; tab < 5; ++tab)
        EXPECT_TRUE(idsOf(BuildMangaRows(list, MangaFilterState {}, tab).Rows).contains(8)) << tab;
    // Moving entry 8 to status 5 drops tab 0's counter from 3 to 2, though the entry is still
    // shown there.
    EXPECT_EQ(BuildMangaRows(list, MangaFilterState {}, 0).Counters[0], 2);

    // The caption is the tab name followed by the count in square brackets.
    EXPECT_EQ(MangaTabCaption(2, 7), "Plan To Read [7]");
}

// Status 21 gets no colour; with rereading, 22 changes colour while 23 keeps its own, so the
// not-yet-published colour wins over rereading.
TEST(MangaRows, RowColoursFollowTheStoredPublishingMeaning)
{
    const struct {
        int publishing;
        bool rereading;
        quint32 colour; // 0 = none
    } cases[] = {
        {21, false, 0}, {22, false, 0xFFC5B5}, {23, false, 0xDAE0DE}, {22, true, 0xC08000}, {23, true, 0xDAE0DE},
    };
    for (const auto& c : cases) {
        MangaRow r;
        r.PublishingStatus = c.publishing;
        r.Rereading = c.rereading;
        const QColor got = MangaRowBackground(r);
        if (c.colour == 0)
            EXPECT_FALSE(got.isValid()) << c.publishing;
        else
            EXPECT_EQ(got, fromColorRef(c.colour)) << c.publishing << " " << c.rereading;
    }
}

TEST(MangaRows, HeaderSort)
{
    auto list = MangaFixture::List();
    std::vector<MangaRow> rows;
    for (auto& m : list)
        rows.push_back(MakeMangaRow(*m));
    // Id 10 and a lower-case name make the text order of ids and the case folding of names visible
    // below.
    rows[7].Id = 10;
    rows[6].Name = "alpha zero";

    // The score column sorts highest first, and a second click keeps that order.
    SortMangaRows(rows, MColScore);
    // Scores 9, 7, 6 and 5 come first; the four zero scores keep their earlier order, 2, 4, 6, 10,
    // so ties are not reordered.
    EXPECT_EQ(idsOf(rows), (QList<int> {3, 1, 5, 7, 2, 4, 6, 10}));
    SortMangaRows(rows, MColScore);
    EXPECT_EQ(idsOf(rows), (QList<int> {3, 1, 5, 7, 2, 4, 6, 10}));

    // Texts ascending, ignoring the case of ASCII letters; the id column by its text.
    SortMangaRows(rows, MColName);
    EXPECT_EQ(rows[0].Name, "Alpha Blade");
    EXPECT_EQ(rows[1].Name, "alpha zero");
    EXPECT_EQ(rows.back().Name, "[Re] East Wind"); // "[" after the letters
    SortMangaRows(rows, MColId);
    // Ids compare as text: "1" < "10" < "2".
    EXPECT_EQ(idsOf(rows), (QList<int> {1, 10, 2, 3, 4, 5, 6, 7}));
}
