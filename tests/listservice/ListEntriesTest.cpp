// Anime and manga entries: season captions, copying with local data, sort order.
#include <gtest/gtest.h>

#include <algorithm>

#include "listservice/TAnimeObject.h"
#include "listservice/TMangaObject.h"

// Checks the anime and manga list entries: season captions from the service's season and year or
// from a manga's start date, both forms of Assign, ordinal sorting by display name, captions and
// image names, and the match keys built from the display name and synonyms. An anime's caption is
// cached once a year is known. The year-first caption keeps a cache of its own, which Assign
// leaves alone. Each table case streams its input into the failure message. In this first table,
// spring and 2024 give Spring 2024 and 2024 Spring, an empty season gives the year alone, and year
// 0 gives nothing.
TEST(ListEntries, AnimeSeasonCaptions)
{
    const struct {
        const char* season;
        int year;
        const char* caption;
        const char* reverse;
    } cases[] = {
        {"spring", 2024, "Spring 2024", "2024 Spring"}, {"fall", 2023, "Fall 2023", "2023 Fall"},
        {"", 2023, "2023", "2023"},                     {"Winter", 1999, "Winter 1999", "1999 Winter"},
        {"éte", 2001, "éte 2001", "2001 éte"},          {"summer", 0, "", ""},
    };
    for (const auto& c : cases) {
        TAnime a;
        a.apiSeason = QString::fromUtf8(c.season);
        a.apiSeasonYear = c.year;
        EXPECT_EQ(a.ReadSeason(), QString::fromUtf8(c.caption)) << c.season << c.year;
        EXPECT_EQ(a.ReadSeasonReverse(), QString::fromUtf8(c.reverse)) << c.season << c.year;
    }
}

// ReadSeason caches its caption only once apiSeasonYear is non-zero, so later changes to the year
// are not seen.
TEST(ListEntries, AnimeSeasonIsComputedOnceButNotWhileTheYearIsUnknown)
{
    TAnime a;
    a.apiSeason = "summer";
    EXPECT_EQ(a.ReadSeason(), "");
    a.apiSeasonYear = 2020;
    EXPECT_EQ(a.ReadSeason(), "Summer 2020"); // nothing was cached while the year was 0
    a.apiSeasonYear = 2021;
    EXPECT_EQ(a.ReadSeason(), "Summer 2020"); // cached now
}

// A manga's season follows the start month. January and February belong to the previous year's
// winter, so 2024-02-10 gives Winter 2023, while December is the same year's winter. March gives
// spring, August summer and November fall.
TEST(ListEntries, MangaSeasonCaptions)
{
    const struct {
        QDate start;
        const char* caption;
        const char* reverse;
    } cases[] = {
        {QDate(2024, 2, 10), "Winter 2023", "2023 Winter"}, {QDate(2024, 12, 5), "Winter 2024", "2024 Winter"},
        {QDate(2010, 1, 1), "Winter 2009", "2009 Winter"},  {QDate(2010, 3, 1), "Spring 2010", "2010 Spring"},
        {QDate(2010, 8, 31), "Summer 2010", "2010 Summer"}, {QDate(2010, 11, 30), "Fall 2010", "2010 Fall"},
        // The empty date has no season (not "Winter 1899").
        {QDate(1900, 1, 1), "", "?"},                       {QDate(), "", "?"},
    };
    for (const auto& c : cases) {
        TManga m;
        m.manga_series_start = c.start;
        // The year-first form shows ? where the caption is empty.
        EXPECT_EQ(m.ReadSeason(), c.caption) << c.start.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(m.ReadSeasonReverse(), c.reverse) << c.start.toString(Qt::ISODate).toStdString();
    }
}

namespace {

// Builds an entry as if fetched from the service. Its service, user, key and local fields all
// differ from what the tests set locally, so each check shows which side won.
TAnime fetched()
{
    TAnime a;
    a.series_animedb_id = 21;
    a.show_title = "New Title";
    a.series_synonym = QStringList{"Alt"};
    a.series_episodes = 24;
    a.my_watched_episodes = 7;
    a.my_score = 8;
    a.my_status = 1;
    a.my_tags = "one two";
    a.my_start_date = QDate(2024, 1, 2);
    a.process_name_CleanW = "new title";
    a.process_name_4chars_delimited = QStringList{"title"};
    a.process_series_synonym_4chars_delimited = {QStringList{"alt"}};
    a.pd_AnimeFolder = "/fetched";
    a.extra_comments = "fetched";
    a.apiSeason = "fall";
    a.apiSeasonYear = 2022;
    return a;
}

} // namespace

// Assign with both flags set is the update form. It takes the service and user fields and the
// synonym keys, but keeps the override, folder, disk episodes and comments. With an override set
// it also keeps the local name keys.
TEST(ListEntries, AssignUpdateKeepsLocalDataAndOverrideKeys)
{
    TAnime live;
    live.apiSeason = "spring";
    live.apiSeasonYear = 2001;
    EXPECT_EQ(live.ReadSeasonReverse(), "2001 Spring");
    live.show_title = "Old Title";
    live.pd_NameOverride = "My Name";
    live.process_name_CleanW = "my name";
    live.process_name_4chars_delimited = QStringList{"name"};
    live.pd_AnimeFolder = "/anime/mine";
    live.pd_DiskEpisodes = 5;
    live.extra_comments = "local";

    live.Assign(fetched(), true, true);
    EXPECT_EQ(live.show_title, "New Title");
    EXPECT_EQ(live.series_episodes, 24);
    EXPECT_EQ(live.my_watched_episodes, 7);
    EXPECT_EQ(live.my_score, 8);
    EXPECT_EQ(live.my_tags, "one two");
    EXPECT_EQ(live.my_start_date, QDate(2024, 1, 2));
    EXPECT_EQ(live.series_synonym, QStringList{"Alt"});
    EXPECT_EQ(live.process_series_synonym_4chars_delimited, QList<QStringList>{QStringList{"alt"}});
    EXPECT_EQ(live.pd_NameOverride, "My Name");
    EXPECT_EQ(live.DisplayName(), "My Name");
    EXPECT_EQ(live.process_name_CleanW, "my name");
    EXPECT_EQ(live.process_name_4chars_delimited, QStringList{"name"});
    EXPECT_EQ(live.pd_AnimeFolder, "/anime/mine");
    EXPECT_EQ(live.pd_DiskEpisodes, 5);
    EXPECT_EQ(live.extra_comments, "local");
    EXPECT_EQ(live.ReadSeasonReverse(), "2001 Spring"); // the year-first cache is never copied
    // ReadSeason had not been read before the update, so it is built from the fetched fall 2022.
    EXPECT_EQ(live.ReadSeason(), "Fall 2022");

    // Without an override the update takes the fetched name keys.
    TAnime plain;
    // With no override the fetched name keys are taken, but the folder stays empty because the
    // update never copies the fetched one.
    plain.Assign(fetched(), true, true);
    EXPECT_EQ(plain.process_name_CleanW, "new title");
    EXPECT_EQ(plain.pd_AnimeFolder, "");

    // A plain copy takes everything.
    TAnime copy;
    // With both flags off, every field is copied, the local ones included.
    copy.Assign(live, false, false);
    EXPECT_EQ(copy.pd_NameOverride, "My Name");
    EXPECT_EQ(copy.pd_DiskEpisodes, 5);
    EXPECT_EQ(copy.extra_comments, "local");
}

// A copy keeps the texts the target already holds when they are equal: every text must still
// come out as the source's, a null text null and an empty one empty. The text comparison the
// merge uses tells equal what QString's == does.
TEST(ListEntries, AssignTakesEveryTextExactly)
{
    // Null, empty, one and two characters, and a non-ASCII letter; SameText must agree with == for
    // every ordered pair.
    const QString texts[] = {QString(), QString(""), QString("x"), QString("xy"), QString("y"), QString("\u00e9")};
    for (const QString& a : texts)
        for (const QString& b : texts)
            EXPECT_EQ(SameText(a, b), a == b) << a.toStdString() << "/" << b.toStdString();

    // Member pointers let one loop set and check every text and list field alike.
    QString TAnime::*const textFields[] = {
        &TAnime::show_title,          &TAnime::series_imageurl,  &TAnime::apiSeason,       &TAnime::series_genres,
        &TAnime::series_related,      &TAnime::series_imageurl_simple, &TAnime::my_tags,   &TAnime::process_name_CleanW,
        &TAnime::process_name_4chars, &TAnime::pd_AnimeFolder,   &TAnime::pd_NameOverride, &TAnime::AirData_AirTime,
        &TAnime::AirData_Station,     &TAnime::extra_fansub,     &TAnime::extra_storageVal, &TAnime::extra_comments};
    QStringList TAnime::*const listFields[] = {&TAnime::series_synonym, &TAnime::process_series_synonym_CleanW,
                                               &TAnime::process_series_synonym_4chars,
                                               &TAnime::process_name_4chars_delimited};
    // Several of these lists compare equal with == and differ only in a null item against an empty
    // one.
    const QStringList lists[] = {{}, {QString()}, {QString("")}, {"x"}, {"x", "y"}, {"x", QString()}, {"x", ""}};
    // QStringList == treats a null and an empty string as equal, so sameList also compares the
    // items' nullness one by one.
    const auto sameList = [](const QStringList& a, const QStringList& b) {
        return a == b && std::equal(a.cbegin(), a.cend(), b.cbegin(), [](const QString& x, const QString& y) {
                   return x.isNull() == y.isNull();
               });
    };
    for (size_t t = 0; t < std::size(lists); ++t) {
        for (size_t s = 0; s < std::size(lists); ++s) {
            TAnime target, source;
            for (size_t f = 0; f < std::size(textFields); ++f) {
                // Offsetting by the field number gives the fields different texts. Over all t and
                // s, each field meets every pair of texts, null against empty included.
                target.*textFields[f] = texts[(t + f) % std::size(texts)];
                source.*textFields[f] = texts[(s + f) % std::size(texts)];
            }
            for (auto field : listFields) {
                target.*field = lists[t];
                source.*field = lists[s];
            }
            // The nested list holds both orders, so its two items face different pairs.
            target.process_series_synonym_4chars_delimited = {lists[t], lists[s]};
            source.process_series_synonym_4chars_delimited = {lists[s], lists[t]};
            // A plain copy, so every text must come out as the source's, nullness included.
            target.Assign(source, false, false);
            for (auto field : textFields) {
                EXPECT_EQ(target.*field, source.*field) << t << "/" << s;
                EXPECT_EQ((target.*field).isNull(), (source.*field).isNull()) << t << "/" << s;
            }
            for (auto field : listFields)
                EXPECT_TRUE(sameList(target.*field, source.*field)) << t << "/" << s;
            ASSERT_EQ(target.process_series_synonym_4chars_delimited.size(), 2);
            for (int i = 0; i < 2; ++i)
                EXPECT_TRUE(sameList(target.process_series_synonym_4chars_delimited[i],
                                     source.process_series_synonym_4chars_delimited[i]))
                    << t << "/" << s;
        }
    }
}

// TManga's Assign takes only the source and copies the title, local folder and read chapters.
TEST(ListEntries, MangaAssignCopiesTitleCountsAndLocalData)
{
    TManga src;
    src.manga_title = "Src";
    src.pd_MangaFolder = "/m";
    src.my_read_chapters = 12;
    TManga dst;
    dst.Assign(src);
    EXPECT_EQ(dst.manga_title, "Src");
    EXPECT_EQ(dst.pd_MangaFolder, "/m");
    EXPECT_EQ(dst.my_read_chapters, 12);
}

// CompareAnimeDisplayName compares display names by code point, with the override used as the
// name. Capitals come before small letters, and the accented capital comes after both.
TEST(ListEntries, SortIsOrdinalAndUsesTheOverride)
{
    TAnime a, b, c, d;
    a.show_title = "beta";
    b.show_title = "Zeta";
    c.show_title = "alpha";
    c.pd_NameOverride = "Omega";
    d.show_title = "Ábc";
    std::vector<TAnime> v{a, b, c, d};
    std::sort(v.begin(), v.end(), [](const TAnime& x, const TAnime& y) { return CompareAnimeDisplayName(x, y) < 0; });
    QStringList order;
    for (const TAnime& x : v)
        order << x.DisplayName();
    EXPECT_EQ(order, QStringList({"Omega", "Zeta", "beta", "Ábc"}));

    TManga m1, m2;
    m1.manga_title = "a";
    m2.manga_title = "B";
    // a sorts after B for the same reason: its code is higher.
    EXPECT_GT(CompareMangaTitle(m1, m2), 0);
}

// CaptionOf gives an empty string for an index without a caption. SimpleImageName gives the last
// path part up to its first dot, and nothing when there is no slash or no dot.
TEST(ListEntries, CaptionsAndImageNames)
{
    EXPECT_EQ(CaptionOf(AnimeTypeNames, 6), "Music Video");
    EXPECT_EQ(CaptionOf(AnimeTypeNames, 0), ""); // an entry never filled
    EXPECT_EQ(CaptionOf(AnimeStatusNames, 5), "");
    EXPECT_EQ(CaptionOf(AnimeStatusNames, 6), "Plan To Watch");
    EXPECT_EQ(CaptionOf(MangaTypeNames, 8), "Light Novel");
    EXPECT_EQ(CaptionOf(MangaTypeNames, 9), "");
    EXPECT_EQ(SimpleImageName("https://cdn.example/images/anime/1/12345l.jpg"), "12345l");
    EXPECT_EQ(SimpleImageName("https://cdn.example/a/b.c.jpg"), "b");
    EXPECT_EQ(SimpleImageName("noslash.jpg"), "");
    EXPECT_EQ(SimpleImageName("https://cdn.example/x/nodot"), "");
}

// BuildNameKeys builds the keys from the display name, here the override rather than show_title.
// BuildSynonymKeys builds the same keys for each synonym. CleanW lower-cases, maps the listed
// characters and collapses blanks. The 4chars key drops short words, such as de, now, tv and the
// lone x, and keeps the rest in order.
TEST(ListEntries, MatchKeysFromDisplayNameAndSynonyms)
{
    const struct {
        const char* title;
        const char* cleanW;
        const char* fourChars;
    } cases[] = {
        {"Fullmetal Alchemist: Brotherhood", "fullmetal alchemist brotherhood", "fullmetal alchemist brotherhood"},
        {"K-On!", "k on!", ""},
        {"Caf\xC3\xA9  de   Tokyo", "cafe de tokyo", "cafe tokyo"}, // an accented letter as its base letter
        {"Show \xC2\xBF\xC3\xB7 Now", "show now", "show"}, // other characters below U+0100 become blanks
        {"Hunter\xC3\x97Hunter", "hunter x hunter", "hunter hunter"}, // but the multiplication sign reads as an "x"
        {"\xE9\x80\xB2\xE6\x92\x83 Season 2", "\xE9\x80\xB2\xE6\x92\x83 season 2", "\xE9\x80\xB2\xE6\x92\x83 season"},
        {"\xCE\xA9MEGA \xCE\x94x", "\xCF\x89mega \xCE\xB4x", "\xCF\x89mega \xCE\xB4x"}, // capitals above U+00FF lower-cased too
        {"Naruto", "naruto", "naruto"},
        {"Mononoke Hime (TV)", "mononoke hime tv", "mononoke hime"},
        {"  Ao  ", "ao", ""},
    };
    for (const auto& c : cases) {
        TAnime a;
        a.show_title = "Ignored Because Overridden";
        a.pd_NameOverride = QString::fromUtf8(c.title);
        a.series_synonym = QStringList {QString::fromUtf8(c.title), "Other Name"};
        a.BuildNameKeys();
        a.BuildSynonymKeys();
        EXPECT_EQ(a.process_name_CleanW, QString::fromUtf8(c.cleanW)) << c.title;
        EXPECT_EQ(a.process_name_4chars, QString::fromUtf8(c.fourChars)) << c.title;
        EXPECT_EQ(a.process_name_4chars.isNull(), *c.fourChars == 0) << c.title; // the join of no words
        // The delimited key is the 4chars key split into its words, empty when no word is kept.
        EXPECT_EQ(a.process_name_4chars_delimited, QString::fromUtf8(c.fourChars).split(' ', Qt::SkipEmptyParts)) << c.title;
        // One key per synonym in series_synonym order. The title comes first, so its keys match
        // the name keys.
        ASSERT_EQ(a.process_series_synonym_CleanW.size(), 2);
        EXPECT_EQ(a.process_series_synonym_CleanW[0], QString::fromUtf8(c.cleanW)) << c.title;
        EXPECT_EQ(a.process_series_synonym_4chars[1], "other name");
        EXPECT_EQ(a.process_series_synonym_4chars_delimited[1], QStringList({"other", "name"}));
    }
}
