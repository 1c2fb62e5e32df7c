/*
 * Tests the anime list's filtering, tab rows, row texts and colours, episode bar lengths and
 * painting, all over the shared fixture list. Filter cases go through IsAnimeFilteredOut via
 * visibleIds, and tab contents and counters through BuildAnimeRows. Single rows are made by
 * MakeAnimeRow and coloured by AnimeRowBackground, and EpisodeBar gives the bar lengths. The
 * painting test puts one row in a TAnimeListModel behind a QTreeView with a TAnimeListDelegate,
 * then reads pixels back from a grab of the viewport.
 */
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTreeView>
#include <gtest/gtest.h>

#include "core/AppCore.h"
#include "ui/AnimeListView.h"
#include "ui/AnimeFixture.h"

namespace {

// Builds a fresh fixture list on each call, so no case sees changes made by another, and returns
// in list order the ids of the entries the filter keeps; nowPlaying is passed as the id of the
// entry being played.
QList<int> visibleIds(int nowPlaying, const AnimeFilterState& f)
{
    auto list = AnimeFixture::List();
    QList<int> ids;
    for (auto& a : list)
        if (!IsAnimeFilteredOut(*a, f, nowPlaying, AnimeFixture::Now()))
            ids << a->series_animedb_id;
    return ids;
}

// One filter case: set changes a default AnimeFilterState, and visible holds the expected ids in
// fixture order; name only labels a failure.
struct FilterCase {
    const char* name;
    int nowPlaying;
    std::function<void(AnimeFilterState&)> set;
    QList<int> visible;
};

// Every case starts from the default state and changes one rule, so the difference from the
// "defaults" list is exactly what that rule hides; with TV unchecked id 7 is hidden, but as the
// playing entry (nowPlaying 7) it stays visible.
TEST(AnimeFilter, EachRuleHidesWhatItShouldAndNoMore)
{
    const QDate y2020(2020, 1, 1), y2020end(2020, 12, 31);
    const FilterCase cases[] = {
        {"defaults", 0, [](AnimeFilterState&) {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"TV unchecked", 0, [](AnimeFilterState& f) { f.TypeTV = false; }, {2, 3, 4, 5, 6, 9}},
        {"TV unchecked, TV entry playing", 7, [](AnimeFilterState& f) { f.TypeTV = false; }, {2, 3, 4, 5, 6, 7, 9}},
        {"ONA unchecked", 0, [](AnimeFilterState& f) { f.TypeONA = false; }, {1, 2, 3, 4, 6, 7, 8, 9, 10}},
        {"Movie unchecked", 0, [](AnimeFilterState& f) { f.TypeMovie = false; }, {1, 2, 4, 5, 6, 7, 8, 9, 10}},
        {"all but TV unchecked", 0,
         [](AnimeFilterState& f) {
             // Unchecks the five other types, so only the entries TV unchecked hides elsewhere
             // remain: 1, 7, 8 and 10.
             f.TypeOVA = f.TypeONA = f.TypeMovie = f.TypeSpecial = f.TypeMusicVideo = false;
         },
         {1, 7, 8, 10}},
        {"Finished unchecked", 0, [](AnimeFilterState& f) { f.Finished = false; }, {2, 3, 7}},
        {"Airing unchecked", 0, [](AnimeFilterState& f) { f.Airing = false; }, {1, 3, 4, 5, 6, 8, 9, 10}},
        {"Not Aired unchecked", 0, [](AnimeFilterState& f) { f.NotAired = false; }, {1, 2, 4, 5, 6, 7, 8, 9, 10}},
        {"text in a genre only", 0, [](AnimeFilterState& f) { f.IncludeText = "mecha"; }, {3}},
        {"text in a synonym, other case", 0, [](AnimeFilterState& f) { f.IncludeText = "ECHO"; }, {4}},
        {"text in the tags", 0, [](AnimeFilterState& f) { f.IncludeText = "fav"; }, {1}},
        {"text in the name", 0, [](AnimeFilterState& f) { f.IncludeText = "nights"; }, {7}},
        {"season exact", 0,
         [](AnimeFilterState& f) {
             // Season filtering needs BySeason plus a name and year; the next case shows the name
             // must match in case, since "spring" hides every entry.
             f.BySeason = true;
             f.SeasonName = "Spring";
             f.SeasonYear = 2020;
         },
         {1, 4, 8}},
        {"season compared case-sensitively", 0,
         [](AnimeFilterState& f) {
             f.BySeason = true;
             f.SeasonName = "spring";
             f.SeasonYear = 2020;
         },
         {}},
        {"30 days: 30 stay, 31 go", 0, [](AnimeFilterState& f) { f.Last30Days = true; }, {1, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"not scored", 0, [](AnimeFilterState& f) { f.NotScored = true; }, {2, 3, 5, 6, 7, 9}},
        {"only new episodes", 0, [](AnimeFilterState& f) { f.OnlyNewEps = true; }, {2, 8, 9}},
        {"only all episodes", 0, [](AnimeFilterState& f) { f.OnlyAllEps = true; }, {1, 4, 9, 10}},
        {"not started", 0, [](AnimeFilterState& f) { f.NotStarted = true; }, {3, 5, 6, 9}},
        {"started airing in", 0,
         [&](AnimeFilterState& f) {
             // StartedIn and AiredBetween over the same year keep the same ids for this fixture,
             // as the next case expects.
             f.Dates = AnimeFilterState::StartedIn;
             f.DateStart = y2020;
             f.DateEnd = y2020end;
         },
         {1, 4, 8, 9}},
        {"aired between: the same test", 0,
         [&](AnimeFilterState& f) {
             f.Dates = AnimeFilterState::AiredBetween;
             f.DateStart = y2020;
             f.DateEnd = y2020end;
         },
         {1, 4, 8, 9}},
        {"dates, playing entry outside them", 7,
         [&](AnimeFilterState& f) {
             // The played entry 7 lies outside the dates but is still listed, as it was with the
             // type filter.
             f.Dates = AnimeFilterState::AiredBetween;
             f.DateStart = y2020;
             f.DateEnd = y2020end;
         },
         {1, 4, 7, 8, 9}},
    };
    // A new AnimeFilterState per case keeps one case's changes out of the next.
    for (const FilterCase& c : cases) {
        AnimeFilterState f;
        c.set(f);
        EXPECT_EQ(visibleIds(c.nowPlaying, f), c.visible) << c.name;
    }
}

// A default state marks no filter group active; changing one field in each of the four groups
// turns all four labels active.
TEST(AnimeFilter, LabelsMarkActiveFilters)
{
    AnimeFilterState f;
    EXPECT_FALSE(f.AirStatusActive() || f.TypeActive() || f.SeasonActive() || f.DatesActive());
    f.NotAired = false;
    f.TypeMusicVideo = false;
    f.BySeason = true;
    f.Dates = AnimeFilterState::StartedIn;
    EXPECT_TRUE(f.AirStatusActive() && f.TypeActive() && f.SeasonActive() && f.DatesActive());
}

// Tabs 0 to 4 hold their own status plus ids 5 and 6, which appear in every tab; the counters are
// the same whichever tab is built.
TEST(AnimeRows, TabsListTheirStatusPlusStatuslessEntriesAndCountEveryTab)
{
    auto list = AnimeFixture::List();
    const std::array<int, 5> counters {3, 1, 1, 2, 1}; // watching, on hold, plan, completed, dropped
    const QList<QList<int>> rowsPerTab {{1, 2, 5, 6, 9}, {5, 6, 8}, {3, 5, 6}, {4, 5, 6, 10}, {5, 6, 7}};
    for (int tab = 0; tab < 5; ++tab) {
        const AnimeRender r = BuildAnimeRows(list, {}, tab, 0, AnimeFixture::Now());
        QList<int> ids;
        for (const AnimeRow& row : r.Rows)
            ids << row.Id;
        EXPECT_EQ(ids, rowsPerTab[tab]) << "tab " << tab;
        EXPECT_EQ(r.Counters, counters) << "tab " << tab;
    }
    // Counters count only entries that pass the filter: not started keeps 3, 5, 6 and 9, of which
    // 9 counts as watching and 3 as plan, while 5 and 6 count nowhere, giving {1, 0, 1, 0, 0}.
    AnimeFilterState notStarted;
    notStarted.NotStarted = true;
    const AnimeRender r = BuildAnimeRows(list, notStarted, 0, 0, AnimeFixture::Now());
    EXPECT_EQ(r.Counters, (std::array<int, 5> {1, 0, 1, 0, 0}));
    // Captions are the tab's short name followed by the count in brackets.
    EXPECT_EQ(AnimeTabCaption(0, 3), "Current [3]");
    EXPECT_EQ(AnimeTabCaption(2, 0), "Ptw [0]");
    EXPECT_EQ(AnimeTabCaption(4, 12), "Dropped [12]");
}

TEST(AnimeRows, RowTextsAndColours)
{
    auto list = AnimeFixture::List();
    TAnime& a = *list[0];
    // Rewatching adds the "[Re] " prefix and the override replaces the shown name.
    a.my_rewatching = true;
    a.pd_NameOverride = "Own Name";
    AnimeRow r = MakeAnimeRow(a, 0, -1);
    EXPECT_EQ(r.Name, "[Re] Own Name (*)");
    EXPECT_EQ(r.Watched, "12/12");
    EXPECT_EQ(r.Score, "7");
    EXPECT_EQ(r.NewEps, "");
    EXPECT_EQ(r.Season, "2020 Spring");
    EXPECT_EQ(AnimeRowBackground(r, ColName), fromColorRef(0xC08000));

    TAnime& b = *list[1]; // airing, 3 of 6 watched, 5 on disk, unscored
    // With the episode count unknown, the total shows as "?"; an unscored entry shows an empty
    // score.
    b.data_UnknownEps = true;
    r = MakeAnimeRow(b, 0, -1);
    EXPECT_EQ(r.Watched, "3/?");
    EXPECT_EQ(r.Score, "");
    EXPECT_EQ(r.NewEps, "5");
    EXPECT_EQ(AnimeRowBackground(r, ColName), fromColorRef(0xF9ECD1));
    EXPECT_EQ(AnimeRowBackground(r, ColNew), fromColorRef(0x00A5FF));
    // Passing b's own id (2) as the played id makes the name cell red, replacing the airing
    // colour.
    r = MakeAnimeRow(b, 2, -1); // played: red wins over airing
    EXPECT_EQ(AnimeRowBackground(r, ColName), QColor(255, 0, 0));
    r = MakeAnimeRow(*list[3], 0, -1); // finished, nothing special
    // An invalid QColor means the cell gets no background of its own.
    EXPECT_FALSE(AnimeRowBackground(r, ColName).isValid());
    EXPECT_EQ(AnimeRowBackground(MakeAnimeRow(*list[2], 0, -1), ColName), fromColorRef(0xDAE0DE));
}

// Lengths are shares of the width taken over the series total. For example, finished with 9 on
// disk and 6 watched of 12 gives aired 100, disk 75 and watched 50. With an unknown length the
// total becomes the disk count, so 4 aired, 20 on disk and 3 watched give 20, 100 and 15. A total
// of 0 gives zeros, and values above the total are cut to the full width.
TEST(EpisodeBarGeometry, PercentagesOfTheTotalWithGuards)
{
    struct Case {
        const char* name;
        int airing, aired, series, watched, disk;
        bool unknown;
        int width;
        EpisodeBarLengths expected;
    };
    const Case cases[] = {
        {"finished: aired fills the bar", 1, -1, 12, 6, 9, false, 100, {100, 75, 50}},
        {"airing without airing data", 2, -1, 10, 3, 4, false, 100, {0, 40, 30}},
        {"airing with airing data", 2, 5, 10, 3, 4, false, 100, {50, 40, 30}},
        {"disk above total is cut to the total", 2, -1, 10, 3, 20, false, 100, {0, 100, 30}},
        {"unknown length: the disk count is the total", 2, 4, 10, 3, 20, true, 100, {20, 100, 15}},
        {"total of 0", 2, 4, 0, 5, 0, true, 100, {0, 0, 0}},
        {"watched above total stays inside the bar", 1, -1, 4, 9, 0, false, 100, {100, 0, 100}},
        {"integer steps", 1, -1, 3, 1, 2, false, 83, {83, 54, 27}},
    };
    for (const Case& c : cases) {
        AnimeRow r;
        r.AiringStatus = c.airing;
        r.AiredEps = c.aired;
        r.SeriesEps = c.series;
        r.WatchedEps = c.watched;
        r.DiskEps = c.disk;
        r.UnknownEps = c.unknown;
        const EpisodeBarLengths got = EpisodeBar(r, c.width);
        EXPECT_EQ(got.Aired, c.expected.Aired) << c.name;
        EXPECT_EQ(got.Disk, c.expected.Disk) << c.name;
        EXPECT_EQ(got.Watched, c.expected.Watched) << c.name;
    }
}

TEST(AnimeListPainting, EpisodeBarAndTypeIconArePaintedWithoutTouchingTheEntry)
{
    auto list = AnimeFixture::List();
    TAnime& a = *list[0];
    // 16 on disk is above the 10 total and the length is unknown, so the bar's total becomes 16.
    a.series_episodes = 10;
    a.my_watched_episodes = 3;
    a.pd_DiskEpisodes = 16; // above the total
    a.data_UnknownEps = true;

    TAnimeListModel model;
    std::vector<AnimeRow> rows;
    rows.push_back(MakeAnimeRow(a, 0, -1));
    model.setRows(std::move(rows));

    QTreeView view;
    view.setRootIsDecorated(false);
    view.setUniformRowHeights(true);
    view.setModel(&model);
    // The delegate is parented to the view, which owns and frees it.
    auto* delegate = new TAnimeListDelegate(&view);
    QPixmap green(16, 16);
    green.fill(Qt::green);
    // A single green 16×16 icon stands in as the type image, so its pixels can be found in the
    // grab.
    delegate->TypeImages = {QIcon(green)};
    view.setItemDelegate(delegate);
    view.header()->setStretchLastSection(false);
    view.setColumnWidth(ColEpisodes, 105); // bar width 100
    view.setColumnWidth(ColType, 40);
    view.resize(700, 120);
    view.show();

    const QImage img = view.viewport()->grab().toImage();
    const QRect bar = view.visualRect(model.index(0, ColEpisodes));
    const int y = bar.center().y();
    // Total becomes the 16 on disk: aired 100% (finished), disk 100%, watched 3/16 = 18%.
    EXPECT_EQ(QColor(img.pixel(bar.left() + 5, y)), fromColorRef(0x663333));
    // At 30 and 97 px the disk colour shows, since the disk part fills the bar; at 102 px the bar
    // has ended.
    EXPECT_EQ(QColor(img.pixel(bar.left() + 30, y)), fromColorRef(0xDCAAB4));
    EXPECT_EQ(QColor(img.pixel(bar.left() + 97, y)), fromColorRef(0xDCAAB4));
    EXPECT_NE(QColor(img.pixel(bar.left() + 102, y)), fromColorRef(0xDCAAB4));

    const QRect type = view.visualRect(model.index(0, ColType));
    // The 16 px icon is centred in the 40 px column, less 2 px, and 3 px below the top:
    // (40-16)/2-2 = 10, plus 8 to reach the icon's middle.
    EXPECT_EQ(QColor(img.pixel(type.left() + (40 - 16) / 2 - 2 + 8, type.top() + 3 + 8)), QColor(Qt::green));

    // Painting computes from the row, so the entry keeps its own total and disk count.
    EXPECT_EQ(a.series_episodes, 10);
    EXPECT_EQ(a.pd_DiskEpisodes, 16);
}

} // namespace
